/*
 * Gives a screen its root view, loaded once from a named layout, and stacks screens modally over
 * the window. Presenting links the two controllers (m_presenting upward, m_presented downward),
 * attaches the new view, optionally slides it up from the bottom edge or fades it in, and then
 * takes the covered view out of the window. Dismissing puts the presenter's view back just below
 * the top screen, animates the top one away and unlinks the whole chain above the presenter. While
 * an animation runs, m_inTransition refuses new presentations and the window ignores interaction;
 * will-callbacks always come before did-callbacks.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/Window.h"

namespace platform::ui {

ViewController::ViewController(std::string layoutName) : m_layoutName(std::move(layoutName)) {}

ViewController::~ViewController() {
    // Clears the back pointer only while the view still names this controller, so a view handed to
    // another controller keeps its new owner.
    if (m_view && m_view->owningController() == this) m_view->setOwningController(nullptr);
}

ViewPtr ViewController::view() {
    // Loads only once. An empty or failed layout falls back to a plain View, so viewDidLoad always
    // finds a view and the result is non-null.
    if (!m_view) {
        loadView();
        if (!m_view) setView(make<View>());
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView() {
    // Without a layout name nothing is loaded here, and view() supplies the empty View.
    if (m_layoutName.empty()) return;
    std::string error;
    ViewPtr root = LayoutLoader::load(m_layoutName, this, &error);
    if (!root) Log::error(format("ui: cannot load layout %s: %s", m_layoutName.c_str(), error.c_str()));
    // A failed load stores nullptr; awakeFromLayout runs only for a loaded root.
    setView(root);
    if (root) awakeFromLayout();
}

void ViewController::setView(const ViewPtr& view) {
    if (m_view && m_view->owningController() == this) m_view->setOwningController(nullptr);
    m_view = view;
    if (m_view) m_view->setOwningController(this);
}

Responder* ViewController::nextResponder() const {
    if (!m_view) return nullptr;
    // The responder chain goes from the controller to the superview of its root view, skipping the
    // root view itself.
    return m_view->superview().get();
}

Window* ViewController::hostWindow() const {
    // m_window is set only while presented; otherwise the window is found through the view.
    if (m_window) return m_window;
    if (m_view)
        if (auto* w = m_view->window()) return w;
    return nullptr;
}

bool ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller) return false;
    std::string name = m_layoutName.empty() ? "screen" : m_layoutName;
    std::string other = controller->m_layoutName.empty() ? "screen" : controller->m_layoutName;
    // One presented screen at a time, and none while this screen is animating.
    if (m_presented || m_inTransition) {
        Log::warning(format("ui: cannot present %s from %s: %s", other.c_str(), name.c_str(),
                            m_presented ? "it already presents a screen" : "a transition is running"));
        return false;
    }
    Window* window = hostWindow();
    if (!window) {
        Log::warning(format("ui: cannot present %s from %s: it is not in the window", other.c_str(), name.c_str()));
        return false;
    }
    if (controller->presentingViewController() || controller->m_window) {
        Log::warning(format("ui: cannot present %s: it is already on screen", other.c_str()));
        return false;
    }
    auto self = sharedController();
    // Links and window are set before the presented view loads and before any callback runs.
    controller->m_presenting = self;
    controller->m_window = window;
    m_presented = controller;

    ViewPtr presentedView = controller->view();
    controller->viewWillAppear(animated);
    viewWillDisappear(animated);
    window->attachControllerView(controller);

    // Holds shared pointers, so both controllers live until the animation ends. The m_presented
    // check covers a dismissal that already ran during the transition.
    auto finish = [self, controller, window, animated, completion = std::move(completion)] {
        // Closed at once while it was still coming in: nothing is left to finish.
        if (self->m_presented != controller) return;
        // The covered screen leaves the window while covered; it comes back on dismissal.
        if (self->m_view) self->m_view->removeFromSuperview();
        self->m_inTransition = false;
        controller->m_inTransition = false;
        self->viewDidDisappear(animated);
        controller->viewDidAppear(animated);
        if (completion) completion();
    };
    if (!animated) {
        finish();
        return true;
    }
    m_inTransition = true;
    controller->m_inTransition = true;
    window->beginIgnoringInteraction();
    Rect target = presentedView->frame();
    // Sets the start state outside any animation block: alpha 0, or the origin at y = window
    // height (800 for an 800-point-tall window), so animate moves it to its own frame.
    View::performWithoutAnimation([&] {
        if (controller->m_transitionStyle == ModalTransitionStyle::CrossDissolve)
            presentedView->setAlpha(0);
        else
            presentedView->setFrame(Rect{{0, window->size().height}, target.size});
    });
    View::animate(
        kTransitionDuration,
        [&] {
            if (controller->m_transitionStyle == ModalTransitionStyle::CrossDissolve)
                presentedView->setAlpha(1);
            else
                presentedView->setFrame(target);
        },
        [window, finish](bool) {
            window->endIgnoringInteraction();
            finish();
        });
    return true;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!m_presented) {
        if (auto presenter = presentingViewController())
            presenter->dismissViewController(animated, std::move(completion));
        return;
    }
    // Closing at once may cut a presentation short (a forced return to this screen); an
    // animated close waits for the screen to settle.
    if (m_inTransition && (animated || m_dismissing)) {
        Log::warning("ui: cannot dismiss while a transition is running");
        return;
    }
    Window* window = hostWindow();
    auto self = sharedController();
    // The chain above this screen; only the top one is in the window.
    std::vector<std::shared_ptr<ViewController>> chain;
    // Example: A presents B and B presents C; dismissing from A gives chain [B, C] and top C. B's
    // view is removed at once, and A's view is inserted below C.
    for (auto c = m_presented; c; c = c->m_presented) chain.push_back(c);
    auto top = chain.back();
    ViewPtr topView = top->view();

    top->viewWillDisappear(animated);
    viewWillAppear(animated);
    if (window && m_view) {
        // Back into the window just below the closing screen.
        auto& siblings = window->subviews();
        // If the top view is not in the window, the index stays at the end.
        size_t index = siblings.size();
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == topView) index = i;
        m_view->setFrame(Rect{{0, 0}, window->size()});
        window->insertSubview(m_view, index);
    }
    for (auto& c : chain)
        if (c != top && c->m_view) c->m_view->removeFromSuperview();

    auto finish = [self, chain, top, topView, animated, completion = std::move(completion)] {
        topView->removeFromSuperview();
        for (auto& c : chain) {
            c->m_inTransition = false;
            c->m_presenting.reset();
            c->m_window = nullptr;
        }
        self->m_presented.reset();
        self->m_inTransition = false;
        self->m_dismissing = false;
        top->viewDidDisappear(animated);
        self->viewDidAppear(animated);
        // Screens in the chain release what they present once nobody needs them.
        for (auto& c : chain) c->m_presented.reset();
        if (completion) completion();
    };
    // Without a window there is nothing to animate, so the close happens at once.
    if (!animated || !window) {
        finish();
        return;
    }
    m_inTransition = true;
    m_dismissing = true;
    top->m_inTransition = true;
    window->beginIgnoringInteraction();
    View::animate(
        kTransitionDuration,
        [&] {
            if (top->m_transitionStyle == ModalTransitionStyle::CrossDissolve)
                topView->setAlpha(0);
            else
                topView->setFrame(Rect{{0, window->size().height}, topView->frame().size});
        },
        [window, finish](bool) {
            window->endIgnoringInteraction();
            finish();
        });
}

}  // namespace platform::ui
