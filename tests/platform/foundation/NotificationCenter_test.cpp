/*
 * Tests of the notification center. Observers are added by name with addObserver and receive the
 * object posted under that name, synchronously inside post. An observer stays registered only
 * while its ObserverToken lives, and a moved token carries the observation along. All tests share
 * the default center, so each one uses its own names and keeps its tokens until it ends.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

TEST(NotificationCenter, DeliversTheObjectSynchronouslyToObserversOfThatName) {
    auto& center = NotificationCenter::defaultCenter();
    int received = -1;
    int others = 0;
    // The object arrives as std::any, and any_cast<int> works because post was given the int 7.
    auto token = center.addObserver("COUNT", [&](const Notification& n) { received = std::any_cast<int>(n.object); });
    auto other = center.addObserver("OTHER", [&](const Notification&) { ++others; });
    center.post("COUNT", 7);
    EXPECT_EQ(received, 7);
    EXPECT_EQ(others, 0);
}

TEST(NotificationCenter, ADestroyedTokenIsNeverCalledEvenDuringTheSamePost) {
    auto& center = NotificationCenter::defaultCenter();
    int secondCalls = 0;
    auto second = std::make_unique<ObserverToken>();
    // The first observer destroys the second's token during the same post. secondCalls staying 0
    // means the removal takes effect before the post reaches the second observer.
    auto first = center.addObserver("N", [&](const Notification&) { second.reset(); });
    *second = center.addObserver("N", [&](const Notification&) { ++secondCalls; });
    center.post("N");
    EXPECT_EQ(secondCalls, 0);

    int calls = 0;
    {
        auto scoped = center.addObserver("M", [&](const Notification&) { ++calls; });
        center.post("M");
    }
    center.post("M");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, MovedTokenKeepsTheObservation) {
    auto& center = NotificationCenter::defaultCenter();
    int calls = 0;
    ObserverToken kept;
    {
        auto token = center.addObserver("N", [&](const Notification&) { ++calls; });
        kept = std::move(token);
    }
    center.post("N");
    EXPECT_EQ(calls, 1);
}
