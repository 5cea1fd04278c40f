#pragma once
// A screen: owns a view loaded lazily from the layout file named after it, gets appearance
// hooks, and presents other screens modally (cross-dissolve). A presenting screen holds the
// one it presents; dismissing a screen closes everything it presents.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/LayoutOwner.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace platform::ui {

class Window;

enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

class ViewController : public Responder, public LayoutOwner {
public:
    // `layoutName` names the layout file (resources/layouts/<name>.json); empty for a
    // screen that builds its view in code (loadView()).
    explicit ViewController(std::string layoutName = {});
    ~ViewController() override;

    const std::string& layoutName() const { return m_layoutName; }

    // Loads the view on first use, then runs viewDidLoad().
    ViewPtr view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // Makes the view: the layout if one is named (an empty view when it cannot be read).
    virtual void loadView();
    void setView(const ViewPtr& view);

    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }

    // A desktop key or button (Press) went down or up while this is the top screen. True when
    // the screen acted on it; by default nothing happens.
    virtual bool pressBegan(Press press) {
        (void)press;
        return false;
    }
    virtual void pressEnded(Press press) { (void)press; }

    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_transitionStyle = style; }

    // Presents `controller` over this screen. Refused, with a log line, while this screen
    // already presents one or a transition is running.
    bool presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Closes what this screen presents (with everything above it); a screen that presents
    // nothing asks its presenter to close it.
    void dismissViewController(bool animated, std::function<void()> completion = nullptr);
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    bool isBeingPresentedOrDismissed() const { return m_inTransition; }

    Responder* nextResponder() const override;
    std::shared_ptr<ViewController> sharedController() {
        return std::static_pointer_cast<ViewController>(shared_from_this());
    }

    // Cross-dissolve length in seconds.
    static constexpr double kTransitionDuration = 0.35;

private:
    friend class Window;
    void appear(bool animated);
    Window* hostWindow() const;

    std::string m_layoutName;
    ViewPtr m_view;
    std::weak_ptr<ViewController> m_presenting;
    std::shared_ptr<ViewController> m_presented;
    ModalTransitionStyle m_transitionStyle = ModalTransitionStyle::CoverVertical;
    bool m_inTransition = false;
    bool m_dismissing = false;
    Window* m_window = nullptr;  // set for the root screen
};

}  // namespace platform::ui
