#include "platform/ui/GlProbe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/SdlHandles.h"

extern char** environ;

namespace platform::ui {

namespace {

constexpr const char* kProbeVariable = "COILTREK_GL_PROBE";
constexpr unsigned int kGlRenderer = 0x1F01;
constexpr std::chrono::seconds kProbeTimeout{5};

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

// The copy started by probeGlRenderer(): it prints the name and leaves before main() runs.
[[noreturn]] void answerProbe() {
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
    if (std::getenv(kProbeVariable)) answerProbe();
    return false;
}();

}  // namespace

std::string probeGlRenderer() {
    (void)kProbeAnswered;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    FileDescriptor reading(fds[0]), writing(fds[1]);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, writing.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back(std::string(kProbeVariable) + "=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char arg0[] = "coiltrek-gl-probe";
    char* argv[] = {arg0, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    writing.reset();  // the copy's end only: its leaving ends the reading
    std::string name;
    if (rc == 0) {
        // A driver that hangs must not hold the game's start: the copy gets a few seconds.
        const auto deadline = std::chrono::steady_clock::now() + kProbeTimeout;
        char buffer[256];
        bool answered = false;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{reading.get(), POLLIN, 0};
            const int polled = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) break;
            const ssize_t n = read(reading.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                answered = n == 0;
                break;
            }
            name.append(buffer, size_t(n));
        }
        if (!answered) {
            Log::info("ui: the copy looking at the graphics driver did not answer in time");
            kill(pid, SIGKILL);
            name.clear();
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) name.clear();
    } else {
        Log::info(format("ui: cannot start a copy to look at the graphics driver: %s", std::strerror(rc)));
    }
    return name;
}

}  // namespace platform::ui
