/*
 * Runs the shared application's life cycle, its frame callbacks and its desktop services. Each
 * life-cycle method checks the current state first, so a repeated call does nothing; otherwise it
 * tells the delegate and posts a notification. Frame callbacks live in a map keyed by ever-growing
 * ids, and tokens erase their entry through a file-level pointer that shared() sets. openURL
 * checks the link and hands it either to a replacement opener or to a detached thread, which
 * spawns the desktop opener and posts the outcome to the main run loop. The pasteboard keeps a
 * local copy of its text beside the SDL clipboard.
 */
#include "platform/ui/Application.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Window.h"

extern char** environ;

namespace platform::ui {

namespace {

// A link the desktop may open: a scheme, then something; nothing an opener could take for
// one of its options.
bool plausibleURL(const std::string& url) {
    // Rejects empty or oversized links and any link not starting with a letter, so nothing
    // beginning with '-' reaches the opener as an option.
    if (url.empty() || url.size() > 8192 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    size_t colon = url.find(':');
    // The scheme needs something after its colon: "mailto:" alone fails, while "mailto:a" passes.
    if (colon == std::string::npos || colon + 1 >= url.size()) return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    // A control character anywhere in the link, such as a newline, rejects it.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// Starts the opener with the link as its one argument; 0 or the error number.
int spawnOpener(const std::string& opener, const std::string& url, pid_t* pid) {
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    // The opener's chatter goes nowhere: what matters of it is its exit status, logged below.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // These redirections apply to the child only; the parent's own streams are untouched.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp searches PATH for the opener and returns an error number instead of setting
    // errno; no shell ever sees the link.
    int rc = posix_spawnp(pid, opener.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return rc;
}

bool openWithDesktop(const std::string& url, Application::OpenURLCompletion done) {
    std::string opener = Settings::string("url_opener", "xdg-open");
    // The opener may not return until the browser it started closes (xdg-open without a
    // desktop environment runs it in the foreground), so it is started and waited for on a
    // thread of its own: the worker pool's few threads load pictures and must not be held by
    // it. The thread exists before the opener does, so every opener started is reaped.
    std::promise<int> started;
    std::future<int> spawned = started.get_future();
    try {
        // The lambda holds its own copies of url and opener so that it outlives this call. It
        // reports the spawn result through the promise before waiting, which is what unblocks
        // spawned.get() below.
        std::thread([url, opener, done = std::move(done), started = std::move(started)]() mutable {
            pid_t pid = 0;
            const int rc = spawnOpener(opener, url, &pid);
            started.set_value(rc);
            if (rc != 0) return;
            int status = 0;
            pid_t waited = 0;
            // Retries when a signal interrupts waitpid, so the child is still reaped.
            do {
                waited = waitpid(pid, &status, 0);
            } while (waited < 0 && errno == EINTR);
            if (waited != pid) {
                Log::error(format("ui: cannot tell whether %s opened %s: %s", opener.c_str(), url.c_str(),
                                  std::strerror(errno)));
                // This runs on the opener's thread, so done is posted to the main run loop instead
                // of being called here.
                if (done) RunLoop::main().post([done] { done(false); });
                return;
            }
            // Only a normal exit with status 0 counts as opened; a child ended by a signal is
            // logged with -1.
            const bool opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!opened)
                Log::error(format("ui: the desktop could not open %s (%s exited with %d)", url.c_str(), opener.c_str(),
                                  WIFEXITED(status) ? WEXITSTATUS(status) : -1));
            if (done) RunLoop::main().post([done, opened] { done(opened); });
        }).detach();
    } catch (const std::system_error& e) {
        Log::error(format("ui: cannot open %s: no thread to start %s on (%s)", url.c_str(), opener.c_str(), e.what()));
        return false;
    }
    // Blocks until the thread has tried to spawn, so the return value tells whether the opener
    // started, not whether it opened the link.
    if (const int rc = spawned.get(); rc != 0) {
        Log::error(
            format("ui: cannot open %s: %s could not be started (%s)", url.c_str(), opener.c_str(), std::strerror(rc)));
        return false;
    }
    return true;
}

std::string& pasteboardText() {
    static std::string text;
    return text;
}

bool& pasteboardFailsWrites() {
    static bool fail = false;
    return fail;
}

// Points at the shared Application's callback map once shared() has run; a token reset before then
// finds it null and only clears its id.
std::map<uint64_t, Application::FrameCallback>* g_callbacks = nullptr;

}  // namespace

FrameCallbackToken& FrameCallbackToken::operator=(FrameCallbackToken&& o) noexcept {
    if (this != &o) {
        // Drops this token's own callback before taking over the other's id, and the other token
        // is zeroed so that only one token ever removes that entry.
        reset();
        m_id = o.m_id;
        o.m_id = 0;
    }
    return *this;
}

void FrameCallbackToken::reset() {
    if (m_id && g_callbacks) g_callbacks->erase(m_id);
    m_id = 0;
}

Application& Application::shared() {
    static Application app;
    g_callbacks = &app.m_frameCallbacks;
    return app;
}

bool Application::launch() {
    bool ok = m_delegate ? m_delegate->didFinishLaunching() : true;
    NotificationCenter::defaultCenter().post(kApplicationDidFinishLaunchingNotification);
    becomeActive();
    return ok;
}

void Application::becomeActive() {
    if (m_state == ApplicationState::Active) return;
    m_state = ApplicationState::Active;
    if (m_delegate) m_delegate->didBecomeActive();
    NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
}

void Application::resignActive() {
    if (m_state != ApplicationState::Active) return;
    // Fingers on a window that lost focus never come up: end them now.
    if (auto* window = Window::keyWindow()) window->cancelAllTouches();
    m_state = ApplicationState::Inactive;
    if (m_delegate) m_delegate->willResignActive();
    NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification);
}

void Application::enterBackground() {
    if (m_state == ApplicationState::Background) return;
    // Going to the background passes through resignActive first, so an active app hears
    // willResignActive before didEnterBackground.
    resignActive();
    m_state = ApplicationState::Background;
    if (m_delegate) m_delegate->didEnterBackground();
    NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (m_state != ApplicationState::Background) return;
    // The foreground returns the app to Inactive, not Active; becomeActive must follow to reach
    // Active.
    m_state = ApplicationState::Inactive;
    if (m_delegate) m_delegate->willEnterForeground();
    NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
}

void Application::terminate() {
    if (m_delegate) m_delegate->willTerminate();
    NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification);
}

FrameCallbackToken Application::addFrameCallback(std::function<void()> callback) {
    // Ids start at 1 and only grow, so 0 stays free as a token's empty value.
    uint64_t id = m_nextCallback++;
    m_frameCallbacks[id] = FrameCallback{std::move(callback), false};
    return FrameCallbackToken(id);
}

FrameCallbackToken Application::addQuietFrameCallback(std::function<void()> callback) {
    uint64_t id = m_nextCallback++;
    m_frameCallbacks[id] = FrameCallback{std::move(callback), true};
    return FrameCallbackToken(id);
}

bool Application::hasDisplayFrameCallbacks() const {
    for (const auto& [id, callback] : m_frameCallbacks)
        if (!callback.quiet) return true;
    return false;
}

void Application::runFrameCallbacks() {
    ++m_frames;
    // A callback may remove itself or others; run the ones present at the start that remain.
    std::vector<uint64_t> ids;
    for (auto& [id, cb] : m_frameCallbacks) ids.push_back(id);
    for (uint64_t id : ids) {
        auto it = m_frameCallbacks.find(id);
        if (it == m_frameCallbacks.end()) continue;
        // The callback is copied before it runs, so erasing its own entry during the call does not
        // destroy the function that is running.
        auto callback = it->second.run;
        if (callback) callback();
    }
}

bool Application::openURL(const std::string& url, OpenURLCompletion done) {
    if (!plausibleURL(url)) {
        Log::error(format("ui: cannot open \"%s\": not a link", url.c_str()));
        // For a rejected link, done is called at once on the caller's thread.
        if (done) done(false);
        return false;
    }
    // The link is recorded before either path runs, so it is kept even when opening fails.
    m_lastURL = url;
    if (m_urlOpener) {
        const bool opened = m_urlOpener(url);
        if (done) done(opened);
        return opened;
    }
    if (openWithDesktop(url, done)) return true;
    // openWithDesktop only returns false before its thread could call done, so done is told false
    // here; on success only the thread tells it.
    if (done) done(false);
    return false;
}

void Application::setIconBadgeNumber(int64_t number) {
    // Negative numbers are stored as 0, and the callback fires on every set, even when the value
    // is unchanged.
    m_badge = number < 0 ? 0 : number;
    if (onBadgeChanged) onBadgeChanged(m_badge);
}

void Application::quit(int status) {
    m_quit = true;
    m_exitStatus = status;
    RunLoop::main().quit();
}

void Application::resetForTesting() {
    m_delegate.reset();
    m_state = ApplicationState::Inactive;
    m_frameCallbacks.clear();
    m_frames = 0;
    m_urlOpener = nullptr;
    m_lastURL.clear();
    m_badge = 0;
    onBadgeChanged = nullptr;
    m_quit = false;
    m_exitStatus = 0;
}

bool Pasteboard::setString(const std::string& text) {
    // The test flag fails every write. Without SDL video the text is kept only locally, and a
    // nonzero SDL result means the clipboard refused it.
    if (pasteboardFailsWrites() || (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) != 0)) {
        Log::error(format("ui: the clipboard refused the text: %s", pasteboardFailsWrites() ? "test" : SDL_GetError()));
        return false;
    }
    pasteboardText() = text;
    return true;
}

std::string Pasteboard::string() {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
        if (char* text = SDL_GetClipboardText()) {
            std::string copy = text;
            SDL_free(text);
            // An empty or absent SDL clipboard falls back to the locally kept text, so text stored
            // while no display was up can still be read.
            if (!copy.empty()) return copy;
        }
    }
    return pasteboardText();
}

void Pasteboard::resetForTesting() {
    pasteboardText().clear();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText("");
    pasteboardFailsWrites() = false;
}

void Pasteboard::setFailWritesForTesting(bool fail) {
    pasteboardFailsWrites() = fail;
}

Size Screen::bounds() {
    if (auto* window = Window::keyWindow()) return window->size();
    // With no key window the bounds default to 1136 by 640 points, and the scale to 1.
    return {1136, 640};
}

double Screen::scale() {
    if (auto* window = Window::keyWindow()) return window->scale();
    return 1.0;
}

Size Screen::landscapeSize() {
    Size b = bounds();
    // For example, a 640 by 1136 window gives 1136 by 640.
    return {std::max(b.width, b.height), std::min(b.width, b.height)};
}

}  // namespace platform::ui
