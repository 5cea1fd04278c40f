#include "services/push/OVPushService.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/Directories.h"

namespace fs = std::filesystem;

TEST(OVPushService, TheIdIsReadFromItsFileOnceItExists) {
    EXPECT_EQ(OVPushService::pushId(), "");
    OVPushService::savePushId("reg-123");
    EXPECT_EQ(OVPushService::pushId(), "reg-123");  // no restart needed
    { std::ofstream(OVPushService::pathForPushId()) << "changed"; }
    EXPECT_EQ(OVPushService::pushId(), "reg-123");  // kept for the life of the process
}

TEST(OVPushService, AnEmptyFileIsNoIdAndDoesNotPinTheCache) {
    fs::create_directories(fs::path(OVPushService::pathForPushId()).parent_path());
    { std::ofstream(OVPushService::pathForPushId()) << ""; }
    EXPECT_EQ(OVPushService::pushId(), "");
    OVPushService::savePushId("later");
    EXPECT_EQ(OVPushService::pushId(), "later");
}

TEST(OVPushService, TheFileLiesBesideTheAppsCacheFolder) {
    fs::path cache = platform::Directories::cache();
    EXPECT_EQ(OVPushService::pathForPushId(), cache.string() + ".pushid.data");
    OVPushService::savePushId("x");
    EXPECT_TRUE(fs::exists(OVPushService::pathForPushId()));
    if (fs::exists(cache)) {
        for (auto& e : fs::recursive_directory_iterator(cache)) {
            EXPECT_EQ(e.path().string().find("pushid"), std::string::npos);
        }
    }
    EXPECT_EQ(fs::path(OVPushService::pathForPushId()).filename(), "coiltrek.pushid.data");
}

namespace push_id_file_test {

// A push id file of 64 GiB (sparse: it takes no room) is no id, costs nothing to look at, and
// the next save replaces it.
TEST(OVPushService, AnOversizedFileIsNoIdAndTheNextSaveReplacesIt) {
    const std::string path = OVPushService::pathForPushId();
    fs::create_directories(fs::path(path).parent_path());
    for (const uint64_t size : {uint64_t(64) << 30, OVPushService::kMaxFileBytes + 1}) {
        OVPushService::resetForTesting();
        { std::ofstream(path) << ""; }
        fs::resize_file(path, size);
        // In a child: a read that ends the program (it once asked for the whole size at once)
        // fails this test instead of ending the test program.
        pid_t child = ::fork();
        if (child == 0) ::_exit(OVPushService::pushId().empty() ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << size << " bytes: status " << status;
        OVPushService::savePushId("reg-after");
        EXPECT_EQ(OVPushService::pushId(), "reg-after");
        EXPECT_EQ(fs::file_size(path), 9u);
    }
}

}  // namespace push_id_file_test
