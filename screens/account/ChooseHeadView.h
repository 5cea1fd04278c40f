#pragma once
// The avatar chooser popup: the heads of the skins the account owns, the player's own picture
// (the album head), and an upload button that starts the avatar change flow. A choice is sent
// to the server at once; the popup stays open until its close control.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "screens/account/OVUpdateAvatarHandler.h"
#include "screens/account/OVUpdateAvatarHandlerDelegate.h"
#include "screens/kit/PopupView.h"

class ChooseHeadView : public PopupView, public OVUpdateAvatarHandlerDelegate {
public:
    using Callback = std::function<void(const std::string& url)>;

    static constexpr double kHeadSide = 70;
    static constexpr double kHeadStep = 80;

    ChooseHeadView();
    const char* className() const override { return "ChooseHeadView"; }
    void awakeFromLayout() override;

    // Opens the chooser over `host`; the callback gets each newly chosen avatar URL.
    static std::shared_ptr<ChooseHeadView> showInView(const platform::ui::ViewPtr& host, Callback callback);

    void awakeFromNib();
    void update();
    void setAlbumHeadImageShow(bool show, bool selected, const std::string& url);
    void headPressed(platform::ui::Button* sender);
    void albumHeadImagePressed(platform::ui::View* sender);
    void updateHeadWithUrl(const std::string& url);
    void dismiss(platform::ui::View* sender);

    std::shared_ptr<platform::ui::Button> buttonToTriggerAction() override;
    void avatarUpdated(const platform::graphics::ImagePtr& image, const std::string& url) override;

    const Callback& chooseCallback() const { return m_chooseCallback; }
    void setChooseCallback(Callback callback) { m_chooseCallback = std::move(callback); }
    const std::vector<std::string>& headImageUrls() const { return m_headImageUrls; }
    const std::vector<std::shared_ptr<platform::ui::Button>>& headImageBtns() const { return m_headImageBtns; }
    const std::shared_ptr<platform::ui::ImageView>& systemHeadImageMaskView() const {
        return m_systemHeadImageMaskView;
    }
    const std::optional<std::string>& albumHeadImageUrl() const { return m_albumHeadImageUrl; }
    const std::shared_ptr<OVUpdateAvatarHandler>& avatarHandler() const { return m_avatarHandler; }
    // A choice is on its way to the server; further presses wait for its answer.
    bool isUpdating() const { return m_updating; }

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::ScrollView> scrollView() const {
        return outlet<platform::ui::ScrollView>("scrollView");
    }
    std::shared_ptr<platform::ui::Button> chooseHeadBtn() const {
        return outlet<platform::ui::Button>("chooseHeadBtn");
    }
    std::shared_ptr<platform::ui::LayoutConstraint> chooseHeadBtnLeadingConstraint() const {
        return constraintOutlet("chooseHeadBtnLeadingConstraint");
    }
    std::shared_ptr<platform::ui::Button> albumHeadImageBtn() const {
        return outlet<platform::ui::Button>("albumHeadImageBtn");
    }
    std::shared_ptr<platform::ui::ImageView> albumHeadImageMask() const {
        return outlet<platform::ui::ImageView>("albumHeadImageMask");
    }

protected:
    void hostBoundsChanged(const platform::ui::View& host) override;

private:
    void centerContainer(const platform::ui::View& host);
    std::shared_ptr<ChooseHeadView> sharedSelf() { return std::static_pointer_cast<ChooseHeadView>(sharedFromThis()); }

    std::shared_ptr<OVUpdateAvatarHandler> m_avatarHandler;
    std::vector<std::string> m_headImageUrls;
    std::vector<std::shared_ptr<platform::ui::Button>> m_headImageBtns;
    std::shared_ptr<platform::ui::ImageView> m_systemHeadImageMaskView;
    std::optional<std::string> m_albumHeadImageUrl;
    Callback m_chooseCallback;
    bool m_updating = false;
};
