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
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Preferences.h"
#include "services/prefs/PrefKeys.h"
#include "tests/support/services/GameServerFixture.h"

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

// The player may not be able to read the checkout (one in root's home, say): a copy of the
// resources the program needs, in the test's folder `dir`, which the player can enter.
fs::path playerResources(const fs::path& dir) {
    const fs::path copy = dir / "player-resources";
    if (!fs::exists(copy)) {
        fs::create_directories(copy);
        for (const char* part : {"images", "layouts", "sounds"})
            fs::copy(testenv::sourceDir() / "resources" / part, copy / part, fs::copy_options::recursive);
    }
    return copy;
}

// One run of the game program on the test's folders, without a display, against the test's
// game server; what it writes goes to a file.
class GameProgram {
public:
    // With `asPlayer`, when the tests run as root, it runs as the user nobody, whom file
    // permissions stop as they stop a player.
    // An empty `baseUrl` leaves the server to the program (the launcher starts its own).
    // `program` is the game program unless given (the installed launcher, say); it runs in a
    // process group of its own, which ends with it.
    GameProgram(const fs::path& home, const std::string& baseUrl, fs::path output,
                const std::vector<std::string>& arguments = {}, bool asPlayer = false,
                const std::string& program = COILTREK_GAME_PROGRAM)
        : m_output(std::move(output)) {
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
              std::string("SDL_AUDIODRIVER=dummy"), "COILTREK_SCREENSHOT_DIR=" + (home / "shots").string(),
              std::string("ASAN_OPTIONS=detect_leaks=0")})
            env.push_back(entry);
        if (!baseUrl.empty()) env.push_back("COILTREK_BASE_URL=" + baseUrl);
        const bool dropToPlayer = asPlayer && ::geteuid() == 0;
        if (dropToPlayer) env.push_back("COILTREK_RESOURCES_DIR=" + playerResources(m_output.parent_path()).string());
        std::vector<char*> envp;
        for (auto& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> args;
        if (dropToPlayer) args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        args.push_back(program);
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (::posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~GameProgram() {
        if (m_pid <= 0) return;
        ::kill(-m_pid, SIGKILL);  // with what it started (a launcher's server and game)
        if (!m_status) ::waitpid(m_pid, nullptr, 0);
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
    void SetUp() override {
        nettest::GameServerTest::SetUp();
        m_home = testenv::tempDir() / "home";
    }
    const fs::path& home() const { return m_home; }
    fs::path lockFile() const { return home() / "config" / "coiltrek" / "coiltrek.lock"; }
    fs::path preferencesFile() const { return home() / "config" / "coiltrek" / "preferences.json"; }
    std::unique_ptr<GameProgram> launch(const std::string& name, const std::vector<std::string>& arguments = {},
                                        bool asPlayer = false) {
        return std::make_unique<GameProgram>(home(), server->baseUrl(), testenv::tempDir() / (name + ".log"), arguments,
                                             asPlayer);
    }
    // The account the stored preferences name ("" when none).
    std::string storedUserId() const {
        // A file above the store's limit is no store of the game's (tests make huge ones).
        std::error_code ec;
        if (fs::file_size(preferencesFile(), ec) > platform::Preferences::kMaxFileBytes) return "";
        auto prefs = platform::jsonutil::parse(fileText(preferencesFile()));
        return prefs ? platform::jsonutil::stringAt(*prefs, SNAKE_USER_ID_KEY).value_or("") : "";
    }
    // The copy shows its alert and nothing else (the top screen is a bare one under an alert),
    // and ends with status 1 when the desktop asks it to close.
    void showsAlertAndEndsOnClose(GameProgram& copy) {
        ASSERT_TRUE(waitUntil([&] { return catchesSignal(copy.pid(), SIGUSR1) || !copy.running(); }, 60))
            << copy.output();
        ASSERT_TRUE(waitUntil(
            [&] {
                copy.signal(SIGUSR1);
                return copy.output().find(" +ConfirmView") != std::string::npos || !copy.running();
            },
            20))
            << copy.output();
        EXPECT_TRUE(copy.running());
        copy.signal(SIGTERM);
        EXPECT_EQ(copy.exitStatus(20), 1) << copy.output();
        EXPECT_EQ(copy.output().find("HTTP"), std::string::npos) << "it sent nothing";
    }

    fs::path m_home;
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

constexpr uid_t kPlayer = 65534;  // nobody, when the tests run as root

// Gives `path` to the user the program runs as with `asPlayer`.
void giveToPlayer(const fs::path& path) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(path.c_str(), kPlayer, kPlayer), 0) << path;
    }
}

