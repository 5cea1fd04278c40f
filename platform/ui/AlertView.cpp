/*
 * Builds the toolkit's alert and action sheet as views laid over a host. Each is a dimmed overlay
 * the size of the host, holding either a centred box of labels and buttons or a panel that slides
 * up from the bottom. makeChoice makes every button, and each button calls back into its popup
 * through a weak pointer. A button press, a key or, for the sheet, a tap outside the panel ends in
 * removeThenCall with the stored callback and the chosen index.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// Width of the box; the title and message labels are inset 16 on each side of it.
constexpr double kAlertWidth = 300;
constexpr double kButtonHeight = 44;
constexpr double kRowHeight = 50;
const Color kDim = Color{0, 0, 0, 0.4f};
const Color kAccent = Color::rgb(0, 122, 255);
const Color kBoxColor = Color::rgb(242, 242, 242);
// Width of the gap and hairline between buttons, matching the 0.5 offsets in the layout.
constexpr double kDivider = 0.5;

// A null host falls back to the key window. With neither, show builds nothing and returns nullptr.
ViewPtr hostOrWindow(const ViewPtr& host) {
    if (host) return host;
    if (auto* w = Window::keyWindow()) return w->sharedFromThis();
    return nullptr;
}

// A button that calls `pick(index)` on its popup, held weakly.
template <typename Popup>
std::shared_ptr<Button> makeChoice(const std::string& title, bool bold, const std::shared_ptr<Popup>& popup, int index,
                                   void (Popup::*pick)(int)) {
    auto b = make<Button>();
    b->setTitle(title);
    b->setTitleColor(kAccent);
    b->setBold(bold);
    b->setBackgroundColor(Color::white());
    // The popup holds its buttons strongly, so a strong capture would form a cycle. Once the popup
    // is gone, a tap does nothing.
    std::weak_ptr<Popup> weak = popup;
    b->addAction(TouchUpInside, [weak, index, pick](Control*) {
        if (auto p = weak.lock()) ((*p).*pick)(index);
    });
    return b;
}

// Lines over the gap before a button in the box (above it, and left of it in a row), laid over
// the buttons: a hairline is drawn at least a pixel wide at any scale, where a bare gap between
// two buttons may round away.
void addDividers(View& box, Rect button) {
    // Each hairline ignores touches, so it does not take the touch from the button beneath it.
    auto line = [&box](Rect r) {
        auto divider = make<View>(r);
        divider->setBackgroundColor(kBoxColor);
        divider->setUserInteractionEnabled(false);
        box.addSubview(divider);
    };
    // A horizontal line across the button's width, in the 0.5 gap just before its minY edge.
    line(makeRect(button.minX(), button.minY() - kDivider, button.size.width, kDivider));
    // Only a button away from the left edge, the second of a side-by-side pair, gets a vertical
    // line to its left.
    if (button.minX() > 0) line(makeRect(button.minX() - kDivider, button.minY(), kDivider, button.size.height));
}

}  // namespace

std::shared_ptr<AlertView> AlertView::show(const ViewPtr& hostView, const std::string& title,
                                           const std::string& message, const std::vector<std::string>& buttons,
                                           Callback callback) {
    ViewPtr host = hostOrWindow(hostView);
    if (!host) return nullptr;
    auto alert = make<AlertView>();
    // Covers the whole host, so touches meant for the screen beneath reach the alert instead.
    alert->setFrame(Rect{{0, 0}, host->frame().size});
    alert->setBackgroundColor(kDim);
    alert->m_callback = std::move(callback);

    auto box = make<View>();
    box->setBackgroundColor(kBoxColor);
    box->setCornerRadius(12);
    box->setClipsToBounds(true);
    // y runs down the box. Each non-empty label adds its measured height plus 6.
    double y = 18;
    for (auto [text, size, bold] : {std::tuple{title, 17.0, true}, std::tuple{message, 14.0, false}}) {
        if (text.empty()) continue;
        auto label = make<Label>(makeRect(16, y, kAlertWidth - 32, 0));
        label->setText(text);
        label->setFontSize(size);
        label->setBold(bold);
        label->setNumberOfLines(0);
        label->setAlignment(TextAlignment::Center);
        // The height is measured after the width, font and line settings are in place, then
        // becomes the label's height.
        double h = label->intrinsicContentSize().height;
        label->setSize({kAlertWidth - 32, h});
        box->addSubview(label);
        y += h + 6;
    }
    y += 12;
    bool stacked = buttons.size() > 2;
    // One button spans the full width. Two share it with a 0.5 gap, each (300 − 0.5) / 2 = 149.75
    // wide. Three or more stack at full width.
    double w = stacked || buttons.size() < 2 ? kAlertWidth : (kAlertWidth - 0.5) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The last button is bold; answerKey picks it for Return.
        auto b = makeChoice(buttons[i], i + 1 == buttons.size(), alert, int(i), &AlertView::pressButton);
        double x = stacked ? 0 : i * (w + 0.5);
        double by = stacked ? y + i * (kButtonHeight + 0.5) : y;
        // Every button is shifted 0.5 down, leaving the gap for its top hairline.
        b->setFrame(makeRect(x, by + 0.5, w, kButtonHeight));
        alert->m_buttons.push_back(b);
        box->addSubview(b);
    }
    // Dividers are added after all the buttons so that they lie over them.
    for (const auto& b : alert->m_buttons) addDividers(*box, b->frame());
    // For two buttons the height is y + 44.5, for three it is y + 3 × 44.5 = y + 133.5, and with
    // no buttons it is just y.
    double height =
        y + (buttons.empty() ? 0 : (stacked ? buttons.size() * (kButtonHeight + 0.5) : kButtonHeight + 0.5));
    box->setFrame(makeRect(0, 0, kAlertWidth, height));
    // The frame is set first so that setCenter places the finished size in the middle of the host.
    box->setCenter({host->frame().size.width / 2, host->frame().size.height / 2});
    alert->m_box = box;
    alert->addSubview(box);
    host->addSubview(alert);
    // The box grows from a scale of 1.2 to 1.0 and fades in, both over 0.2 s.
    box->addLayerAnimation("transform.scale", 1.2, 1.0, 0.2, AnimationCurve::EaseOut);
    box->addLayerAnimation("opacity", 0.0, 1.0, 0.2, AnimationCurve::EaseOut);
    return alert;
}

void AlertView::superviewBoundsChanged() {
    auto host = superview();
    if (!host) return;
    setFrame(Rect{{0, 0}, host->frame().size});
    // Recentres the box in the alert's new bounds.
    if (m_box) m_box->setCenter({bounds().size.width / 2, bounds().size.height / 2});
}

void AlertView::pressButton(int index) {
    removeThenCall(*this, m_callback, index);
}

bool AlertView::answerKey(Key key) {
    if (m_buttons.empty() || (key != Key::Escape && key != Key::Return)) return false;
    // Escape picks index 0 and Return the last; with one button both pick 0. Without buttons the
    // key is left unanswered.
    pressButton(key == Key::Escape ? 0 : int(m_buttons.size()) - 1);
    return true;
}

std::shared_ptr<ActionSheet> ActionSheet::show(const ViewPtr& hostView, const std::string& title,
                                               const std::string& cancelTitle, const std::vector<std::string>& options,
                                               Callback callback) {
    ViewPtr host = hostOrWindow(hostView);
    if (!host) return nullptr;
    Size size = host->frame().size;
    auto sheet = make<ActionSheet>();
    sheet->setFrame(Rect{{0, 0}, size});
    sheet->setBackgroundColor(kDim);
    sheet->m_callback = std::move(callback);

    // The panel is 20 narrower than the host, up to 420 wide; a 375-wide host gives 365.
    double width = std::min(size.width - 20, 420.0);
    auto panel = make<View>();
    double y = 0;
    if (!title.empty()) {
        auto label = make<Label>(makeRect(0, 0, width, 44));
        label->setText(title);
        label->setFontSize(13);
        label->setTextColor(Color::rgb(140, 140, 140));
        label->setAlignment(TextAlignment::Center);
        label->setBackgroundColor(Color::rgb(248, 248, 248));
        panel->addSubview(label);
        // 44.5 is the title row plus a 0.5 gap, just as each option row adds 50.5.
        y = 44.5;
    }
    for (size_t i = 0; i < options.size(); ++i) {
        auto b = makeChoice(options[i], false, sheet, int(i), &ActionSheet::choose);
        b->setFrame(makeRect(0, y, width, kRowHeight));
        sheet->m_options.push_back(b);
        panel->addSubview(b);
        y += kRowHeight + 0.5;
    }
    // Cancel reports −1 and uses a fixed default title when none is given.
    auto cancel = makeChoice(cancelTitle.empty() ? "取消" : cancelTitle, true, sheet, -1, &ActionSheet::choose);
    cancel->setCornerRadius(12);
    // An 8-point space separates the cancel button from the options.
    cancel->setFrame(makeRect(0, y + 8, width, kRowHeight));
    sheet->m_cancel = cancel;
    panel->addSubview(cancel);
    double height = y + 8 + kRowHeight;
    sheet->m_panel = panel;
    sheet->addSubview(panel);
    host->addSubview(sheet);
    // The resting frame is centred horizontally with its bottom edge 10 above the host's bottom
    // edge.
    Rect shown{{(size.width - width) / 2, size.height - height - 10}, {width, height}};
    // The panel is first placed just past the host's bottom edge without animation, then animated
    // up to its resting frame over 0.25 s.
    View::performWithoutAnimation([&] { panel->setFrame(Rect{{shown.origin.x, size.height}, shown.size}); });
    View::animate(
        0.25, [&] { panel->setFrame(shown); }, nullptr, 0, AnimationCurve::EaseOut);
    return sheet;
}

void ActionSheet::choose(int index) {
    removeThenCall(*this, m_callback, index);
}

bool ActionSheet::answerKey(Key key) {
    if (key != Key::Escape) return false;
    // Escape cancels with −1, the same index as the cancel button.
    choose(-1);
    return true;
}

void ActionSheet::touchesEnded(const TouchList& touches) {
    // The first touch that ends outside the panel cancels; returning at once keeps the callback to
    // a single call.
    for (auto& t : touches)
        if (m_panel && !m_panel->frame().containsPoint(t->locationInView(this))) {
            choose(-1);
            return;
        }
}

}  // namespace platform::ui
