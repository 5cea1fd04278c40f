#include "services/push/OVPushService.h"

#include <gtest/gtest.h>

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
