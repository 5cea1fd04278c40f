#pragma once
// The settings panel over the menu: background music and game sounds on or off, the hand that
// steers, the account's login state, and one account button that asks the menu for the login
// screen (a visitor) or logs the account out (the server's new visitor account then becomes
// current).
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "screens/kit/PopupView.h"

class AboutView : public PopupView {
public:
    AboutView();
    const char* className() const override { return "AboutView"; }
    void awakeFromLayout() override;

    // Opens the panel over `host`, as its top-most subview, in the landscape frame.
    static void showInView(const platform::ui::ViewPtr& host);

    void backgroundClicked(platform::ui::View* sender);
    void gameaudioClicked(platform::ui::View* sender);
    void useLeft(platform::ui::View* sender);
    void useRight(platform::ui::View* sender);
    static void setUseHandBtnsWithAboutView(AboutView& view, bool useLeftHand);
    void loginOrLogout(platform::ui::View* sender);
    void back(platform::ui::View* sender);

    std::shared_ptr<platform::ui::View> contentView() const { return outletView("contentView"); }
    std::shared_ptr<platform::ui::Button> closeBtn() const { return outlet<platform::ui::Button>("closeBtn"); }
    std::shared_ptr<platform::ui::Button> backgroundBtn() const {
        return outlet<platform::ui::Button>("backgroundBtn");
    }
    std::shared_ptr<platform::ui::Button> gameaudioBtn() const { return outlet<platform::ui::Button>("gameaudioBtn"); }
    std::shared_ptr<platform::ui::Label> loginStatusLabel() const {
        return outlet<platform::ui::Label>("loginStatusLabel");
    }
    std::shared_ptr<platform::ui::Button> logoutBtn() const { return outlet<platform::ui::Button>("logoutBtn"); }
    std::shared_ptr<platform::ui::Button> showLeftBtn() const { return outlet<platform::ui::Button>("showLeftBtn"); }
    std::shared_ptr<platform::ui::Button> showRightBtn() const { return outlet<platform::ui::Button>("showRightBtn"); }
    std::shared_ptr<platform::ui::ImageView> showImageView() const {
        return outlet<platform::ui::ImageView>("showImageView");
    }

    // Whether a logout request is on its way (a second press sends nothing meanwhile).
    bool isLoggingOut() const { return m_loggingOut; }

    static constexpr const char* kLoginTitle = "请登录";
    static constexpr const char* kLogoutTitle = "退出登录";

protected:
    void hostBoundsChanged(const platform::ui::View& host) override;

private:
    void centerContent();
    bool m_loggingOut = false;
};