// The lock is taken whatever stands in its place, by a player whom permissions stop: the first
// copy keeps its account and the second says that the game is running.
TEST_F(SecondCopy, TheLockHoldsWhenItsFileIsReadOnlyALinkOrAFolder) {
    fs::permissions(testenv::tempDir(), fs::perms::owner_all | fs::perms::others_exec);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a read-only file",
         [](const fs::path& lock) {
             std::ofstream(lock) << "";
             giveToPlayer(lock);
             fs::permissions(lock, fs::perms::owner_read);
         }},
        {"a link", [](const fs::path& lock) { fs::create_symlink(lock.parent_path() / "elsewhere", lock); }},
        {"an empty folder",
         [](const fs::path& lock) {
             fs::create_directory(lock);
             giveToPlayer(lock);
         }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_home = testenv::tempDir() / ("home" + std::to_string(index++));
        for (const auto& dir : {home(), home() / "config", home() / "config" / "coiltrek"}) {
            fs::create_directories(dir);
            giveToPlayer(dir);
        }
        c.make(lockFile());

        auto first = launch(std::string("first-") + c.name, {}, true);
        ASSERT_TRUE(waitUntil([&] { return holdsLock(first->pid(), lockFile()) || !first->running(); }, 60))
            << first->output();
        ASSERT_TRUE(first->running()) << first->output();
        ASSERT_TRUE(waitUntil([&] { return !storedUserId().empty(); }, 60)) << first->output();
        const std::string account = storedUserId();

        // The second copy's alert and its way out are the first test's; here it is enough that
        // it says so.
        auto second = launch(std::string("second-") + c.name, {}, true);
        ASSERT_TRUE(waitUntil([&] { return second->output().find("游戏已在运行") != std::string::npos; }, 60))
            << second->output();
        EXPECT_TRUE(first->running());
        EXPECT_TRUE(holdsLock(first->pid(), lockFile()));
        EXPECT_EQ(storedUserId(), account);
    }
}

