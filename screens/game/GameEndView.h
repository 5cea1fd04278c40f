#pragma once
// The end panel of a game: the final length and kills with share, back and again buttons.
// Back and again remove the panel before telling the screen; share leaves it up.
#include <cstdint>
#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "screens/kit/PopupView.h"

inline constexpr int64_t GameEndEventShare = 1;
inline constexpr int64_t GameEndEventBack = 2;
inline constexpr int64_t GameEndEventAgain = 3;

class GameEndView : public PopupView {
public:
    using EventCallback = std::function<void(int64_t event)>;

    GameEndView();
    const char* className() const override { return "GameEndView"; }
    // The panel covers the game: touches beside its buttons go nowhere (they never steer).
    void touchesBegan(const platform::ui::TouchList&) override {}
    void touchesMoved(const platform::ui::TouchList&) override {}
    void touchesEnded(const platform::ui::TouchList&) override {}
    void touchesCancelled(const platform::ui::TouchList&) override {}

    // Shows the panel over the host; nullptr when its layout cannot be loaded.
    static std::shared_ptr<GameEndView> showInView(const platform::ui::ViewPtr& host, int64_t length, int64_t kill,
                                                   EventCallback callBack);

    void share(platform::ui::View* sender);
    void back(platform::ui::View* sender);
    void again(platform::ui::View* sender);

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::Label> lengthLabel() const { return outlet<platform::ui::Label>("lengthLabel"); }
    std::shared_ptr<platform::ui::Label> killLabel() const { return outlet<platform::ui::Label>("killLabel"); }
    std::shared_ptr<platform::ui::Button> shareBtn() const { return outlet<platform::ui::Button>("shareBtn"); }
    std::shared_ptr<platform::ui::Button> backBtn() const { return outlet<platform::ui::Button>("backBtn"); }
    std::shared_ptr<platform::ui::Button> againBtn() const { return outlet<platform::ui::Button>("againBtn"); }

protected:
    void hostBoundsChanged(const platform::ui::View& host) override;

private:
    void centerContainer(const platform::ui::View& host);
    EventCallback m_eventCallback;
};
