/*
 * Tests small helpers in StringUtils, JsonUtils and NotificationUtils. The string cases feed UTF-8
 * text, including multi-byte and malformed sequences. The JSON test captures log lines through a
 * sink to see which parser variant reports failures. The notification test posts from a worker
 * thread, then drives the main run loop to see where and when the observer runs.
 */
#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "services/util/JsonUtils.h"
#include "services/util/NotificationUtils.h"
#include "services/util/StringUtils.h"

using nlohmann::json;

TEST(StringUtils, TrimRemovesOuterWhiteSpaceOnly) {
    EXPECT_EQ(StringUtils::trim("  a b \n"), "a b");
    // U+3000, the ideographic space, counts as white space for trim.
    EXPECT_EQ(StringUtils::trim("\u3000名字\u3000"), "名字");
    EXPECT_EQ(StringUtils::trim(" \t\n"), "");
    EXPECT_EQ(StringUtils::trim("x"), "x");
}

TEST(StringUtils, NicknameTrimTakesSpacesAndTabsOnly) {
    EXPECT_EQ(StringUtils::trimSpacesAndTabs(" \t名 字\t "), "名 字");
    EXPECT_EQ(StringUtils::trimSpacesAndTabs(" \t "), "");
    // Only ASCII spaces and tabs are removed here, so the ideographic space and the newline
    // survive.
    EXPECT_EQ(StringUtils::trimSpacesAndTabs("\u3000名\n"), "\u3000名\n");
}

// Characters above U+FFFF, such as the emoji, count as two UTF-16 units, and CJK characters count
// as one. Malformed UTF-8 yields nothing rather than a count.
TEST(StringUtils, Utf16LengthCountsUnitsAndRefusesBrokenText) {
    struct Case {
        std::string text;
        std::optional<size_t> units;
    } cases[] = {{"", 0},
                 {"abc", 3},
                 {"蛇王", 2},
                 {"😀", 2},
                 {"a😀b", 4},
                 {"\xE8\x9B", std::nullopt},           // cut short
                 {"\xC0\xAF", std::nullopt},           // overlong "/"
                 {"\xED\xA0\x80", std::nullopt},       // a surrogate
                 {"\xF4\x90\x80\x80", std::nullopt}};  // beyond U+10FFFF
    for (auto& c : cases) EXPECT_EQ(StringUtils::utf16Length(c.text), c.units) << c.text;
}

TEST(JsonUtils, ParsesContainersAndLogsFailures) {
    std::vector<std::string> errors;
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) { errors.push_back(line); });
    EXPECT_FALSE(JsonUtils::jsonObjectFromString("").has_value());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("object from json error : ", 0), 0u);
    EXPECT_FALSE(JsonUtils::jsonObjectFromData("\"scalar\"").has_value());
    EXPECT_EQ(errors.size(), 1u);  // the bytes variant does not log
    // A top-level array is accepted as well as an object.
    EXPECT_EQ(JsonUtils::jsonObjectFromString(R"([{"a":1}])"), json::array({json{{"a", 1}}}));
    EXPECT_EQ(JsonUtils::jsonString(json::array()), "[]");
    EXPECT_EQ(JsonUtils::jsonString(json{{"a", json::array({1, 2})}}), R"({"a":[1,2]})");
}

TEST(NotificationUtils, APostFromAnotherThreadArrivesOnTheMainThread) {
    // calls is atomic because the observer could run on any thread, and the test checks that it
    // actually runs on the main one.
    std::atomic<int> calls{0};
    bool onMain = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver("N", [&](const platform::Notification& n) {
        onMain = platform::RunLoop::main().isMainThread();
        EXPECT_EQ(std::any_cast<int>(n.object), 3);
        ++calls;
    });
    // The post happens on a worker thread, which is joined before anything is checked.
    std::thread t([] { NotificationUtils::sendNotification("N", 3); });
    t.join();
    EXPECT_EQ(calls, 0);  // queued, not delivered on the poster's thread
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return calls == 1; }, 2.0));
    EXPECT_TRUE(onMain);

    NotificationUtils::sendNotification("N", 3);  // on the main thread: at once
    EXPECT_EQ(calls, 2);
}
