#pragma once
// The system's own alert and action sheet, drawn by the toolkit: a dimmed screen with a box
// of title, message and buttons, or a sheet of choices sliding up from the bottom. Each closes
// itself before it calls back with the pressed button's index. On top, the alert answers Escape
// as its first button (the cancel button, or the only one) and Return as its last (the default,
// drawn bold); the sheet answers Escape as its cancel button.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

class Button;

class AlertView : public View, public KeyAnswering {
public:
    using Callback = std::function<void(int buttonIndex)>;
    const char* className() const override { return "AlertView"; }

    // Shown over `host` (the key window when null); buttons left to right, or stacked when more than two.
    static std::shared_ptr<AlertView> show(const ViewPtr& host, const std::string& title, const std::string& message,
                                           const std::vector<std::string>& buttons, Callback callback);
    const std::vector<std::shared_ptr<Button>>& buttons() const { return m_buttons; }
    void pressButton(int index);
    bool answerKey(Key key) override;

    // The screen beneath gets no touches while the alert shows.
    void touchesBegan(const TouchList&) override {}
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override {}
    // It keeps covering its host, with the box in the middle, when the host is resized.
    void superviewBoundsChanged() override;

private:
    std::vector<std::shared_ptr<Button>> m_buttons;
    std::shared_ptr<View> m_box;
    Callback m_callback;
};

class ActionSheet : public View, public KeyAnswering {
public:
    using Callback = std::function<void(int optionIndex)>;  // -1: cancelled
    const char* className() const override { return "ActionSheet"; }

    static std::shared_ptr<ActionSheet> show(const ViewPtr& host, const std::string& title,
                                             const std::string& cancelTitle, const std::vector<std::string>& options,
                                             Callback callback);
    const std::vector<std::shared_ptr<Button>>& optionButtons() const { return m_options; }
    std::shared_ptr<Button> cancelButton() const { return m_cancel; }
    void choose(int index);
    bool answerKey(Key key) override;

    void touchesBegan(const TouchList&) override {}
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList& touches) override;  // a tap beside the sheet cancels
    void touchesCancelled(const TouchList&) override {}

private:
    std::vector<std::shared_ptr<Button>> m_options;
    std::shared_ptr<Button> m_cancel;
    std::shared_ptr<View> m_panel;
    Callback m_callback;
};

}  // namespace platform::ui
