/*
 * Routes a headless window's input and places screens' views in it. A touch-down is hit-tested
 * once and bound to the view it hits, along with the gesture recognisers and scroll views gathered
 * on the way up. Later moves and the end follow that binding until a scroll view takes the drag
 * over, after which only that scroll view hears the touch. While interaction is ignored, touches
 * are only recorded in m_heldBack and begin once the last transition ends. Return and Escape first
 * go to a key-answering popup on top, then to the focused text input. Presses are tied to the top
 * screen when they begin, and a keyboard panel is made lazily and slid in and out.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {
// A function-local static, so one key window is shared by all windows; the destructor clears it
// when it still points at the dying window.
Window*& keySlot() {
    static Window* key = nullptr;
    return key;
}
}  // namespace

// A scale of zero or below falls back to 1, so 0 or -2 both give 1.
Window::Window(Size size, double scale) : View(Rect{{0, 0}, size}), m_scale(scale > 0 ? scale : 1) {
    setBackgroundColor(Color::black());
}

Window::~Window() {
    if (keySlot() == this) keySlot() = nullptr;
    // Clears the root's back pointer so it no longer points at this destroyed window.
    if (m_root) m_root->m_window = nullptr;
}

Window* Window::keyWindow() {
    return keySlot();
}

void Window::makeKeyAndVisible() {
    keySlot() = this;
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    if (m_root) {
        if (m_root->m_view) m_root->m_view->removeFromSuperview();
        m_root->m_window = nullptr;
    }
    m_root = controller;
    if (!controller) return;
    // The window pointer is set before the view is loaded, so viewDidLoad already runs with a
    // host. Then come will-appear, attachment and did-appear, all unanimated.
    controller->m_window = this;
    controller->view();
    controller->viewWillAppear(false);
    attachControllerView(controller);
    controller->viewDidAppear(false);
}

void Window::attachControllerView(const std::shared_ptr<ViewController>& controller) {
    ViewPtr v = controller->view();
    v->setFrame(Rect{{0, 0}, size()});
    // Screens go below the keyboard panel.
    size_t index = subviews().size();
    if (m_keyboardView && m_keyboardView->superview().get() == this)
        for (size_t i = 0; i < subviews().size(); ++i)
            if (subviews()[i] == m_keyboardView) index = i;
    insertSubview(v, index);
}

std::shared_ptr<ViewController> Window::topViewController() const {
    auto c = m_root;
    while (c && c->presentedViewController()) c = c->presentedViewController();
    return c;
}

void Window::resize(Size newSize) {
    setFrame(Rect{{0, 0}, newSize});
}

void Window::sizeChanged() {
    // Every screen in the chain fills the window, also the covered ones that are out of it.
    for (auto c = m_root; c; c = c->presentedViewController())
        if (c->isViewLoaded()) c->view()->setFrame(Rect{{0, 0}, size()});
    if (m_keyboardView && m_keyboardView->superview().get() == this) Keyboard::shared().windowResized(*this);
}

// ---------------------------------------------------------------- touches

std::shared_ptr<View> Window::viewForTouch(int64_t id) const {
    // Null both for an unknown id and for a touch whose bound view has been freed.
    auto it = m_touches.find(id);
    return it == m_touches.end() ? nullptr : it->second.touch->view.lock();
}

void Window::touchDown(int64_t id, Point location) {
    // A second down for a live id first ends the old touch as cancelled, and any stale held-back
    // entry is dropped.
    if (m_touches.count(id)) endTouch(id, location, true);
    m_heldBack.erase(id);
    if (isIgnoringInteraction()) {
        m_heldBack[id] = location;
        return;
    }
    // Layout runs before the hit test so frames are current; a touch that hits nothing is not
    // tracked, so its moves and up are ignored.
    layoutIfNeeded();
    ViewPtr hit = hitTest(location);
    if (!hit) return;
    Tracked tracked;
    tracked.touch = std::make_shared<Touch>();
    tracked.touch->id = id;
    tracked.touch->windowLocation = location;
    tracked.touch->previousWindowLocation = location;
    tracked.touch->phase = TouchPhase::Began;
    tracked.touch->timestamp = Clock::current().now();
    tracked.touch->view = hit;
    bool pastControl = false;
    // Walks from the hit view to the root. Recognisers are collected up to and including the first
    // enabled Control, while scroll views are collected all the way up, innermost first. For a
    // button inside a scroll view, the scroll view's recognisers are skipped but it still becomes
    // a drag candidate.
    for (ViewPtr v = hit; v; v = v->superview()) {
        if (!pastControl)
            for (auto& r : v->gestureRecognizers())
                if (r->isEnabled()) tracked.recognizers.push_back(r);
        if (auto* control = dynamic_cast<Control*>(v.get()); control && control->isEnabled()) pastControl = true;
        if (auto sv = std::dynamic_pointer_cast<ScrollView>(v)) tracked.scrollers.push_back(sv);
    }
    // The Tracked value is moved into the map, so the touch and both lists are copied first for
    // delivery.
    TouchPtr touch = tracked.touch;
    auto recognizers = tracked.recognizers;
    auto scrollers = tracked.scrollers;
    m_touches[id] = std::move(tracked);
    // Delivery order is recognisers, then candidate scroll views, then the hit view.
    for (auto& r : recognizers) r->touchBegan(touch);
    for (auto& weak : scrollers)
        if (auto sv = weak.lock()) sv->dragTouchBegan(touch);
    hit->touchesBegan({touch});
}

void Window::touchMove(int64_t id, Point location) {
    // A held-back touch only has its position updated, so it begins where it is by the time
    // interaction resumes.
    if (auto held = m_heldBack.find(id); held != m_heldBack.end()) {
        held->second = location;
        return;
    }
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    TouchPtr touch = it->second.touch;
    touch->previousWindowLocation = touch->windowLocation;
    touch->windowLocation = location;
    touch->phase = TouchPhase::Moved;
    touch->timestamp = Clock::current().now();
    if (auto sv = it->second.dragging.lock()) {
        sv->dragTouchMoved(touch);
        return;
    }
    auto scrollers = it->second.scrollers;
    // The first candidate, innermost first, whose dragTouchMoved returns true wins the drag.
    for (size_t i = 0; i < scrollers.size(); ++i) {
        auto sv = scrollers[i].lock();
        if (!sv || !sv->dragTouchMoved(touch)) continue;
        // The scroll view takes the touch over: the view and the recognisers lose it.
        Tracked& tracked = m_touches[id];
        tracked.dragging = sv;
        auto recognizers = std::move(tracked.recognizers);
        tracked.recognizers.clear();
        tracked.scrollers.clear();
        for (size_t j = 0; j < scrollers.size(); ++j)
            if (j != i)
                if (auto other = scrollers[j].lock()) other->dragTouchCancelled(touch);
        // The phase is Cancelled only while the losers are told, then restored. The touch is
        // rebound to the scroll view, which viewForTouch then reports.
        touch->phase = TouchPhase::Cancelled;
        for (auto& r : recognizers) r->touchCancelled(touch);
        if (auto v = touch->view.lock()) v->touchesCancelled({touch});
        touch->phase = TouchPhase::Moved;
        touch->view = sv;
        return;
    }
    for (auto& r : it->second.recognizers) r->touchMoved(touch);
    if (auto v = touch->view.lock()) v->touchesMoved({touch});
}

void Window::touchUp(int64_t id, Point location) {
    endTouch(id, location, false);
}

void Window::endTouch(int64_t id, Point location, bool cancelled) {
    // A touch lifted while still held back is simply dropped.
    m_heldBack.erase(id);
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    // The entry leaves the map before any callback, so activeTouchCount already excludes it.
    Tracked tracked = std::move(it->second);
    m_touches.erase(it);
    TouchPtr touch = tracked.touch;
    touch->previousWindowLocation = touch->windowLocation;
    touch->windowLocation = location;
    touch->phase = cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
    touch->timestamp = Clock::current().now();
    // A dragging scroll view gets the end with true and nothing else hears it; otherwise every
    // candidate scroller hears it last, with false.
    if (auto sv = tracked.dragging.lock()) {
        if (cancelled)
            sv->dragTouchCancelled(touch);
        else
            sv->dragTouchEnded(touch, true);
        return;
    }
    for (auto& r : tracked.recognizers) {
        if (cancelled)
            r->touchCancelled(touch);
        else
            r->touchEnded(touch);
    }
    if (auto v = touch->view.lock()) {
        if (cancelled)
            v->touchesCancelled({touch});
        else
            v->touchesEnded({touch});
    }
    for (auto& weak : tracked.scrollers) {
        if (auto sv = weak.lock()) {
            if (cancelled)
                sv->dragTouchCancelled(touch);
            else
                sv->dragTouchEnded(touch, false);
        }
    }
}

void Window::cancelAllTouches() {
    m_heldBack.clear();
    std::vector<std::pair<int64_t, Point>> live;
    // Ids are copied first because endTouch erases entries from m_touches while the loop would
    // still be walking it.
    for (auto& [id, tracked] : m_touches) live.emplace_back(id, tracked.touch->windowLocation);
    for (auto& [id, location] : live) endTouch(id, location, true);
}

void Window::endIgnoringInteraction() {
    // The count never drops below zero; with nested begins, held touches are replayed only when
    // the last one ends.
    if (m_ignoring > 0) --m_ignoring;
    if (m_ignoring > 0 || m_heldBack.empty()) return;
    // Presses made while a screen faded in or out and still down begin now, where they are, on
    // the screen that is there: a drag begun early goes on from here as any other.
    std::map<int64_t, Point> held;
    // Swapped out because touchDown erases from m_heldBack, and while replaying none of these are
    // ignored anymore.
    held.swap(m_heldBack);
    for (const auto& [id, location] : held) touchDown(id, location);
}

void Window::scrollWheel(Point location, double notchesX, double notchesY) {
    // Wheel input during a transition is dropped, not held.
    if (isIgnoringInteraction()) return;
    layoutIfNeeded();
    for (ViewPtr v = hitTest(location); v; v = v->superview())
        if (auto sv = std::dynamic_pointer_cast<ScrollView>(v); sv && sv->scrollWheel(notchesX, notchesY)) return;
}

// ---------------------------------------------------------------- text

namespace {
// Null unless the current first responder implements TextInputClient.
TextInputClient* focusedTextInput() {
    auto responder = Responder::currentFirstResponder();
    return dynamic_cast<TextInputClient*>(responder.get());
}
}  // namespace

void Window::textInput(const std::string& utf8) {
    // Committed text clears the panel's unfinished composition first.
    setCompositionText("");
    if (auto* input = focusedTextInput()) input->insertText(utf8);
}

void Window::textEditing(const std::string& composition) {
    setCompositionText(composition);
    if (auto* input = focusedTextInput()) input->setMarkedText(composition);
}

// Descends from the window, at each level taking the front-most visible, interaction-enabled
// subview other than the keyboard panel. A KeyAnswering view decides; at window level a lower
// screen's view ends the search; any other view is entered. No eligible subview means false.
bool Window::popupOnTopAnswered(Key key) {
    auto top = topViewController();
    const ViewPtr screenView = top && top->isViewLoaded() ? top->view() : nullptr;
    const View* layer = this;
    // Holds the view being searched, since layer is only a raw pointer.
    ViewPtr held;  // the layer below the window
    for (;;) {
        ViewPtr above;
        const auto& views = layer->subviews();
        for (auto it = views.rbegin(); it != views.rend() && !above; ++it)
            // A toast lets input through, and so does the keyboard panel for keys.
            if (!(*it)->isHidden() && (*it)->isUserInteractionEnabled() && *it != m_keyboardView) above = *it;
        if (!above) return false;
        if (auto* answering = dynamic_cast<KeyAnswering*>(above.get())) return answering->answerKey(key);
        // What lies on a screen beneath the top one (the loading screen's alert under the menu)
        // is not on top, nor is a screen's view still leaving over the top screen.
        if (layer == this && above != screenView)
            for (auto c = m_root; c; c = c->presentedViewController())
                if (c->isViewLoaded() && c->view() == above) return false;
        held = std::move(above);
        layer = held.get();
    }
}

void Window::keyPressed(Key key) {
    // Only Return and Escape consult the popup; Backspace always goes to the focused input.
    if ((key == Key::Return || key == Key::Escape) && popupOnTopAnswered(key)) return;
    auto* input = focusedTextInput();
    if (!input) return;
    switch (key) {
        case Key::Return:
            input->returnKeyPressed();
            break;
        case Key::Backspace:
            input->deleteBackward();
            break;
        default:
            break;
    }
}

void Window::pressBegan(Press press) {
    // A repeated begin for a press already held is ignored.
    if (m_presses.count(press)) return;
    if (press == Press::Escape && popupOnTopAnswered(Key::Escape)) return;
    if (focusedTextInput()) return;
    auto top = topViewController();
    if (!top) return;
    // The screen is held weakly, so a freed screen just misses the end while the press is still
    // cleared.
    m_presses[press] = top;
    top->pressBegan(press);
}

void Window::pressEnded(Press press) {
    auto it = m_presses.find(press);
    if (it == m_presses.end()) return;
    // The screen that saw the press begin hears its end, even when another screen came on top.
    auto screen = it->second.lock();
    m_presses.erase(it);
    if (screen) screen->pressEnded(press);
}

void Window::cancelAllPresses() {
    std::vector<Press> held;
    // Presses are collected first because pressEnded erases from m_presses.
    for (auto& [press, screen] : m_presses) held.push_back(press);
    for (Press press : held) pressEnded(press);
}

bool Window::isPressHeld(Press press) const {
    return m_presses.count(press) > 0;
}

// ---------------------------------------------------------------- keyboard panel

void Window::showKeyboardPanel(const KeyboardInfo& info) {
    // Made once and reused; the label tagged 1 holds the composition text that setCompositionText
    // finds by tag.
    if (!m_keyboardView) {
        m_keyboardView = make<View>();
        m_keyboardView->setBackgroundColor(Color::rgb(40, 44, 52, 0.92f));
        auto composition = make<Label>();
        composition->setTextColor(Color::white());
        composition->setFontSize(20);
        composition->setTag(1);
        m_keyboardView->addSubview(composition);
    }
    // Starts just below the window's bottom edge at its final size, so it slides up.
    Rect start{{0, size().height}, info.frameEnd.size};
    // On first show, the panel is placed at the start without animation before being added; if it
    // is already shown, it is only brought to the front.
    if (m_keyboardView->superview().get() != this) {
        View::performWithoutAnimation([&] { m_keyboardView->setFrame(start); });
        addSubview(m_keyboardView);
    } else {
        bringSubviewToFront(m_keyboardView.get());
    }
    if (auto label = m_keyboardView->viewWithTag(1))
        label->setFrame(Rect{{20, 12}, {info.frameEnd.size.width - 40, 30}});
    View::animate(info.duration, [&] { m_keyboardView->setFrame(info.frameEnd); });
}

void Window::hideKeyboardPanel(const KeyboardInfo& info) {
    if (!m_keyboardView || m_keyboardView->superview().get() != this) return;
    // Held weakly so the completion does not keep the panel alive.
    std::weak_ptr<View> panel = m_keyboardView;
    setCompositionText("");
    View::animate(
        info.duration, [&] { m_keyboardView->setFrame(info.frameEnd); },
        [panel](bool finished) {
            // The panel is removed only if the slide finished and no new show began meanwhile, so
            // a show during the hide keeps it.
            if (auto p = panel.lock(); p && finished && !Keyboard::shared().isShowing()) p->removeFromSuperview();
        });
}

void Window::setCompositionText(const std::string& text) {
    // Before the panel first exists, composition text is dropped.
    if (!m_keyboardView) return;
    if (auto label = std::dynamic_pointer_cast<Label>(m_keyboardView->viewWithTag(1))) label->setText(text);
}

}  // namespace platform::ui
