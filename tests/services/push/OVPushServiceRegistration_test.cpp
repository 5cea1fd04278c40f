/*
 * Tests push registration against the PushClient, whose registrations and bound tokens the tests
 * inspect, and a local game server session. When no id is stored, registerApns asks for a token,
 * binds it with the push service and stores the resulting id in a file. When an id is stored, it
 * only offers that id to the current account. updatePushIdIfNeed sends an id to the server when
 * the account's id differs and sets it on the account once the server accepts. The fixture resets
 * the client, forwards token answers as notifications and captures log lines. COILTREK_PUSH_FAIL
 * names a step to make fail.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/PushClient.h"
#include "services/account/AccountManager.h"
#include "services/push/OVPushService.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"
#include "tests/support/services/FileUploadManagerSession.h"

using platform::net::PushClient;

namespace {

class PushRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        // The client is reset so earlier tests' registrations and bound tokens do not count here.
        PushClient::shared().resetForTesting();
        // What the app shell does with the system's answer.
        PushClient::shared().setDeviceTokenHandler(
            [](const std::optional<std::string>& token, const std::optional<platform::Error>& error) {
                // A token becomes the registration notification and an error becomes the failure
                // notification. These are the notifications the push service instance reacts to.
                if (token)
                    NotificationUtils::sendNotification(OVApplicationDidRegisterRemoteNotification, *token);
                else
                    NotificationUtils::sendNotification(OVApplicationDidFailToRegisterRemoteNotification, *error);
            });
        // The sink captures this, so TearDown must clear it before the fixture goes away.
        platform::Log::setSink([this](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // The sink is removed first. The switch is then cleared and settings reloaded, so a named
        // failure step does not carry into the next test.
        platform::Log::setSink({});
        ::unsetenv("COILTREK_PUSH_FAIL");
        platform::Settings::reload();
        PushClient::shared().resetForTesting();
    }
    static void failStep(const char* step) {
        ::setenv("COILTREK_PUSH_FAIL", step, 1);
        platform::Settings::reload();
    }
    static void runFor(double seconds) {
        platform::RunLoop::main().runUntil([] { return false; }, seconds);
    }
    static bool waitFor(const std::function<bool()>& done) { return platform::RunLoop::main().runUntil(done, 10.0); }
    int linesWith(const std::string& text) const {
        int n = 0;
        for (auto& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
    static std::string serverPushId(uploadtest::Session& s, const std::string& uid) {
        // "?" stands in when the field is missing, so a missing id never equals a real one.
        return s.server().userPayload(uid)["user_info"].value("push_id", "?");
    }
    std::vector<std::string> lines;
};

TEST_F(PushRegistration, FirstLaunchRegistersBindsStoresTheIdAndTellsTheServer) {
    uploadtest::Session session;
    std::string uid = session.loginVisitor();
    ASSERT_FALSE(uid.empty());
    auto user = AccountManager::currentUser();

    OVPushService::registerApns();
    ASSERT_TRUE(waitFor([&] { return !OVPushService::pushId().empty(); }));
    std::string regid = OVPushService::pushId();
    // Exactly one token is bound. The stored id is the one the push service gives for that token.
    ASSERT_EQ(PushClient::shared().boundTokens().size(), 1u);
    EXPECT_EQ(regid, PushClient::registrationIdForToken(PushClient::shared().boundTokens()[0]));
    EXPECT_EQ(linesWith("注册APNS成功, 注册deviceToken:"), 1);

    // The account's id changes only after the server accepted the update.
    ASSERT_TRUE(waitFor([&] { return user->pushId() == regid; }));
    auto request = session.server().lastRequest("user_api/update_user_info");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->params.at("push_id"), regid);
    EXPECT_EQ(serverPushId(session, uid), regid);
    EXPECT_EQ(linesWith("更新PushId成功 " + regid), 1);

    // The next launch only offers the stored id: the account already has it, so nothing is sent.
    int64_t before = session.server().requestCount();
    // Drops the in-memory state, so the next registerApns reads the id back from the file as a new
    // launch would.
    OVPushService::resetForTesting();
    OVPushService::registerApns();
    runFor(0.1);
    // The registration count stays at 1: no second token request is made.
    EXPECT_EQ(PushClient::shared().registrations(), 1);
    EXPECT_EQ(session.server().requestCount(), before);
    EXPECT_EQ(linesWith("已经注册过APNS了, pushId " + regid), 1);
}

TEST_F(PushRegistration, AStoredIdWithoutAnAccountLogsOnceAndDoesNothingElse) {
    uploadtest::Session session;
    OVPushService::savePushId("stored-id");
    int64_t before = session.server().requestCount();
    OVPushService::registerApns();
    runFor(0.1);
    // The only log line is the one naming the stored id.
    EXPECT_EQ(lines, std::vector<std::string>{"已经注册过APNS了, pushId stored-id"});
    EXPECT_EQ(session.server().requestCount(), before);
    EXPECT_EQ(PushClient::shared().registrations(), 0);
    // No instance was made, so a token notification reaches no one.
    NotificationUtils::sendNotification(OVApplicationDidRegisterRemoteNotification, std::string("tok"));
    runFor(0.05);
    EXPECT_TRUE(PushClient::shared().boundTokens().empty());
}

TEST_F(PushRegistration, AStoredIdIsSentOnlyWhenTheAccountsIdDiffers) {
    uploadtest::Session session;
    std::string uid = session.loginVisitor();
    ASSERT_FALSE(uid.empty());
    auto user = AccountManager::currentUser();
    OVPushService::savePushId("stored-id");

    // The account already holds the stored id, so offering it must send nothing.
    user->setPushId("stored-id");
    int64_t before = session.server().requestCount();
    OVPushService::registerApns();
    runFor(0.1);
    EXPECT_EQ(session.server().requestCount(), before);

    user->setPushId("older-id");
    OVPushService::registerApns();
    ASSERT_TRUE(waitFor([&] { return user->pushId() == "stored-id"; }));
    // A differing id costs exactly one request, and no new registration is made because the stored
    // id is reused.
    EXPECT_EQ(session.server().requestCount(), before + 1);
    EXPECT_EQ(serverPushId(session, uid), "stored-id");
    EXPECT_EQ(PushClient::shared().registrations(), 0);
}

TEST_F(PushRegistration, FailuresStoreNothingAndTheNextLaunchRegistersAgain) {
    struct Case {
        const char* step;
        const char* line;
    } cases[] = {
        {"token", "注册APNS失败, "},
        {"register", "push service request failed: registerDevice"},
        {"bind", "push service bind failed"},
    };
    for (const auto& c : cases) {
        lines.clear();
        PushClient::shared().resetForTesting();
        // SetUp and TearDown are called by hand so that each case starts with a fresh client and
        // token handler and ends with the failure switch cleared.
        SetUp();
        OVPushService::resetForTesting();
        failStep(c.step);
        OVPushService::registerApns();
        EXPECT_TRUE(waitFor([&] { return linesWith(c.line) > 0; })) << c.step;
        EXPECT_EQ(OVPushService::pushId(), "") << c.step;
        // On failure no id file is written, so the next launch finds nothing and registers again.
        EXPECT_FALSE(std::filesystem::exists(OVPushService::pathForPushId())) << c.step;
        EXPECT_EQ(linesWith(c.line), 1) << c.step;
        TearDown();
    }
    // Working again: the next launch registers.
    OVPushService::resetForTesting();
    // Called again because the last case's TearDown removed the sink and reset the client.
    SetUp();
    OVPushService::registerApns();
    ASSERT_TRUE(waitFor([] { return !OVPushService::pushId().empty(); }));
    EXPECT_EQ(PushClient::shared().registrations(), 1);
}

TEST_F(PushRegistration, AStoredIdThatIsNoPlausibleIdIsDiscardedAndFetchedAgain) {
    struct Case {
        const char* name;
        std::string bytes;
        bool kept;
    } cases[] = {
        {"invalid UTF-8", "\xff\xfe\xfd", false},
        {"a NUL", std::string("abc\0def", 7), false},
        {"9,000 bytes", std::string(9000, 'a'), false},
        {"257 bytes", std::string(257, 'a'), false},
        {"a line break", "abc\ndef", false},
        {"a space", "abc def", false},
        {"256 bytes", std::string(256, 'a'), true},
        {"an id of the push service", "0123456789abcdef0123", true},
    };
    for (const auto& c : cases) {
        OVPushService::resetForTesting();
        PushClient::shared().resetForTesting();
        SetUp();
        std::filesystem::create_directories(std::filesystem::path(OVPushService::pathForPushId()).parent_path());
        { std::ofstream(OVPushService::pathForPushId(), std::ios::binary) << c.bytes; }
        // pushId checks the file's content as it reads it and returns empty text for an id it
        // rejects.
        EXPECT_EQ(OVPushService::pushId(), c.kept ? c.bytes : "") << c.name;
        // Every request carries the push id: the server takes them again.
        uploadtest::Session session;
        EXPECT_FALSE(session.loginVisitor().empty()) << c.name;
        OVPushService::registerApns();
        if (c.kept) {
            runFor(0.05);
            // A kept id is only offered, so no new registration is made.
            EXPECT_EQ(PushClient::shared().registrations(), 0) << c.name;
            continue;
        }
        ASSERT_TRUE(waitFor([] { return !OVPushService::pushId().empty(); })) << c.name;
        ASSERT_EQ(PushClient::shared().boundTokens().size(), 1u) << c.name;
        const std::string fresh = PushClient::registrationIdForToken(PushClient::shared().boundTokens()[0]);
        EXPECT_EQ(OVPushService::pushId(), fresh) << c.name;
        OVPushService::resetForTesting();
        EXPECT_EQ(OVPushService::pushId(), fresh) << c.name << ": the file holds the fresh id";
    }
}

TEST_F(PushRegistration, ABindReplyWithoutATextRegidIsAFailedBind) {
    auto service = OVPushService::sharedInstance();
    // None of these replies carries a non-empty text regid of acceptable length: the key is
    // missing, a number, empty, null or 9000 bytes, or the reply is not an object.
    for (const nlohmann::json& reply :
         {nlohmann::json::object(), nlohmann::json{{"regid", 5}}, nlohmann::json{{"regid", ""}},
          nlohmann::json{{"regid", nullptr}}, nlohmann::json::array(), nlohmann::json("regid"),
          nlohmann::json{{"regid", std::string(9000, 'a')}}}) {
        // The bind operation's success path is called directly, without any network.
        service->pushClientRequestSucceeded(PushClient::kBindDeviceTokenOperation, reply);
        EXPECT_EQ(OVPushService::pushId(), "") << reply.dump();
        EXPECT_FALSE(std::filesystem::exists(OVPushService::pathForPushId())) << reply.dump();
    }
    // Each of the seven replies is expected to give one failure line.
    EXPECT_EQ(linesWith("push service bind failed"), 7);
}

TEST_F(PushRegistration, OtherOperationsSucceedWithOneLogLineAndNothingElse) {
    auto service = OVPushService::sharedInstance();
    // A reply from another operation is only logged: its regid is neither stored nor used.
    service->pushClientRequestSucceeded("setTags", {{"regid", "not-for-us"}});
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(OVPushService::pushId(), "");
}

TEST_F(PushRegistration, TheUpdateLandsOnTheAccountItWasSentFor) {
    uploadtest::Session session;
    ASSERT_FALSE(session.loginVisitor().empty());
    auto first = AccountManager::currentUser();
    // The next reply is delayed, so there is time to switch accounts before it arrives.
    session.server().misbehaveNext(gameserver::GameServer::Misbehave::Delay, 1, 300);
    OVPushService::updatePushIdIfNeed("new-id");
    // Another account becomes current while the request is on its way.
    ASSERT_TRUE(AccountManager::setUserWithDict({{"sid", "s2"}, {"user_info", {{"uid", "other"}}}}, true));
    auto second = AccountManager::currentUser();
    ASSERT_TRUE(waitFor([&] { return first->pushId() == "new-id"; }));
    // The id lands on the account the request was sent for, never on whichever account is current
    // when the reply arrives.
    EXPECT_EQ(second->pushId(), "");
}

TEST_F(PushRegistration, AServerRefusalKeepsTheOldIdSoTheNextOfferAsksAgain) {
    uploadtest::Session session;
    ASSERT_FALSE(session.loginVisitor().empty());
    auto user = AccountManager::currentUser();
    user->setPushId("old");
    // The refusal comes as an envelope whose code is text, which the client treats as a failure.
    session.server().misbehaveNext(gameserver::GameServer::Misbehave::CodeAsString);
    OVPushService::updatePushIdIfNeed("new");
    ASSERT_TRUE(waitFor([&] { return linesWith("更新PushId失败 ") == 1; }));
    // The account keeps its old id, so the same offer still differs and is sent again.
    EXPECT_EQ(user->pushId(), "old");
    OVPushService::updatePushIdIfNeed("new");
    ASSERT_TRUE(waitFor([&] { return user->pushId() == "new"; }));
}

TEST_F(PushRegistration, ReceivedNotificationsGoToThePushClient) {
    // The payload is handed to PushClient unchanged.
    OVPushService::handleRemoteNotification({{"aps", {{"alert", "hi"}}}});
    ASSERT_EQ(PushClient::shared().receivedNotifications().size(), 1u);
    EXPECT_EQ(PushClient::shared().receivedNotifications()[0]["aps"]["alert"], "hi");
}

}  // namespace
