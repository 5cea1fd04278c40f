#pragma once
// The retained view tree: plain data about rectangles, colours and children, drawn by the
// graphics code and driven by the window's touches. Coordinates are points, y downward.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/LayoutOwner.h"
#include "platform/ui/Responder.h"

namespace platform::ui {

using graphics::Color;
class GestureRecognizer;
class LayoutConstraint;
class ViewController;
class Window;
class ViewPainter;
struct DrawnText;

using ViewPtr = std::shared_ptr<View>;

class View : public Responder, public LayoutOwner {
public:
    explicit View(Rect frame = {});
    ~View() override;

    // The class name a layout file uses for this kind of view.
    virtual const char* className() const { return "View"; }

    // --- geometry (model values; drawing shows the animated presentation values) ---
    Rect frame() const { return m_frame; }
    virtual void setFrame(Rect frame);
    // Bounds: the view's own coordinate space. Moving its origin moves every subview.
    Rect bounds() const { return Rect{m_boundsOrigin, m_frame.size}; }
    void setBounds(Rect bounds);
    void setBoundsOrigin(Point origin);
    Point center() const { return {m_frame.midX(), m_frame.midY()}; }
    void setCenter(Point center);
    void setSize(Size size);

    // --- look ---
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(Color color) { m_backgroundColor = color; }
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius < 0 ? 0 : radius; }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width < 0 ? 0 : width; }
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(Color color) { m_borderColor = color; }
    // A uniform scale about the centre applied when the subtree is drawn; touches ignore it.
    double transformScale() const { return m_transformScale; }
    void setTransformScale(double scale);

    // --- identity and input ---
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }

    // --- tree ---
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<ViewPtr>& subviews() const { return m_subviews; }
    void addSubview(const ViewPtr& view);
    void insertSubview(const ViewPtr& view, size_t index);
    void insertSubviewBelow(const ViewPtr& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOf(const View* ancestor) const;
    // This view or the first descendant (depth first, in subview order) with the tag.
    ViewPtr viewWithTag(int64_t tag);
    // The window this view is in, or nullptr.
    Window* window() const;
    ViewPtr sharedFromThis() { return std::static_pointer_cast<View>(shared_from_this()); }

    // --- coordinates (model values) ---
    Point convertPointToView(Point p, const View* view) const;  // nullptr: window coordinates
    Point convertPointFromView(Point p, const View* view) const;
    Rect convertRectToView(Rect r, const View* view) const;
    Rect convertRectFromView(Rect r, const View* view) const;

    // --- hit testing ---
    // The deepest visible, interactive, not nearly transparent view containing `p` (this
    // view's coordinates); nullptr when none. A clear background still takes touches.
    virtual ViewPtr hitTest(Point p);
    virtual bool pointInside(Point p) const;

    // --- responder ---
    Responder* nextResponder() const override;
    // Resigns the first responder if it is this view or inside it; `force` ignores refusals.
    bool endEditing(bool force);

    // --- gestures ---
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }

    // --- layout ---
    // Constraints that place this view (relative to its superview or a sibling).
    void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return m_constraints; }
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out this view and its subtree if anything asked for it.
    void layoutIfNeeded();
    // Places the subviews (the constraints of each); subclasses add their own placement.
    virtual void layoutSubviews();
    // Natural size from content; a negative dimension means none.
    virtual Size intrinsicContentSize() const { return {-1, -1}; }
    // Called after the frame size changed.
    virtual void sizeChanged() {}
    // Called on each subview after this view's size or bounds origin changed (a view that
    // covers what its superview shows, rather than keeping to constraints, follows it here).
    virtual void superviewBoundsChanged() {}

    // --- animation ---
    // Block animation: every animatable property (frame, centre, bounds origin,
    // alpha, transform scale) changed inside `changes` moves from its shown value to the new
    // one over `duration`. `completion` runs once when all of them ended, with false when any
    // was interrupted; with nothing changed it runs at the end of the duration all the same.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = nullptr, double delay = 0,
                        AnimationCurve curve = AnimationCurve::EaseInOut);
    // Applies changes without animation, even inside an animation block.
    static void performWithoutAnimation(const std::function<void()>& changes);
    // A presentation-only animation of a layer property ("opacity", "transform.scale"): the
    // value runs from `from` to `to`, then the model value shows again. Replaces a running
    // animation of the same key.
    void addLayerAnimation(const std::string& key, double from, double to, double duration, AnimationCurve curve);
    const PropertyAnimation* animationForKey(const std::string& key) const;
    bool hasAnimations() const;
    void removeAllAnimations();

    // Presentation values: what is drawn right now.
    Rect presentationFrame() const;
    Point presentationBoundsOrigin() const;
    double presentationAlpha() const;
    double presentationScale() const;

    // --- drawing hooks for the renderer ---
    // Draws the view's own content (after its background, before its subviews).
    virtual void drawContent(ViewPainter& painter) { (void)painter; }
    // Draws over the subviews (scroll indicators), in the same coordinates as drawContent.
    virtual void drawOverlay(ViewPainter& painter) { (void)painter; }
    // Whether the content changes every frame (a spinner), so a host keeps redrawing.
    virtual bool isAnimatingContent() const { return false; }
    // The renderer keeps a picture of this subtree and shows it while nothing in it changed (a
    // heads-up display over a moving scene). A subtree with a view that cannot describe its
    // content (describeContent), or with an animation, is drawn as usual.
    bool cachesDrawing() const { return m_cachesDrawing; }
    void setCachesDrawing(bool caches) { m_cachesDrawing = caches; }
    // Appends to `key` what drawContent and drawOverlay show beyond the properties every view
    // has, so that a picture of the view can be reused while the key stays the same. False
    // when the view cannot say: the default for every class but View itself.
    virtual bool describeContent(std::string& key) const;
    // Whether drawContent paints every pixel of the frame opaquely (a scene on an opaque
    // background): what lies beneath need not be drawn.
    virtual bool drawsOpaqueContent() const { return false; }
    // Every text the view draws for a target of `scale` pixels per point (a label's text, a
    // button's title; see DrawnText.h), empty ones included; none for a view without text.
    virtual std::vector<DrawnText> drawnTexts(double scale) const;

    // The view controller whose root view this is (weak), set by the controller.
    ViewController* owningController() const { return m_controller; }
    void setOwningController(ViewController* controller) { m_controller = controller; }

    // Removes every subview (tests and reloads).
    void removeAllSubviews();

