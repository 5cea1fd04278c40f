#include "platform/foundation/Preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(Preferences, ValuesOfEveryKindSurviveAReload) {
    auto& prefs = Preferences::standard();
    prefs.set("s", "text");
    prefs.set("i", 42);
    prefs.set("d", 0.25);
    prefs.set("b", false);
    prefs.set("gone", 1);
    prefs.remove("gone");
    ASSERT_TRUE(prefs.synchronize());
    prefs.reloadForTesting();
    EXPECT_EQ(prefs.get("s"), nlohmann::json("text"));
    EXPECT_EQ(prefs.get("i"), nlohmann::json(42));
    EXPECT_EQ(prefs.get("d"), nlohmann::json(0.25));
    EXPECT_EQ(prefs.get("b"), nlohmann::json(false));
    EXPECT_FALSE(prefs.get("gone").has_value());

    struct stat st {};
    ASSERT_EQ(::stat(prefs.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Preferences, ASynchronizedWriteSurvivesKillNine) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Preferences::standard().set("k", "written before the kill");
        Preferences::standard().synchronize();
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Preferences::standard().reloadForTesting();
    EXPECT_EQ(Preferences::standard().get("k"), nlohmann::json("written before the kill"));
}

TEST(Preferences, ACorruptFileIsSetAsideAndTheStoreStartsEmpty) {
    // A file nested too deeply would parse and then crash every launch when it is copied.
    const std::string cases[] = {"{\"half\": ",
                                 "{\"half\":" + std::string(100000, '[') + std::string(100000, ']') + "}"};
    for (const auto& text : cases) {
        auto& prefs = Preferences::standard();
        Directories::ensure(Directories::config());
        for (auto& e : fs::directory_iterator(Directories::config())) fs::remove(e.path());
        { std::ofstream(prefs.path()) << text; }
        std::vector<std::string> errors;
        Log::setSink([&](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(line);
        });
        prefs.reloadForTesting();
        EXPECT_FALSE(prefs.get("half").has_value());
        Log::setSink({});
        EXPECT_EQ(errors.size(), 1u);
        bool keptCopy = false;
        for (auto& e : fs::directory_iterator(Directories::config()))
            if (e.path().filename().string().find("preferences.json.corrupt-") == 0) keptCopy = true;
        EXPECT_TRUE(keptCopy) << text.substr(0, 20);
        prefs.set("after", 1);
        EXPECT_TRUE(prefs.synchronize());
    }
}

// The id of a process that has ended.
pid_t endedProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(Preferences, TemporaryFilesOfKilledWritesAreRemovedWhenTheirStoreOpens) {
    const std::string dead = std::to_string(endedProcess()), alive = std::to_string(::getpid());
    struct Store {
        fs::path file;
        std::function<void()> open;
    } stores[] = {
        {Preferences::standard().path(),
         [] {
             Preferences::standard().reloadForTesting();
             Preferences::standard().get("x");
         }},
        {Directories::data() / "keychain.json", [] { Keychain::get("x"); }},
    };
    for (const auto& store : stores) {
        const fs::path folder = store.file.parent_path();
        const std::string name = store.file.filename().string();
        Directories::ensure(folder);
        const std::pair<std::string, bool> files[] = {
            {name + ".tmp-" + dead + "-12345", true},      // left by a killed write
            {name + ".tmp-" + alive + "-12345", false},    // a write still in progress
            {"other.json.tmp-" + dead + "-12345", false},  // another store's
            {name + ".tmp-notes", false},
            {name + ".tmp-" + dead + "-", false},
            {name, false},
        };
        for (const auto& [file, removed] : files) std::ofstream(folder / file) << "{}";
        store.open();
        for (const auto& [file, removed] : files) EXPECT_NE(fs::exists(folder / file), removed) << file;
        for (const auto& [file, removed] : files) fs::remove(folder / file);
    }
}

