/*
 * Implements the base view: a frame and bounds origin in a tree of subviews, with hit testing and
 * coordinate conversion over that tree, constraint layout and property animation. Changes to
 * frame, bounds origin, alpha and scale all go through setAnimatedValue, which reads the innermost
 * transaction pushed by animate or performWithoutAnimation. Inside an animating transaction it
 * stores a per-property PropertyAnimation that joins the transaction's group; otherwise it only
 * stops a running one. The presentation getters read those animations at the Clock's current time,
 * and a group's completion fires once its members finish or are replaced.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/DrawnText.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// One animation block's settings; the innermost one, at the back of the stack, governs changes
// made while it is open.
struct Transaction {
    double duration = 0;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    bool disabled = false;
    std::shared_ptr<AnimationGroup> group;
};

std::vector<Transaction>& transactions() {
    // A single process-wide stack, so nested animate and performWithoutAnimation calls restore the
    // outer settings when they return.
    static std::vector<Transaction> stack;
    return stack;
}

const char* keyFor(AnimatedProperty p) {
    // The four frame properties share the key "frame" and both bounds properties share "bounds",
    // so animationForKey finds whichever of them comes first.
    switch (p) {
        case AnimatedProperty::FrameX:
        case AnimatedProperty::FrameY:
        case AnimatedProperty::FrameWidth:
        case AnimatedProperty::FrameHeight:
            return "frame";
        case AnimatedProperty::BoundsX:
        case AnimatedProperty::BoundsY:
            return "bounds";
        case AnimatedProperty::Alpha:
            return "opacity";
        case AnimatedProperty::Scale:
            return "transform.scale";
        case AnimatedProperty::Progress:
            return "progress";
        case AnimatedProperty::Count:
            break;
    }
    // Count is not a property and yields an empty key.
    return "";
}

bool propertyForLayerKey(const std::string& key, AnimatedProperty& out) {
    // Only opacity and scale can be driven by addLayerAnimation; any other key is refused.
    if (key == "opacity") {
        out = AnimatedProperty::Alpha;
        return true;
    }
    if (key == "transform.scale") {
        out = AnimatedProperty::Scale;
        return true;
    }
    return false;
}

double now() {
    return Clock::current().now();
}

}  // namespace

View::View(Rect frame) : m_frame(frame) {}

View::~View() {
    // Recognizers may outlive the view, so their back pointers are cleared.
    for (auto& recognizer : m_gestureRecognizers) recognizer->m_view = nullptr;
}

// ---------------------------------------------------------------- geometry

void View::setAnimatedValue(AnimatedProperty property, double oldValue, double newValue) {
    // Each property has one animation slot; a new animation replaces whatever was there.
    auto& slot = m_animations[size_t(property)];
    auto& stack = transactions();
    // Only an open, enabled transaction with a positive duration animates; a zero-duration animate
    // block therefore behaves as a plain change.
    bool animating = !stack.empty() && !stack.back().disabled && stack.back().duration > 0;
    if (!animating) {
        // A plain change stops a running animation of the property (it jumps to the new value).
        if (slot && !slot->presentationOnly && oldValue != newValue) {
            auto group = slot->group;
            slot.reset();
            if (group) group->memberEnded(true);
        }
        return;
    }
    if (oldValue == newValue) return;
    const Transaction& t = stack.back();
    // The animation starts from what is on screen now, so retargeting mid-flight carries on from
    // there instead of jumping back to the old model value.
    double from = presentationValue(property, oldValue);
    auto animation = std::make_unique<PropertyAnimation>();
    animation->key = keyFor(property);
    animation->from = from;
    animation->to = newValue;
    animation->start = now() + t.delay;
    animation->duration = t.duration;
    animation->curve = t.curve;
    animation->group = t.group;
    // Each member raises the group's count; the task scheduled by animate, or a later replacement,
    // brings it down.
    t.group->remaining++;
    // The group holds the view weakly, along with the property, so it can clear the slot when time
    // is up.
    t.group->members.emplace_back(std::static_pointer_cast<View>(shared_from_this()), property);
    std::unique_ptr<PropertyAnimation> previous = std::move(slot);
    slot = std::move(animation);
    // The replaced animation's group learns that its member was cut short, after the slot already
    // holds the new one.
    if (previous && previous->group) previous->group->memberEnded(true);
}

double View::presentationValue(AnimatedProperty property, double modelValue) const {
    const auto& animation = m_animations[size_t(property)];
    if (!animation) return modelValue;
    double t = now();
    // Once an animation has finished, the model value is used even if the slot has not yet been
    // cleared.
    if (animation->finishedAt(t)) return modelValue;
    return animation->valueAt(t);
}

void View::setFrame(Rect frame) {
    // Only a size change triggers layout and notifies the children; a pure move does not.
    bool resized = frame.size != m_frame.size;
    setAnimatedValue(AnimatedProperty::FrameX, m_frame.origin.x, frame.origin.x);
    setAnimatedValue(AnimatedProperty::FrameY, m_frame.origin.y, frame.origin.y);
    setAnimatedValue(AnimatedProperty::FrameWidth, m_frame.size.width, frame.size.width);
    setAnimatedValue(AnimatedProperty::FrameHeight, m_frame.size.height, frame.size.height);
    m_frame = frame;
    if (resized) {
        setNeedsLayout();
        sizeChanged();
        auto children = m_subviews;  // a child may leave the tree meanwhile
        for (auto& child : children) child->superviewBoundsChanged();
    }
}

void View::setBounds(Rect bounds) {
    setBoundsOrigin(bounds.origin);
    // A new size keeps the view's centre: the origin shifts by half the change.
    if (bounds.size != m_frame.size) {
        Point c = center();
        setFrame(Rect{{c.x - bounds.size.width / 2, c.y - bounds.size.height / 2}, bounds.size});
    }
}

void View::setBoundsOrigin(Point origin) {
    bool moved = origin != m_boundsOrigin;
    setAnimatedValue(AnimatedProperty::BoundsX, m_boundsOrigin.x, origin.x);
    setAnimatedValue(AnimatedProperty::BoundsY, m_boundsOrigin.y, origin.y);
    m_boundsOrigin = origin;
    // Children are told because where they appear depends on this origin.
    if (moved) {
        auto children = m_subviews;  // a child may leave the tree meanwhile
        for (auto& child : children) child->superviewBoundsChanged();
    }
}

void View::setCenter(Point c) {
    setFrame(Rect{{c.x - m_frame.size.width / 2, c.y - m_frame.size.height / 2}, m_frame.size});
}

void View::setSize(Size size) {
    setFrame(Rect{m_frame.origin, size});
}

void View::setHidden(bool hidden) {
    m_hidden = hidden;
}

void View::setAlpha(double alpha) {
    // Alpha is kept within 0 to 1 before it is animated or stored.
    alpha = std::clamp(alpha, 0.0, 1.0);
    setAnimatedValue(AnimatedProperty::Alpha, m_alpha, alpha);
    m_alpha = alpha;
}

void View::setTransformScale(double scale) {
    setAnimatedValue(AnimatedProperty::Scale, m_transformScale, scale);
    m_transformScale = scale;
}

// ---------------------------------------------------------------- tree

void View::attachChild(const ViewPtr& view, size_t index) {
    // Refuses null, the view itself and any ancestor of this view, since adding an ancestor would
    // make the tree a cycle.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    ViewPtr keep = view;  // removal from the old parent must not end it
    if (auto old = view->superview()) {
        auto& siblings = old->m_subviews;
        // A view moving between parents leaves its old sibling list first, so it never appears
        // twice.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
    }
    // Indexes past the end append.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + index, view);
    // The parent link is weak; the parent's list owns the child.
    view->m_superview = std::static_pointer_cast<View>(shared_from_this());
    view->setNeedsLayout();
    setNeedsLayout();
}

void View::addSubview(const ViewPtr& view) {
    attachChild(view, m_subviews.size());
}

void View::insertSubview(const ViewPtr& view, size_t index) {
    attachChild(view, index);
}

void View::insertSubviewBelow(const ViewPtr& view, const View* sibling) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](const ViewPtr& v) { return v.get() == sibling; });
    // An unknown sibling inserts the view at the very back, index 0.
    attachChild(view, it == m_subviews.end() ? 0 : size_t(it - m_subviews.begin()));
}

void View::removeFromSuperview() {
    auto parent = superview();
    if (!parent) return;
    // Focus does not stay in a view that left its window.
    if (auto responder = Responder::currentFirstResponder()) {
        // Focus held by this view or anything below it is resigned before the view leaves.
        if (auto* v = dynamic_cast<View*>(responder.get()); v && (v == this || v->isDescendantOf(this)))
            v->resignFirstResponder();
    }
    // Keeps this view alive after the parent's list drops its reference.
    ViewPtr keep = sharedFromThis();
    auto& siblings = parent->m_subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    m_superview.reset();
    // Something that lay over a screen (or on the window) went away.
    auto* window = parent->window();
    // The notification is posted only when the former parent belongs to a controller or is the
    // window itself.
    if (window && (parent->owningController() || parent.get() == window))
        NotificationCenter::defaultCenter().post(kScreenSubviewRemovedNotification);
}

void View::removeAllSubviews() {
    // Iterates a copy because each removal edits m_subviews.
    auto children = m_subviews;
    for (auto& child : children) child->removeFromSuperview();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](const ViewPtr& v) { return v.get() == view; });
    if (it == m_subviews.end()) return;
    ViewPtr v = *it;
    m_subviews.erase(it);
    // The last subview is the first one hitTest tries.
    m_subviews.push_back(v);
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](const ViewPtr& v) { return v.get() == view; });
    if (it == m_subviews.end()) return;
    ViewPtr v = *it;
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), v);
}

bool View::isDescendantOf(const View* ancestor) const {
    if (!ancestor) return false;
    for (auto v = superview(); v; v = v->superview())
        if (v.get() == ancestor) return true;
    return false;
}

ViewPtr View::viewWithTag(int64_t tag) {
    // Searches depth-first, this view before its children in order, so the first match wins.
    if (m_tag == tag) return sharedFromThis();
    for (auto& child : m_subviews)
        if (auto found = child->viewWithTag(tag)) return found;
    return nullptr;
}

Window* View::window() const {
    const View* v = this;
    while (auto parent = v->m_superview.lock()) v = parent.get();
    // Climbs to the root and returns it only when it is a Window; a detached subtree gives
    // nullptr.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

// ---------------------------------------------------------------- coordinates

Point View::convertPointToView(Point p, const View* view) const {
    // Up to the window, then down into `view`.
    const View* v = this;
    // Converts up the tree to the window, then down into the target view.
    Point q = p;
    while (true) {
        auto parent = v->superview();
        if (!parent) break;
        // Each step moves from a view's bounds into its parent's: a view at frame origin (10, 20)
        // with bounds origin (0, 5) maps (5, 15) to (15, 30).
        q = {q.x - v->m_boundsOrigin.x + v->m_frame.origin.x, q.y - v->m_boundsOrigin.y + v->m_frame.origin.y};
        v = parent.get();
    }
    // q is now in the root's coordinates (the root's own bounds origin applies too).
    q = {q.x - v->m_boundsOrigin.x, q.y - v->m_boundsOrigin.y};
    // A null target returns the window-level point.
    if (!view) return q;
    return view->convertPointFromView(q, nullptr);
}

Point View::convertPointFromView(Point p, const View* view) const {
    Point windowPoint = view ? view->convertPointToView(p, nullptr) : p;
    // Where this view's own origin lands in the window; subtracting it brings the window point
    // into this view's coordinates.
    Point origin = convertPointToView(Point{0, 0}, nullptr);
    return {windowPoint.x - origin.x, windowPoint.y - origin.y};
}

Rect View::convertRectToView(Rect r, const View* view) const {
    // Only the origin is converted; the size passes through unchanged.
    return Rect{convertPointToView(r.origin, view), r.size};
}

Rect View::convertRectFromView(Rect r, const View* view) const {
    return Rect{convertPointFromView(r.origin, view), r.size};
}

// ---------------------------------------------------------------- hit testing

bool View::pointInside(Point p) const {
    // Only points inside the bounds count, so a child outside its parent's bounds cannot be hit.
    return bounds().containsPoint(p);
}

ViewPtr View::hitTest(Point p) {
    // Hidden, non-interactive or nearly transparent views (alpha below 0.01) take no touches, and
    // neither do their children.
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01) return nullptr;
    if (!pointInside(p)) return nullptr;
    // Children are tried front to back, from the last added to the first.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        const ViewPtr& child = *it;
        // The inverse of the step in convertPointToView: parent point (15, 30) becomes (5, 15) for
        // a child at (10, 20) with bounds origin (0, 5).
        Point q{p.x - child->m_frame.origin.x + child->m_boundsOrigin.x,
                p.y - child->m_frame.origin.y + child->m_boundsOrigin.y};
        if (auto hit = child->hitTest(q)) return hit;
    }
    // No child took the point, so this view does.
    return sharedFromThis();
}

Responder* View::nextResponder() const {
    // The next responder of a view owned by a controller is that controller, ahead of its
    // superview.
    if (m_controller) return m_controller;
    return m_superview.lock().get();
}

bool View::endEditing(bool force) {
    auto responder = Responder::currentFirstResponder();
    auto* v = dynamic_cast<View*>(responder.get());
    // There is nothing to end when focus lies outside this subtree.
    if (!v || (v != this && !v->isDescendantOf(this))) return true;
    if (v->resignFirstResponder()) return true;
    if (!force) return false;
    // Forcing ends editing even when the responder refused.
    Responder::forceResign();
    return true;
}

// ---------------------------------------------------------------- gestures

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer belongs to one view at a time, so it is first taken from its previous view.
    if (recognizer->m_view && recognizer->m_view != this) recognizer->m_view->removeGestureRecognizer(recognizer.get());
    recognizer->m_view = this;
    m_gestureRecognizers.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == m_gestureRecognizers.end()) return;
    (*it)->m_view = nullptr;
    m_gestureRecognizers.erase(it);
}

// ---------------------------------------------------------------- layout

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    if (!constraint) return;
    m_constraints.push_back(constraint);
    // The parent lays out too, since its layoutSubviews solves this view's constraints.
    if (auto parent = superview()) parent->setNeedsLayout();
    setNeedsLayout();
}

void View::setNeedsLayout() {
    m_needsLayout = true;
}

void View::layoutIfNeeded() {
    if (m_needsLayout) {
        m_needsLayout = false;
        // The flag is cleared before layoutSubviews, so a setNeedsLayout raised during it asks for
        // a later pass.
        layoutSubviews();
    }
    for (size_t i = 0; i < m_subviews.size(); ++i) {
        // The size is read anew each step, and the copy keeps a child alive even if layout removes
        // it.
        ViewPtr child = m_subviews[i];  // a layout may change the list
        child->layoutIfNeeded();
    }
}

void View::layoutSubviews() {
    bool siblingRefs = false;
    for (auto& child : m_subviews) {
        // Sibling-relative constraints are noted so that the extra passes run only when they are
        // needed.
        for (auto& c : child->m_constraints) siblingRefs = siblingRefs || c->hasSiblingTarget();
        child->solveConstraints();
    }
    // A view placed against a later sibling needs that sibling's frame first, and that sibling
    // may hang on a later one again: solve again until nothing moves (a chain of n siblings
    // settles within n passes; a cycle stops there too).
    for (size_t pass = 1; siblingRefs && pass < m_subviews.size(); ++pass) {
        bool moved = false;
        for (auto& child : m_subviews) {
            Rect before = child->m_frame;
            child->solveConstraints();
            moved = moved || child->m_frame != before;
        }
        if (!moved) break;
    }
}

void View::solveConstraints() {
    if (m_constraints.empty()) return;
    auto parent = superview();
    // A view without a parent resolves parent-relative constraints against a zero size.
    Size parentSize = parent ? parent->m_frame.size : Size{};

    auto targetValue = [&](const LayoutConstraint& c) -> std::optional<double> {
        // A fixed size needs no target; its constant is the value.
        if (c.isFixedSize()) return 0.0;
        Rect r;
        if (c.hasSiblingTarget()) {
            auto t = c.target();
            // A sibling target that no longer exists drops the constraint for this pass.
            if (!t) return std::nullopt;
            r = t->m_frame;
        } else {
            r = Rect{{0, 0}, parentSize};
        }
        switch (c.targetAttribute()) {
            case LayoutAttribute::Leading:
                return r.minX();
            case LayoutAttribute::Trailing:
                return r.maxX();
            case LayoutAttribute::Top:
                return r.minY();
            case LayoutAttribute::Bottom:
                return r.maxY();
            case LayoutAttribute::Width:
                return r.size.width;
            case LayoutAttribute::Height:
                return r.size.height;
            case LayoutAttribute::CenterX:
                return r.midX();
            case LayoutAttribute::CenterY:
                return r.midY();
        }
        return std::nullopt;
    };

    // One slot per layout attribute; a later active constraint on the same attribute overwrites an
    // earlier one.
    std::optional<double> values[8];
    for (auto& c : m_constraints) {
        if (!c->isActive()) continue;
        auto base = targetValue(*c);
        if (!base) continue;
        double v;
        // Trailing-to-trailing and bottom-to-bottom against the parent count the constant inward:
        // parent width 320 and constant 8 put the trailing edge at 312.
        bool inset = !c->hasSiblingTarget() && !c->isFixedSize() && c->attribute() == c->targetAttribute() &&
                     (c->attribute() == LayoutAttribute::Trailing || c->attribute() == LayoutAttribute::Bottom);
        if (c->isFixedSize())
            v = c->constant();
        else if (inset)
            v = *base * c->multiplier() - c->constant();
        else
            v = *base * c->multiplier() + c->constant();
        values[int(c->attribute())] = v;
    }
    Size intrinsic = intrinsicContentSize();
    auto solveAxis = [](std::optional<double> lead, std::optional<double> trail, std::optional<double> mid,
                        std::optional<double> size, double intrinsicSize, double currentOrigin, double currentSize,
                        double& origin, double& length) {
        // The length comes from an explicit size, then two edges, then an edge and the centre,
        // then the intrinsic size, else the current size: leading 10 with trailing 310 gives 300,
        // and leading 10 with centre 110 gives 200.
        if (size)
            length = *size;
        else if (lead && trail)
            length = *trail - *lead;
        else if (lead && mid)
            length = 2 * (*mid - *lead);
        else if (trail && mid)
            length = 2 * (*trail - *mid);
        else if (intrinsicSize >= 0)
            length = intrinsicSize;
        else
            length = currentSize;
        if (length < 0) length = 0;
        // The origin prefers the leading edge, then the trailing edge minus the length, then the
        // centre; otherwise it stays where it was.
        if (lead)
            origin = *lead;
        else if (trail)
            origin = *trail - length;
        else if (mid)
            origin = *mid - length / 2;
        else
            origin = currentOrigin;
    };
    Rect f = m_frame;
    solveAxis(values[int(LayoutAttribute::Leading)], values[int(LayoutAttribute::Trailing)],
              values[int(LayoutAttribute::CenterX)], values[int(LayoutAttribute::Width)], intrinsic.width,
              m_frame.origin.x, m_frame.size.width, f.origin.x, f.size.width);
    solveAxis(values[int(LayoutAttribute::Top)], values[int(LayoutAttribute::Bottom)],
              values[int(LayoutAttribute::CenterY)], values[int(LayoutAttribute::Height)], intrinsic.height,
              m_frame.origin.y, m_frame.size.height, f.origin.y, f.size.height);
    // setFrame is called only when the frame actually changes.
    if (f != m_frame) setFrame(f);
}

// ---------------------------------------------------------------- animation

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion,
                   double delay, AnimationCurve curve) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    group->remaining = 1;  // held open while the block runs
    transactions().push_back(Transaction{duration, delay, curve, false, group});
    if (changes) changes();
    transactions().pop_back();
    if (group->members.empty() || duration <= 0) {
        // Nothing to wait for: the completion follows at once, from the run loop.
        group->completed = true;
        // The completion is moved out so it can run at most once.
        if (auto done = std::move(group->completion)) RunLoop::main().post([done] { done(true); });
        return;
    }
    // Release the hold; members replaced inside the block already count as interrupted.
    if (--group->remaining == 0 && !group->completed) {
        group->completed = true;
        if (auto done = std::move(group->completion)) RunLoop::main().post([done] { done(false); });
        return;
    }
    // When the block's delay and duration are over, slots still holding this group's animations
    // are cleared and reported as not cut short; slots taken by a later animation were already
    // reported when they were replaced.
    RunLoop::main().schedule(delay + duration, [group] {
        // The member list is moved out so the group no longer holds the views.
        auto members = std::move(group->members);
        for (auto& [weakView, property] : members) {
            auto view = weakView.lock();
            if (!view) {
                group->memberEnded(false);  // its view is gone: nothing was cut short
                continue;
            }
            auto& slot = view->m_animations[size_t(property)];
            if (slot && slot->group == group) {
                slot.reset();
                group->memberEnded(false);
            }
        }
    });
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    // A disabled transaction makes every change inside it a plain change, even within an outer
    // animate block.
    transactions().push_back(Transaction{0, 0, AnimationCurve::Linear, true, nullptr});
    if (changes) changes();
    transactions().pop_back();
}

void View::addLayerAnimation(const std::string& key, double from, double to, double duration, AnimationCurve curve) {
    AnimatedProperty property;
    if (!propertyForLayerKey(key, property)) return;
    auto animation = std::make_unique<PropertyAnimation>();
    animation->key = key;
    animation->from = from;
    animation->to = to;
    animation->start = now();
    animation->duration = duration;
    animation->curve = curve;
    // Presentation-only: later model changes leave it running, and it has no group to complete.
    animation->presentationOnly = true;
    auto& slot = m_animations[size_t(property)];
    std::unique_ptr<PropertyAnimation> previous = std::move(slot);
    slot = std::move(animation);
    if (previous && previous->group) previous->group->memberEnded(true);
}

const PropertyAnimation* View::animationForKey(const std::string& key) const {
    double t = now();
    // Returns the first unfinished animation with the key, in property order.
    for (auto& a : m_animations)
        if (a && a->key == key && !a->finishedAt(t)) return a.get();
    return nullptr;
}

bool View::hasAnimations() const {
    double t = now();
    for (auto& a : m_animations)
        if (a && !a->finishedAt(t)) return true;
    return false;
}

void View::removeAllAnimations() {
    // Each removed animation counts as cut short for its group.
    for (auto& slot : m_animations) {
        if (!slot) continue;
        auto group = slot->group;
        slot.reset();
        if (group) group->memberEnded(true);
    }
}

Rect View::presentationFrame() const {
    // Each component falls back to the model value when its property has no running animation.
    return Rect{{presentationValue(AnimatedProperty::FrameX, m_frame.origin.x),
                 presentationValue(AnimatedProperty::FrameY, m_frame.origin.y)},
                {presentationValue(AnimatedProperty::FrameWidth, m_frame.size.width),
                 presentationValue(AnimatedProperty::FrameHeight, m_frame.size.height)}};
}

Point View::presentationBoundsOrigin() const {
    return {presentationValue(AnimatedProperty::BoundsX, m_boundsOrigin.x),
            presentationValue(AnimatedProperty::BoundsY, m_boundsOrigin.y)};
}

double View::presentationAlpha() const {
    return presentationValue(AnimatedProperty::Alpha, m_alpha);
}

double View::presentationScale() const {
    return presentationValue(AnimatedProperty::Scale, m_transformScale);
}

std::vector<DrawnText> View::drawnTexts(double) const {
    return {};
}

// Only a plain View reports its content as described; any subclass gets false here.
bool View::describeContent(std::string& key) const {
    (void)key;
    // A plain view draws nothing of its own; a subclass may, unless it says what.
    return typeid(*this) == typeid(View);
}

}  // namespace platform::ui
