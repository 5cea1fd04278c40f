#include "platform/foundation/InstanceLock.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace instance_lock_test {

namespace fs = std::filesystem;
using platform::InstanceLock;
using State = InstanceLock::State;

constexpr uid_t kNobody = 65534;

bool runAsRoot() {
    return ::geteuid() == 0;
}

// Runs `work` in a child process as an ordinary user: nobody when the tests run as root, whom
// file permissions do not stop, else the tests' own user. Its exit status, or -1 when it crashed
// or had not ended after 30 s.
int asOrdinaryUser(const std::function<int()>& work) {
    pid_t child = ::fork();
    if (child == 0) {
        if (runAsRoot() && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                            ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(120);
        ::_exit(work());
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

std::string text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ino_t inode(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ordinary user may pass through the test's folder and owns the lock's folder, as a
        // player owns theirs.
        fs::permissions(testenv::tempDir(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directories(folder);
        own(folder);
    }
    // Gives `path` to the ordinary user.
    void own(const fs::path& path) {
        if (runAsRoot()) {
            ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
        }
    }
    // Two locks on the file, one after the other, in one process as the ordinary user (flock
    // keeps them apart as it keeps two processes apart); what each got.
    std::pair<State, State> twoLocks() {
        const int status = asOrdinaryUser([this] {
            InstanceLock first(file), second(file);
            for (const auto* lock : {&first, &second})
                if (lock->state() == State::Unavailable && lock->reason().find(file.string()) == std::string::npos)
                    return 100;  // a refusal names the file
            return int(first.state()) * 3 + int(second.state());
        });
        EXPECT_TRUE(status >= 0 && status < 9) << "status " << status;
        return {State(status / 3), State(status % 3)};
    }

    const fs::path folder = testenv::tempDir() / "config";
    const fs::path file = folder / "coiltrek.lock";
    const fs::path elsewhere = testenv::tempDir() / "elsewhere";
};

TEST_F(InstanceLockTest, IsTakenOnceWhateverStandsInItsPlaceOrRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::function<void()> make;
        State first, second;
        // The file in place could be someone's lock: it must be the same file afterwards.
        bool sameFile;
        // After both: the lock's path is a regular file (made or kept), and what it held before,
        // or pointed to, is as it was.
        std::function<void()> check;
    } cases[] = {
        {"nothing", [] {}, State::Held, State::HeldElsewhere, false, [&] { EXPECT_TRUE(fs::is_regular_file(file)); }},
        {"a file the player may only read",
         [&] {
             std::ofstream(file) << "kept";
             own(file);
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         State::Held, State::HeldElsewhere, true, [&] { EXPECT_EQ(text(file), "kept"); }},
        {"a file the player may not open, which its owner may hold locked",
         [&] {
             std::ofstream(file) << "kept";
             // Root's own file, when the player is nobody; the player's own unreadable file else.
             fs::permissions(file, runAsRoot() ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
         },
         State::Unavailable, State::Unavailable, true,
         [&] {
             fs::permissions(file, fs::perms::owner_read);
             EXPECT_EQ(text(file), "kept");
         }},
        {"a link to a file elsewhere",
         [&] {
             std::ofstream(elsewhere) << "theirs";
             fs::create_symlink(elsewhere, file);
         },
         State::Held, State::HeldElsewhere, false,
         [&] {
             EXPECT_FALSE(fs::is_symlink(file));
             EXPECT_TRUE(fs::is_regular_file(file));
             EXPECT_EQ(text(elsewhere), "theirs");
         }},
        {"a link to nothing", [&] { fs::create_symlink(elsewhere, file); }, State::Held, State::HeldElsewhere, false,
         [&] {
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
             EXPECT_FALSE(fs::exists(elsewhere));
         }},
        {"an empty folder",
         [&] {
             fs::create_directory(file);
             own(file);
         },
         State::Held, State::HeldElsewhere, false, [&] { EXPECT_TRUE(fs::is_regular_file(file)); }},
        {"a folder that holds something",
         [&] {
             fs::create_directory(file);
             std::ofstream(file / "notes") << "mine";
             own(file);
             own(file / "notes");
         },
         State::Unavailable, State::Unavailable, false, [&] { EXPECT_EQ(text(file / "notes"), "mine"); }},
        {"a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
             own(file);
         },
         State::Held, State::HeldElsewhere, false, [&] { EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const ino_t before = inode(file);
        const auto [first, second] = twoLocks();
        EXPECT_EQ(int(first), int(c.first));
        EXPECT_EQ(int(second), int(c.second));
        c.check();
        if (c.sameFile) {
            EXPECT_EQ(inode(file), before);
        }
        std::error_code ec;
        fs::permissions(file, fs::perms::owner_all, ec);
        fs::remove_all(file, ec);
        fs::remove(elsewhere, ec);
    }
    // Nothing of the replacing is left beside the lock.
    for (const auto& entry : fs::directory_iterator(folder)) ADD_FAILURE() << entry.path();
}

// Copies starting at the same moment on a link or an empty folder in the lock's place: exactly
// one gets the lock, however their replacing interleaves.
TEST_F(InstanceLockTest, CopiesStartingTogetherOnALinkOrAFolderGetOneLock) {
    constexpr int kCopies = 8;
    const std::function<void()> makes[] = {
        [&] { fs::create_symlink(elsewhere, file); },
        [&] { fs::create_directory(file); },
    };
    for (int round = 0; round < 6; ++round) {
        makes[round % 2]();
        int start[2], results[2], finish[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(results), 0);
        ASSERT_EQ(::pipe(finish), 0);
        std::vector<pid_t> copies;
        for (int i = 0; i < kCopies; ++i) {
            pid_t child = ::fork();
            if (child == 0) {
                char byte;
                ::close(start[1]);
                ::close(finish[1]);
                (void)::read(start[0], &byte, 1);  // all begin when the parent lets go
                InstanceLock lock(file);
                byte = char('0' + int(lock.state()));
                (void)::write(results[1], &byte, 1);
                (void)::read(finish[0], &byte, 1);  // the lock is held until every copy has tried
                ::_exit(0);
            }
            copies.push_back(child);
        }
        ::close(start[0]);
        ::close(start[1]);
        ::close(results[1]);
        ::close(finish[0]);
        std::string states;
        char byte;
        while (states.size() < kCopies && ::read(results[0], &byte, 1) == 1) states += byte;
        ::close(finish[1]);
        ::close(results[0]);
        for (pid_t child : copies) ::waitpid(child, nullptr, 0);
        EXPECT_EQ(std::count(states.begin(), states.end(), '0'), 1) << "round " << round << ": " << states;
        EXPECT_EQ(std::count(states.begin(), states.end(), '1'), kCopies - 1) << "round " << round << ": " << states;
        std::error_code ec;
        fs::remove_all(file, ec);
    }
    for (const auto& entry : fs::directory_iterator(folder)) ADD_FAILURE() << entry.path();
}

}  // namespace instance_lock_test
