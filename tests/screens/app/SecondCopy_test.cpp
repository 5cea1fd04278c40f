// Two copies of the game program on the same folders: the second says that the game is
// already running and ends when the player closes its alert, and the first keeps its account.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "services/prefs/PrefKeys.h"
#include "tests/services/net/GameServerFixture.h"

extern char** environ;

namespace second_copy_test {

namespace fs = std::filesystem;

bool waitUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of the game program on the test's folders, without a display, against the test's
// game server; what it writes goes to a file.
class GameProgram {
public:
    GameProgram(const fs::path& home, const std::string& baseUrl, fs::path output) : m_output(std::move(output)) {
        std::vector<std::string> env;
        const char* replaced[] = {
            "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",   "XDG_CACHE_HOME=",    "DISPLAY=",      "WAYLAND_DISPLAY=",
            "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "COILTREK_BASE_URL=", "ASAN_OPTIONS=", "COILTREK_SCREENSHOT_DIR="};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool keep = true;
            for (const char* prefix : replaced) keep = keep && entry.rfind(prefix, 0) != 0;
            if (keep) env.push_back(entry);
        }
        // With a screenshot folder the program says on SIGUSR1 what it shows.
        for (const std::string& entry :
             {"XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DATA_HOME=" + (home / "data").string(),
              "XDG_CACHE_HOME=" + (home / "cache").string(), std::string("SDL_VIDEODRIVER=offscreen"),
              std::string("SDL_AUDIODRIVER=dummy"), "COILTREK_BASE_URL=" + baseUrl,
              "COILTREK_SCREENSHOT_DIR=" + (home / "shots").string(), std::string("ASAN_OPTIONS=detect_leaks=0")})
            env.push_back(entry);
        std::vector<char*> envp;
        for (auto& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = COILTREK_GAME_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~GameProgram() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }
    bool running() { return m_pid > 0 && !ended(); }
    // The exit status, once the program has ended by itself within `seconds`.
    std::optional<int> exitStatus(double seconds) {
        waitUntil([&] { return ended(); }, seconds);
        if (!m_status || !WIFEXITED(*m_status)) return std::nullopt;
        return WEXITSTATUS(*m_status);
    }
    void signal(int number) { ::kill(m_pid, number); }
    std::string output() const { return fileText(m_output); }

private:
    bool ended() {
        int status = 0;
        if (!m_status && ::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
        return m_status.has_value();
    }
    fs::path m_output;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// True when process `pid` holds a lock (flock) on `file`, as the kernel lists them.
bool holdsLock(pid_t pid, const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, owner, device;
        fields >> id >> kind >> mode >> access >> owner >> device;
        const size_t colon = device.rfind(':');
        if (kind == "FLOCK" && owner == std::to_string(pid) && colon != std::string::npos &&
            device.substr(colon + 1) == std::to_string(st.st_ino))
            return true;
    }
    return false;
}

// True when process `pid` has a handler for signal `number` (before that, SIGUSR1 would end it).
bool catchesSignal(pid_t pid, int number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1;
    return false;
}

class SecondCopy : public nettest::GameServerTest {
protected:
    fs::path home() const { return testenv::tempDir() / "home"; }
    fs::path lockFile() const { return home() / "config" / "coiltrek" / "coiltrek.lock"; }
    std::unique_ptr<GameProgram> launch(const std::string& name) {
        return std::make_unique<GameProgram>(home(), server->baseUrl(), testenv::tempDir() / (name + ".log"));
    }
    // The account the stored preferences name ("" when none).
    std::string storedUserId() const {
        auto prefs = platform::jsonutil::parse(fileText(home() / "config" / "coiltrek" / "preferences.json"));
        return prefs ? platform::jsonutil::stringAt(*prefs, SNAKE_USER_ID_KEY).value_or("") : "";
    }
};

TEST_F(SecondCopy, SaysTheGameIsRunningAndEndsLeavingTheFirstAndItsAccountAlone) {
    auto first = launch("first");
    ASSERT_GT(first->pid(), 0);
    ASSERT_TRUE(waitUntil([&] { return holdsLock(first->pid(), lockFile()) || !first->running(); }, 60))
        << first->output();
    ASSERT_TRUE(first->running()) << first->output();
    // The first launch makes a visitor account and stores it.
    ASSERT_TRUE(waitUntil([&] { return !storedUserId().empty(); }, 60)) << first->output();
    const std::string account = storedUserId();

    // The second copy shows the game's alert and nothing else, and ends when it is closed.
    auto second = launch("second");
    ASSERT_TRUE(waitUntil([&] { return second->output().find("游戏已在运行") != std::string::npos; }, 20))
        << second->output();
    ASSERT_TRUE(waitUntil([&] { return catchesSignal(second->pid(), SIGUSR1) || !second->running(); }, 20));
    ASSERT_TRUE(waitUntil(
        [&] {
            second->signal(SIGUSR1);
            return second->output().find(" +ConfirmView") != std::string::npos || !second->running();
        },
        20))
        << second->output();
    EXPECT_TRUE(second->running());
    second->signal(SIGTERM);
    EXPECT_EQ(second->exitStatus(20), 1) << second->output();
    EXPECT_EQ(second->output().find("HTTP"), std::string::npos) << "the second copy sent nothing";
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(holdsLock(first->pid(), lockFile()));
    EXPECT_EQ(storedUserId(), account);

    // A copy that crashed leaves no lock behind: the next one starts and keeps the account.
    first->signal(SIGKILL);
    first->exitStatus(10);
    auto third = launch("third");
    ASSERT_TRUE(waitUntil([&] { return holdsLock(third->pid(), lockFile()) || !third->running(); }, 60))
        << third->output();
    EXPECT_TRUE(third->running()) << third->output();
    // Once its window is up it ends on SIGTERM as the desktop asks it to (before, SIGTERM kills it).
    ASSERT_TRUE(waitUntil([&] { return catchesSignal(third->pid(), SIGUSR1) || !third->running(); }, 60));
    third->signal(SIGTERM);
    EXPECT_EQ(third->exitStatus(60), 0) << third->output();
    EXPECT_EQ(storedUserId(), account);
}

}  // namespace second_copy_test