TEST(Keychain, StoresStringsInAnOwnerOnlyFile) {
    EXPECT_FALSE(Keychain::get("id").has_value());
    ASSERT_TRUE(Keychain::set("id", "ABC"));
    ASSERT_TRUE(Keychain::set("other", "x"));
    EXPECT_EQ(Keychain::get("id"), "ABC");
    struct stat st {};
    ASSERT_EQ(::stat((Directories::data() / "keychain.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The keychain reads its file at every access: a corrupt one is set aside once, not by each
// access of the start (a read that finds no identifier, then the write of a new one).
TEST(Keychain, ACorruptFileIsSetAsideOnceAndReplaced) {
    const fs::path file = Directories::data() / "keychain.json";
    Directories::ensure(file.parent_path());
    std::ofstream(file) << "{\"id\": ";
    int errors = 0;
    Log::setSink([&](LogLevel level, const std::string&) { errors += level == LogLevel::Error; });
    EXPECT_FALSE(Keychain::get("id").has_value());
    EXPECT_TRUE(Keychain::set("id", "NEW"));
    EXPECT_EQ(Keychain::get("id"), "NEW");
    Log::setSink({});
    EXPECT_EQ(errors, 1);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename().string().rfind("keychain.json.corrupt-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    std::string bytes;
    ASSERT_TRUE(readFile(aside[0], bytes));
    EXPECT_EQ(bytes, "{\"id\": ");
}

TEST(Directories, TestsNeverTouchTheUsersFolders) {
    auto root = testenv::tempDir();
    for (auto dir : {Directories::config(), Directories::data(), Directories::cache(), Directories::temporary()})
        EXPECT_EQ(dir.string().rfind(root.string(), 0), 0u) << dir;
}

namespace stored_file_kinds_test {

// Runs `work` in a child process: true when it ends within five seconds with status 0. A read
// that waits for ever is killed.
bool endsSoonWithSuccess(const std::function<bool()>& work) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(work() ? 0 : 1);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(50000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

TEST(StoredFiles, OnlyRegularFilesAreReadSoAFifoOrADeviceNeverHoldsTheProgram) {
    struct Kind {
        const char* name;
        std::function<void(const fs::path&)> make;
    } kinds[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    struct Store {
        fs::path file;
        std::function<bool()> readsNothing;
    } stores[] = {
        {Directories::config() / "settings.json",
         [] {
             Settings::reload();
             return Settings::string("app_version", "default") == "default";
         }},
        {Preferences::standard().path(),
         [] {
             Preferences::standard().reloadForTesting();
             return !Preferences::standard().get("x").has_value();
         }},
        {Directories::data() / "keychain.json", [] { return !Keychain::get("x").has_value(); }},
    };
    for (const auto& kind : kinds) {
        for (const auto& store : stores) {
            Directories::ensure(store.file.parent_path());
            kind.make(store.file);
            std::string bytes;
            EXPECT_TRUE(endsSoonWithSuccess([&] { return !readFile(store.file, bytes); })) << kind.name;
            EXPECT_TRUE(endsSoonWithSuccess(store.readsNothing)) << store.file.filename() << " as " << kind.name;
            fs::remove(store.file);
        }
    }

    // A link to a regular file is read as the file.
    const fs::path target = testenv::tempDir() / "target.json", link = testenv::tempDir() / "link.json";
    std::ofstream(target) << "{}";
    fs::create_symlink(target, link);
    std::string bytes;
    EXPECT_TRUE(readFile(link, bytes));
    EXPECT_EQ(bytes, "{}");
}

// A sparse file of `bytes` bytes: it takes no room on the disk, and its size is all a reader sees.
void makeSparse(const fs::path& path, uint64_t bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, off_t(bytes)), 0);
    ::close(fd);
}

// The files of `folder` whose names begin with `prefix`.
std::vector<fs::path> filesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    return found;
}

TEST(StoredFiles, AFileAboveItsKindsLimitIsRefusedUnreadWithOneLogLineAndMovedAsideWhereTheGameWrites) {
    struct Store {
        fs::path file;
        uint64_t limit;
        // Run in a child: the store reads nothing and says so in one line; then a write works.
        std::function<bool()> readsNothingThenWrites;
        // The game writes this store: the file is moved aside, never copied. Settings are only
        // read: their file stays.
        bool movedAside;
    } stores[] = {
        {Directories::config() / "settings.json", Settings::kMaxFileBytes,
         [] {
             Settings::reload();
             return Settings::string("app_version", "default") == "default";
         },
         false},
        {Preferences::standard().path(), Preferences::kMaxFileBytes,
         [] {
             auto& prefs = Preferences::standard();
             prefs.reloadForTesting();
             if (prefs.get("x")) return false;
             prefs.set("after", 1);
             return prefs.synchronize();
         },
         true},
        {Directories::data() / "keychain.json", Keychain::kMaxFileBytes,
         [] { return !Keychain::get("x") && Keychain::set("id", "new"); }, true},
    };
    for (const bool huge : {true, false}) {
        for (const auto& store : stores) {
            const std::string name = store.file.filename().string();
            const uint64_t size = huge ? 64ull << 30 : store.limit + 1;
            SCOPED_TRACE(name + " of " + std::to_string(size) + " bytes");
            const fs::path folder = store.file.parent_path();
            Directories::ensure(folder);
            for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
            makeSparse(store.file, size);
            EXPECT_TRUE(endsSoonWithSuccess([&] {
                int errors = 0;
                Log::setSink([&](LogLevel level, const std::string&) { errors += level == LogLevel::Error; });
                const bool ok = store.readsNothingThenWrites();
                return ok && errors == 1;
            }));
            EXPECT_TRUE(filesStartingWith(folder, name + ".corrupt-").empty());
            const auto aside = filesStartingWith(folder, name + ".too-large-");
            if (store.movedAside) {
                ASSERT_EQ(aside.size(), 1u);
                EXPECT_EQ(fs::file_size(aside[0]), size);
                EXPECT_LT(fs::file_size(store.file), 1024u);  // the store written afresh
            } else {
                EXPECT_TRUE(aside.empty());
                EXPECT_EQ(fs::file_size(store.file), size);
            }
            for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
        }
    }

    // A file at the limit is still read.
    const fs::path settings = Directories::config() / "settings.json";
    std::string text = "{\"app_version\": \"9\"}";
    text.resize(Settings::kMaxFileBytes, ' ');
    std::ofstream(settings) << text;
    Settings::reload();
    EXPECT_EQ(Settings::string("app_version", "default"), "9");
    Settings::reload();
}

// A store whose file could be neither read nor set aside leaves it as it is: writing would lose
// what it holds. The player's own file that the player may not read stands for every such case.
TEST(StoredFiles, AFileThatCannotBeReadIsNeverWrittenOver) {
    const fs::path file = Preferences::standard().path();
    Directories::ensure(file.parent_path());
    std::ofstream(file) << "{\"uid\": \"kept\"}";
    fs::permissions(file, fs::perms::none);
    if (::geteuid() == 0) {
        // Root reads any file: the case is met as an ordinary user.
        fs::permissions(testenv::tempDir(), fs::perms::owner_all | fs::perms::others_exec);
        for (const auto& p : {file.parent_path().parent_path(), file.parent_path(), file})
            ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    }
    EXPECT_TRUE(endsSoonWithSuccess([] {
        if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            return false;
        auto& prefs = Preferences::standard();
        prefs.reloadForTesting();
        prefs.set("uid", "another");
        return !prefs.get("uid").value_or(nullptr).is_null() && !prefs.synchronize();
    }));
    fs::permissions(file, fs::perms::owner_read);
    std::string bytes;
    ASSERT_TRUE(readFile(file, bytes));
    EXPECT_EQ(bytes, "{\"uid\": \"kept\"}");
}

// Something that is not a file in the keychain's place stays there: a start (the read that finds
// no identifier, then the write of a new one) says so in one line, and so does the next start.
TEST(StoredFiles, AKeychainThatIsNotAFileIsSaidOncePerStart) {
    const fs::path file = Directories::data() / "keychain.json";
    Directories::ensure(file.parent_path());
    struct Kind {
        const char* name;
        std::function<void()> make;
    } kinds[] = {
        {"a folder", [&] { fs::create_directory(file); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (int start = 0; start < 2; ++start) {
            // A FIFO is replaced by the write of the first start.
            fs::remove(file);
            kind.make();
            EXPECT_TRUE(endsSoonWithSuccess([&] {
                int lines = 0;
                Log::setSink(
                    [&](LogLevel, const std::string& line) { lines += line.find(file.string()) != std::string::npos; });
                Keychain::get("id");
                Keychain::set("id", "new");
                Keychain::get("id");
                return lines == 1;
            })) << "start "
                << start + 1;
        }
        fs::remove_all(file);
    }
}

}  // namespace stored_file_kinds_test
