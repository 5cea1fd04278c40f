#include "platform/ui/GlProbe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/SdlHandles.h"

extern char** environ;

namespace platform::ui {

namespace {

constexpr const char* kProbeVariable = "COILTREK_GL_PROBE";
constexpr unsigned int kGlRenderer = 0x1F01;
// How long a copy that was sent the signal to end gets to leave before a thread waits for it.
constexpr std::chrono::milliseconds kEndGrace{100};

// A string of the current GL context.
std::string glString(unsigned int which) {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(which) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

std::string glRendererOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string(info.name).rfind("opengl", 0) != 0)
        return "";
    return glString(kGlRenderer);
}

namespace {

// A copy that a test asked to hang ("silent:<ms>" or "answered:<ms>"): it ignores SIGTERM and
// holds on for that long, with its answer unsaid or said.
void hangIfAsked(const char* how) {
    const bool silent = std::strncmp(how, "silent:", 7) == 0;
    const bool answered = std::strncmp(how, "answered:", 9) == 0;
    if (!silent && !answered) return;
    signal(SIGTERM, SIG_IGN);
    if (answered) {
        (void)!write(STDOUT_FILENO, "hung", 4);
        close(STDOUT_FILENO);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(std::strchr(how, ':') + 1, nullptr, 10)));
    _exit(0);
}

// The copy started by probeGlRenderer(): it prints the name and leaves before main() runs.
[[noreturn]] void answerProbe(const char* how) {
    hangIfAsked(how);
    std::string name;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        graphics::UniqueWindow window(SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL));
        // A context alone tells the name, without the shaders an SDL renderer compiles.
        if (SDL_GLContext context = window ? SDL_GL_CreateContext(window.get()) : nullptr) {
            name = glString(kGlRenderer);
            SDL_GL_DeleteContext(context);
        }
    }
    (void)!write(STDOUT_FILENO, name.data(), name.size());
    _exit(0);  // nothing of this process is needed anymore: no clean-up
}

const bool kProbeAnswered = [] {
    if (const char* how = std::getenv(kProbeVariable)) answerProbe(how);
    return false;
}();

using ProbeClock = std::chrono::steady_clock;

// Reads the copy's answer into `name` until the copy closes its end; false when `deadline`
// came first.
bool readAnswer(int fd, ProbeClock::time_point deadline, std::string& name) {
    char buffer[256];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ProbeClock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        const int polled = left > 0 ? poll(&ready, 1, static_cast<int>(left)) : 0;
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        name.append(buffer, size_t(n));
    }
}

// Whether the copy left with status 0, once it has left by `until`; nullopt while it still runs.
// The copy leaves as it closes its end, so this takes a moment at most, unless it hangs.
std::optional<bool> waitForExit(pid_t pid, ProbeClock::time_point until) {
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(20))) {
        int status = 0;
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (waited < 0 && errno != EINTR) return false;  // not ours to wait for anymore
        const auto now = ProbeClock::now();
        if (now >= until) return std::nullopt;
        std::this_thread::sleep_for(std::min<ProbeClock::duration>(pause, until - now));
    }
}

// A copy that outlived the signal that was to end it (a driver stuck in the kernel): a thread
// of its own waits for it, so that it leaves no zombie, and the game goes on.
void reapLater(pid_t pid) {
    try {
        std::thread([pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error& e) {
        Log::warning(format("ui: no thread to wait for the copy looking at the graphics driver (%s)", e.what()));
    }
}

std::string probeValue(const GlProbeOptions& options) {
    switch (options.copy) {
        case GlProbeOptions::Copy::HangsSilent:
            return "silent:" + std::to_string(options.copyHangMs);
        case GlProbeOptions::Copy::HangsAfterAnswering:
            return "answered:" + std::to_string(options.copyHangMs);
        case GlProbeOptions::Copy::Answers:
            break;
    }
    return "1";
}

}  // namespace

std::string probeGlRenderer(const GlProbeOptions& options) {
    (void)kProbeAnswered;
    const auto deadline = ProbeClock::now() + std::chrono::milliseconds(std::max(options.limitMs, 0));
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    FileDescriptor reading(fds[0]), writing(fds[1]);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, writing.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back(std::string(kProbeVariable) + "=" + probeValue(options));
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char arg0[] = "coiltrek-gl-probe";
    char* argv[] = {arg0, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    writing.reset();  // the copy's end only: its leaving ends the reading
    if (rc != 0) {
        Log::info(format("ui: cannot start a copy to look at the graphics driver: %s", std::strerror(rc)));
        return "";
    }
    // A driver that hangs must not hold the game's start: the copy has until the deadline to
    // answer and leave, and whatever it does then, the caller waits only a moment longer.
    std::string name;
    const std::optional<bool> leftCleanly =
        readAnswer(reading.get(), deadline, name) ? waitForExit(pid, deadline) : std::nullopt;
    if (!leftCleanly) {
        Log::info("ui: the copy looking at the graphics driver did not answer and leave in time");
        kill(pid, options.endSignal > 0 ? options.endSignal : SIGKILL);
        if (!waitForExit(pid, ProbeClock::now() + kEndGrace)) reapLater(pid);
        return "";
    }
    return *leftCleanly ? name : "";
}

}  // namespace platform::ui