// Where the lock cannot be taken and the game could store files, it does not start: it says why
// and touches nothing. Only where nothing can be stored does it run without the lock.
TEST_F(SecondCopy, WithoutTheLockTheGameStartsOnlyWhereItCouldStoreNothing) {
    fs::permissions(testenv::tempDir(), fs::perms::owner_all | fs::perms::others_exec);
    struct Case {
        const char* name;
        std::function<void()> make;
        bool runs;
    } cases[] = {
        {"a lock file the player may not open",
         [&] {
             std::ofstream(lockFile()) << "";
             // Another user's (root's) file when the player is nobody; the player's own
             // unreadable one otherwise.
             fs::permissions(lockFile(), ::geteuid() == 0 ? fs::perms::owner_read : fs::perms::none);
         },
         false},
        {"a folder with the player's things in it",
         [&] {
             fs::create_directory(lockFile());
             std::ofstream(lockFile() / "notes.txt") << "mine";
             giveToPlayer(lockFile());
             giveToPlayer(lockFile() / "notes.txt");
         },
         false},
        {"folders the player may not write in",
         [&] {
             for (const char* dir : {"config", "data", "cache"}) {
                 fs::permissions(home() / dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                                   fs::perms::others_exec);
                 if (::geteuid() == 0) {
                     ASSERT_EQ(::chown((home() / dir).c_str(), 0, 0), 0);
                 }
             }
             fs::remove_all(home() / "config" / "coiltrek");
         },
         true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_home = testenv::tempDir() / ("home" + std::to_string(index++));
        for (const auto& dir :
             {home(), home() / "config", home() / "config" / "coiltrek", home() / "data", home() / "cache"}) {
            fs::create_directories(dir);
            giveToPlayer(dir);
        }
        c.make();

        auto copy = launch(std::string("copy-") + c.name, {}, true);
        if (c.runs) {
            ASSERT_TRUE(waitUntil([&] { return catchesSignal(copy->pid(), SIGUSR1) || !copy->running(); }, 60))
                << copy->output();
            EXPECT_TRUE(copy->running()) << copy->output();
            EXPECT_NE(copy->output().find("runs without the lock"), std::string::npos) << copy->output();
            copy->signal(SIGTERM);
            EXPECT_EQ(copy->exitStatus(60), 0) << copy->output();
            continue;
        }
        ASSERT_TRUE(waitUntil(
            [&] { return copy->output().find("无法锁定游戏数据") != std::string::npos || !copy->running(); }, 60))
            << copy->output();
        EXPECT_NE(copy->output().find(lockFile().string()), std::string::npos) << "names the file";
        showsAlertAndEndsOnClose(*copy);
        EXPECT_FALSE(fs::exists(preferencesFile()));
        EXPECT_FALSE(fs::exists(home() / "data" / "coiltrek" / "keychain.json"));
    }
}

// A sparse file of `bytes` bytes: no room on the disk, only its size.
void makeSparse(const fs::path& path, uint64_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "";
    fs::resize_file(path, bytes);
}

// Stored files of 64 GiB: the version is printed, and the game starts, makes its account and
// keeps each huge file aside unread, never copied.
TEST_F(SecondCopy, StoredFilesOfAnySizeNeitherEndNorHoldTheProgram) {
    constexpr uint64_t kHuge = 64ull << 30;
    const fs::path settings = home() / "config" / "coiltrek" / "settings.json";
    makeSparse(settings, kHuge);
    auto version = launch("version", {"--version"});
    EXPECT_EQ(version->exitStatus(60), 0) << version->output();
    EXPECT_NE(version->output().find("coiltrek 1.0.0"), std::string::npos) << version->output();
    EXPECT_NE(version->output().find("settings.json is larger than"), std::string::npos) << version->output();
    EXPECT_EQ(fs::file_size(settings), kHuge);
    fs::remove(settings);

    const fs::path keychain = home() / "data" / "coiltrek" / "keychain.json";
    const fs::path pushId = home() / "cache" / "coiltrek.pushid.data";
    for (const auto& file : {preferencesFile(), keychain, pushId}) makeSparse(file, kHuge);
    auto game = launch("game");
    ASSERT_TRUE(waitUntil([&] { return !storedUserId().empty() || !game->running(); }, 60)) << game->output();
    EXPECT_TRUE(game->running()) << game->output();
    for (const auto& file : {preferencesFile(), keychain}) {
        std::vector<fs::path> aside, copies;
        for (const auto& e : fs::directory_iterator(file.parent_path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind(file.filename().string() + ".too-large-", 0) == 0) aside.push_back(e.path());
            if (name.rfind(file.filename().string() + ".corrupt-", 0) == 0) copies.push_back(e.path());
        }
        EXPECT_TRUE(copies.empty()) << file;
        ASSERT_EQ(aside.size(), 1u) << file;
        EXPECT_EQ(fs::file_size(aside[0]), kHuge);
    }
    EXPECT_TRUE(waitUntil([&] { return fs::file_size(keychain) < 1024; }, 60));
    // The push id is registered again and replaces the file.
    EXPECT_TRUE(waitUntil([&] { return fs::file_size(pushId) < 1024; }, 60)) << game->output();
    game->signal(SIGTERM);
    EXPECT_EQ(game->exitStatus(60), 0) << game->output();
}

// The installed launcher started while the game runs: the local server's data is held, so it
// starts the game without a server, and the game shows its alert and ends with status 1.
TEST_F(SecondCopy, TheInstalledLauncherStartedAgainShowsTheGamesAlert) {
    const fs::path prefix = testenv::tempDir() / "usr";
    const std::string install = std::string("'") + COILTREK_CMAKE_COMMAND + "' --install '" +
                                testenv::binaryDir().string() + "' --prefix '" + prefix.string() + "' > '" +
                                (testenv::tempDir() / "install.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << fileText(testenv::tempDir() / "install.log");
    const std::string launcher = (prefix / "bin" / "coiltrek-play").string();
    auto play = [&](const std::string& name) {
        return std::make_unique<GameProgram>(home(), "", testenv::tempDir() / (name + ".log"),
                                             std::vector<std::string>{}, false, launcher);
    };

    // The first start plays on the launcher's own server, which makes the account.
    auto first = play("first");
    ASSERT_GT(first->pid(), 0);
    ASSERT_TRUE(waitUntil([&] { return !storedUserId().empty() || !first->running(); }, 90)) << first->output();
    ASSERT_TRUE(first->running()) << first->output();
    const std::string account = storedUserId();

    auto second = play("second");
    waitUntil([&] { return second->output().find("游戏已在运行") != std::string::npos || !second->running(); }, 60);
    ASSERT_NE(second->output().find("游戏已在运行"), std::string::npos) << second->output();
    showsAlertAndEndsOnClose(*second);
    EXPECT_TRUE(first->running()) << first->output();
    EXPECT_EQ(storedUserId(), account);
}

}  // namespace second_copy_test
