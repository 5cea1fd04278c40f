#pragma once
// The app's one window: the root of the view tree, the owner of the screen chain, and the
// place where input arrives. Touches are bound at touch-down to the view they hit and stay
// with it until they end; several touches run at once. Everything here is headless: the SDL
// host feeds it events, and tests call the same entry points directly.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class ScrollView;
class ViewController;

// What the window asks of the host for text entry (the SDL host starts its input method).
class TextInputHost {
public:
    virtual ~TextInputHost() = default;
    // `area` is the edited field in window points.
    virtual void startTextInput(Rect area) = 0;
    virtual void stopTextInput() = 0;
};

enum class Key { Return, Backspace, Escape, Tab, Left, Right, Delete };

// A popup that answers the keys of a dialog while it lies on top of the top screen: Escape as
// its cancel (or only) button does, Return (or the keypad's Enter) as its default button does.
class KeyAnswering {
public:
    // True when the popup took the key.
    virtual bool answerKey(Key key) = 0;

protected:
    ~KeyAnswering() = default;
};

// Posted after a view left a screen's root view or the window itself, within a window: a
// popup closed, or a screen's view went. Whoever waits for what lies over a screen to go
// waits for this rather than looking again and again.
inline constexpr const char* kScreenSubviewRemovedNotification = "ScreenSubviewRemovedNotification";

class Window : public View {
public:
    explicit Window(Size size = {1136, 640}, double scale = 1.0);
    ~Window() override;
    const char* className() const override { return "Window"; }

    // The window that receives input and hosts popups; the last one made key.
    static Window* keyWindow();
    void makeKeyAndVisible();

    void setRootViewController(const std::shared_ptr<ViewController>& controller);
    std::shared_ptr<ViewController> rootViewController() const { return m_root; }
    // The top-most presented screen (the root when nothing is presented).
    std::shared_ptr<ViewController> topViewController() const;

    // Size in points; the screens' views follow it. Pixels per point for sharp drawing.
    Size size() const { return frame().size; }
    void resize(Size size);
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale > 0 ? scale : 1; }

    // --- touches (window points) ---
    void touchDown(int64_t id, Point location);
    void touchMove(int64_t id, Point location);
    void touchUp(int64_t id, Point location);
    // The window lost focus or the system took the touches: every touch ends as cancelled.
    void cancelAllTouches();
    size_t activeTouchCount() const { return m_touches.size(); }
    // The view a live touch is bound to (tests).
    std::shared_ptr<View> viewForTouch(int64_t id) const;
    // A wheel or touchpad scroll over `location`, in notches (positive: down and right; a
    // touchpad's smooth scroll gives fractions): the innermost scroll view there that can move
    // that way takes it.
    void scrollWheel(Point location, double notchesX, double notchesY);

    // While ignoring (a screen transition runs), new touches reach no view: each is held back,
    // following its moves, and one still down when the last transition ends begins then, where
    // it is by then. One that ends before that is dropped.
    void beginIgnoringInteraction() { ++m_ignoring; }
    void endIgnoringInteraction();
    bool isIgnoringInteraction() const { return m_ignoring > 0; }

    // --- keyboard and text entry, sent to the focused text input ---
    void textInput(const std::string& utf8);
    void textEditing(const std::string& composition);
    // Return goes to the popup on top first when it answers keys (KeyAnswering).
    void keyPressed(Key key);
    // --- desktop keys and buttons held down (space, the right mouse button, Escape) ---
    // Escape goes to the popup on top first when it answers keys (KeyAnswering). Otherwise a
    // press is sent to the top screen unless a text field has focus (a typed space is text
    // there). An end is sent only for a press whose beginning was.
    void pressBegan(Press press);
    void pressEnded(Press press);
    // The window lost focus: every held press ends.
    void cancelAllPresses();
    bool isPressHeld(Press press) const;
    void setTextInputHost(TextInputHost* host) { m_textHost = host; }
    TextInputHost* textInputHost() const { return m_textHost; }

    // Lays out the whole tree (before drawing, and in tests after changes).
    void layoutTree() { layoutIfNeeded(); }

    // The view of the keyboard stand-in (on top of everything while the keyboard shows).
    View* keyboardView() const { return m_keyboardView.get(); }

    // The keyboard stand-in's panel slides in and out with the keyboard.
    void showKeyboardPanel(const struct KeyboardInfo& info);
    void hideKeyboardPanel(const struct KeyboardInfo& info);
    // Shows the input method's unfinished text on the keyboard panel.
    void setCompositionText(const std::string& text);

    // Screens' views are placed here by their controllers.
    void attachControllerView(const std::shared_ptr<ViewController>& controller);

private:
    struct Tracked {
        TouchPtr touch;
        std::vector<std::shared_ptr<class GestureRecognizer>> recognizers;
        std::vector<std::weak_ptr<ScrollView>> scrollers;
        std::weak_ptr<ScrollView> dragging;
    };
    void deliver(const TouchPtr& touch, TouchPhase phase);
    // Hands `key` to the popup that lies on top of the top screen (however deep in other
    // popups it was laid) when that popup answers keys; true when it took the key.
    bool popupOnTopAnswered(Key key);
    void endTouch(int64_t id, Point location, bool cancelled);
    void sizeChanged() override;

    std::shared_ptr<ViewController> m_root;
    double m_scale;
    std::map<int64_t, Tracked> m_touches;
    std::map<int64_t, Point> m_heldBack;                       // down while ignoring, and where each is now
    std::map<Press, std::weak_ptr<ViewController>> m_presses;  // held, and the screen that got each
    int m_ignoring = 0;
    TextInputHost* m_textHost = nullptr;
    std::shared_ptr<View> m_keyboardView;
    friend class Keyboard;
};

}  // namespace platform::ui
