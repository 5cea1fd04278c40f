#pragma once
// The alert: a message with one OK button (type 1) or confirm and deny buttons (type 2),
// over a dimmed screen. It closes itself when a button is pressed, then calls its callback. On
// top of the screen, Escape presses its deny button (or its only one) and Return its confirm
// button (or its only one).
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "screens/kit/PopupView.h"

inline constexpr int64_t ConfirmViewTypeOk = 1;
inline constexpr int64_t ConfirmViewTypeConfirmDeny = 2;

class ConfirmView : public PopupView, public platform::ui::KeyAnswering {
public:
    using Callback = std::function<void(bool confirmed)>;

    ConfirmView();
    const char* className() const override { return "ConfirmView"; }

    // Titles left empty (nullopt) get the defaults "好的", "不了" and "好的"; an empty string stays empty.
    static void showInView(const platform::ui::ViewPtr& host, const std::string& msg, int64_t type,
                           const std::optional<std::string>& confirmTitle, const std::optional<std::string>& denyTitle,
                           const std::optional<std::string>& okTitle, Callback callback);
    static void showInView(const platform::ui::ViewPtr& host, const std::string& msg, int64_t type, Callback callback);
    // A one-button alert without callback: how screens tell the player a failure or a result.
    static void showInView(const platform::ui::ViewPtr& host, const std::string& tip);

    // Button actions: close the alert, then call the callback with YES (confirm) or NO (deny).
    void confirm(platform::ui::View* sender);
    void deney(platform::ui::View* sender);
    bool answerKey(platform::ui::Key key) override;

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::Label> msgLabel() const { return outlet<platform::ui::Label>("msgLabel"); }
    std::shared_ptr<platform::ui::Button> confirmBtn() const { return outlet<platform::ui::Button>("confirmBtn"); }
    std::shared_ptr<platform::ui::Button> denyBtn() const { return outlet<platform::ui::Button>("denyBtn"); }
    std::shared_ptr<platform::ui::Button> okBtn() const { return outlet<platform::ui::Button>("okBtn"); }
    const Callback& confirmCallback() const { return m_confirmCallback; }

    static inline const char* kDefaultConfirmTitle = "好的";
    static inline const char* kDefaultDenyTitle = "不了";
    static inline const char* kDefaultOkTitle = "好的";

protected:
    void hostBoundsChanged(const platform::ui::View& host) override;

private:
    void close(bool confirmed);
    // The box in the middle of the host.
    void centerContainer(const platform::ui::View& host);
    Callback m_confirmCallback;
};
