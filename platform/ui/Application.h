#pragma once
// The application object: its life cycle, the window it shows, the per-frame hook, and the
// small services a phone app takes from its system (pasteboard, opening links, the icon
// badge, quitting). Life-cycle changes are posted as notifications and told to the delegate.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Geometry.h"

namespace platform::ui {

class Window;

inline constexpr const char* kApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "ApplicationWillTerminateNotification";

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching() { return true; }
    virtual void didBecomeActive() {}
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void willTerminate() {}
    // A link the app was asked to open (a custom scheme handed over by the desktop).
    virtual bool openURL(const std::string& url) {
        (void)url;
        return false;
    }
};

// Removes its frame callback when destroyed.
class FrameCallbackToken {
public:
    FrameCallbackToken() = default;
    explicit FrameCallbackToken(uint64_t id) : m_id(id) {}
    FrameCallbackToken(FrameCallbackToken&& o) noexcept : m_id(o.m_id) { o.m_id = 0; }
    FrameCallbackToken& operator=(FrameCallbackToken&& o) noexcept;
    FrameCallbackToken(const FrameCallbackToken&) = delete;
    FrameCallbackToken& operator=(const FrameCallbackToken&) = delete;
    ~FrameCallbackToken() { reset(); }
    void reset();

private:
    uint64_t m_id = 0;
};

enum class ApplicationState { Inactive, Active, Background };

class Application {
public:
    static Application& shared();

    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate; }

    // --- life cycle, driven by the host (and by tests) ---
    bool launch();           // did-finish-launching, then did-become-active
    void becomeActive();     // window focus gained
    void resignActive();     // window focus lost
    void enterBackground();  // window hidden or minimised
    void enterForeground();  // window shown again (then becomeActive follows)
    void terminate();
    ApplicationState state() const { return m_state; }

    // --- per-frame hook: runs 60 times a second while the app runs ---
    struct FrameCallback {
        std::function<void()> run;
        bool quiet = false;
    };
    [[nodiscard]] FrameCallbackToken addFrameCallback(std::function<void()> callback);
    // Runs at every tick too, but changes nothing on screen by itself (a watcher): a still
    // screen is not drawn again for it.
    [[nodiscard]] FrameCallbackToken addQuietFrameCallback(std::function<void()> callback);
    // Runs every frame callback once (the host calls it at each 60 Hz tick).
    void runFrameCallbacks();
    uint64_t frameCount() const { return m_frames; }
    // Whether a callback that may change the screen runs (the host then draws every frame).
    bool hasDisplayFrameCallbacks() const;

    // --- system services ---
    // Opens a link through the desktop (the url_opener setting, xdg-open by default, run
    // without a shell). False, and a log line, when the link is empty, has no scheme, or the
    // opener cannot be started. The opener's own answer comes later: `done`, when given, is told
    // on the main thread whether the link was opened, at once when that is known at once, else
    // when the opener has finished (a refusal is its exit status other than 0).
    using OpenURLCompletion = std::function<void(bool opened)>;
    bool openURL(const std::string& url, OpenURLCompletion done = nullptr);
    // Replaces how links are opened (tests record them); its answer is the final one.
    void setURLOpener(std::function<bool(const std::string&)> opener) { m_urlOpener = std::move(opener); }
    const std::string& lastOpenedURL() const { return m_lastURL; }

    // The number on the app's icon; shown in the window title on the desktop.
    int64_t iconBadgeNumber() const { return m_badge; }
    void setIconBadgeNumber(int64_t number);
    std::function<void(int64_t)> onBadgeChanged;

    // Asks the host to end the run loop; `status` becomes the exit status.
    void quit(int status = 0);
    bool quitRequested() const { return m_quit; }
    int exitStatus() const { return m_exitStatus; }

    void resetForTesting();

private:
    Application() = default;
    std::shared_ptr<ApplicationDelegate> m_delegate;
    ApplicationState m_state = ApplicationState::Inactive;
    std::map<uint64_t, FrameCallback> m_frameCallbacks;
    uint64_t m_nextCallback = 1;
    uint64_t m_frames = 0;
    std::function<bool(const std::string&)> m_urlOpener;
    std::string m_lastURL;
    int64_t m_badge = 0;
    bool m_quit = false;
    int m_exitStatus = 0;
    friend class FrameCallbackToken;
};

// The general pasteboard: text shared with the desktop's clipboard when a display is up.
class Pasteboard {
public:
    // False, with a log line, when the desktop's clipboard refused the text: it was not copied.
    static bool setString(const std::string& text);
    static std::string string();
    static void resetForTesting();
    // Makes every write fail, as a clipboard that refuses (tests).
    static void setFailWritesForTesting(bool fail);
};

// The screen: its size in points (the window's) and the pixels per point.
class Screen {
public:
    static Size bounds();
    static double scale();
    // Width the larger and height the smaller side: the landscape screen.
    static Size landscapeSize();
};

}  // namespace platform::ui