protected:
    // Animated property plumbing for subclasses (ProgressBar's progress).
    void setAnimatedValue(AnimatedProperty property, double oldValue, double newValue);
    double presentationValue(AnimatedProperty property, double modelValue) const;

private:
    void attachChild(const ViewPtr& view, size_t index);
    void solveConstraints();

    Rect m_frame;
    Point m_boundsOrigin;
    bool m_hidden = false;
    double m_alpha = 1;
    Color m_backgroundColor = Color::clear();
    bool m_clipsToBounds = false;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    Color m_borderColor = Color::black();
    double m_transformScale = 1;
    int64_t m_tag = 0;
    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    bool m_needsLayout = true;
    bool m_cachesDrawing = false;

    std::weak_ptr<View> m_superview;
    std::vector<ViewPtr> m_subviews;
    ViewController* m_controller = nullptr;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    std::vector<std::shared_ptr<LayoutConstraint>> m_constraints;
    std::array<std::unique_ptr<PropertyAnimation>, size_t(AnimatedProperty::Count)> m_animations;
};

// How a popup closes: it leaves the view tree first, then its callback runs, once.
template <typename Callback, typename... Args>
void removeThenCall(View& popup, Callback& callback, Args&&... args) {
    ViewPtr keep = popup.sharedFromThis();
    popup.removeFromSuperview();
    Callback once = std::move(callback);
    callback = nullptr;
    if (once) once(std::forward<Args>(args)...);
}

// Creates a view of type T; views are always owned through shared_ptr.
template <typename T, typename... Args>
std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace platform::ui
