/*
 * Tests TouchScene's tap handling on two sprites, only one of which is registered. A touch begin
 * on a registered node makes it the current touch node and scales it down to 0.9. A touch end
 * starts the scale back to 1, and the node's block runs only once that animation has finished. The
 * fixture steps the scene's update at 1/60 s to advance these animations, and the later tests show
 * that registrations are found by the node's position, not by the node itself.
 */
#include <vector>

#include <gtest/gtest.h>

#include "game/scene/TouchScene.h"
#include "platform/sprite/Sprite.h"

using platform::Point;
using platform::Size;
using platform::graphics::Color;
using platform::sprite::NodePtr;
using platform::sprite::Sprite;
using platform::sprite::SpritePtr;

namespace {

class TouchSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two sprites are 300 apart on the same row, so a touch meant for one never lands on
        // the other.
        button->setPosition({200, 100});
        other->setPosition({500, 100});
        scene->addChild(button);
        scene->addChild(other);
        scene->addTouchEventForNode(button, [this](const NodePtr& n) {
            calls.push_back(n);
            scaleAtCall = n->xScale();
        });
    }
    // Steps the scene in 1/60 s updates until seconds have elapsed. Because t accumulates
    // floating-point steps, the last step can overshoot slightly.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) scene->update(1.0 / 60);
    }
    std::shared_ptr<TouchScene> scene = TouchScene::create({1136, 640});
    SpritePtr button = Sprite::create(Color::white(), Size{80, 40});
    SpritePtr other = Sprite::create(Color::white(), Size{80, 40});
    std::vector<NodePtr> calls;
    double scaleAtCall = 0;
    const std::vector<Point> onButton{{210, 95}};
    const std::vector<Point> offButton{{400, 400}};
};

TEST_F(TouchSceneTest, TapPressesThenCallsBackOnceTheNodeIsBack) {
    // nodeForTouches returns the node under the touch, or the scene itself when no child is hit.
    EXPECT_EQ(scene->nodeForTouches(onButton), button);
    EXPECT_EQ(scene->nodeForTouches(offButton), scene);
    scene->touchesBegan(onButton);
    EXPECT_EQ(scene->currentTouchNode(), button);
    run(0.2);
    EXPECT_NEAR(button->xScale(), 0.9, 1e-9);

    scene->touchesEnded(onButton);
    EXPECT_EQ(scene->currentTouchNode(), nullptr);
    // 0.05 s after release the scale-back is still running, so no call has been made; by 0.15 s it
    // has finished, and the block ran once with the scale already at 1.0.
    run(0.05);
    EXPECT_TRUE(calls.empty()) << "not before the scale-back ends";
    run(0.1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], button);
    EXPECT_DOUBLE_EQ(scaleAtCall, 1.0);
}

TEST_F(TouchSceneTest, SlidingOffRestoresAndLosesTheTap) {
    scene->touchesBegan(onButton);
    run(0.2);
    // Moving off the node clears the current touch node and restores the scale. Moving back on
    // does not start a new press, so the touch end calls nothing.
    scene->touchesMoved(offButton);
    EXPECT_EQ(scene->currentTouchNode(), nullptr);
    run(0.2);
    EXPECT_DOUBLE_EQ(button->xScale(), 1.0);
    scene->touchesMoved(onButton);
    scene->touchesEnded(onButton);
    run(0.3);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TouchSceneTest, CancelLeavesThePressedScaleAndUnregisteredNodesDoNothing) {
    scene->touchesBegan(onButton);
    run(0.2);
    // A cancel drops the touch without restoring the scale, and the touch end that follows has no
    // node to act on.
    scene->touchesCancelled(onButton);
    scene->touchesEnded(onButton);
    run(0.3);
    EXPECT_NEAR(button->xScale(), 0.9, 1e-9);
    EXPECT_TRUE(calls.empty());

    const std::vector<Point> onOther{{500, 100}};
    scene->touchesBegan(onOther);
    EXPECT_EQ(scene->currentTouchNode(), nullptr);
    scene->touchesEnded(onOther);
    run(0.3);
    EXPECT_DOUBLE_EQ(other->xScale(), 1.0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TouchSceneTest, RegistrationsFollowThePositionNotTheNode) {
    // A second node registered at the same place replaces the first one's block.
    auto twin = Sprite::create(Color::white(), Size{10, 10});
    twin->setPosition(button->position());
    int twinCalls = 0;
    // twin is never added to the scene. The touch still hits button, but the block found at
    // button's position is now twin's, so twin's counter counts the tap.
    scene->addTouchEventForNode(twin, [&](const NodePtr&) { ++twinCalls; });
    scene->touchesBegan(onButton);
    scene->touchesEnded(onButton);
    run(0.2);
    EXPECT_EQ(twinCalls, 1);
    EXPECT_TRUE(calls.empty());

    // A node that moves during the scale-back finds no block afterwards.
    scene->touchesBegan(onButton);
    scene->touchesEnded(onButton);
    // After button moves by one unit, the lookup at the end of the scale-back misses both
    // registrations.
    button->setPosition({201, 100});
    run(0.2);
    EXPECT_EQ(twinCalls, 1);
}

// In each case b lies on top of a and is the node touched, at a position that differs from a's
// registered position only beyond six significant digits. The touch must find no registration
// there, so b is not pressed and a's block never runs.
TEST_F(TouchSceneTest, NodesAtNearbyButDifferentPlacesDoNotShareARegistration) {
    // Places that agree in their first six digits are still different places.
    struct Case {
        Point registered, other;
    } cases[] = {{{1234.5678, 100}, {1234.5679, 100}},
                 {{100, 0.1}, {100, 0.1000001}},
                 {{-3e-7, 50}, {-3.5e-7, 50}},
                 {{250000.4, 10}, {250000.1, 10}}};
    for (const auto& c : cases) {
        auto fresh = TouchScene::create({1136, 640});
        auto a = Sprite::create(Color::white(), Size{10, 10});
        auto b = Sprite::create(Color::white(), Size{10, 10});
        a->setPosition(c.registered);
        b->setPosition(c.other);
        fresh->addChild(a);
        fresh->addChild(b);  // on top of a
        int aCalls = 0;
        fresh->addTouchEventForNode(a, [&](const NodePtr&) { ++aCalls; });
        ASSERT_EQ(fresh->nodeForTouches({c.other}), b);
        fresh->touchesBegan({c.other});
        EXPECT_FALSE(fresh->currentTouchNode()) << c.other.x << "," << c.other.y;
        fresh->touchesEnded({c.other});
        for (int i = 0; i < 12; ++i) fresh->update(1.0 / 60);
        EXPECT_EQ(aCalls, 0) << c.other.x << "," << c.other.y;
        EXPECT_DOUBLE_EQ(b->xScale(), 1.0);
    }
}

TEST_F(TouchSceneTest, ReleasedSceneCallsNothing) {
    scene->touchesBegan(onButton);
    scene->touchesEnded(onButton);
    // Only the scene is released: the fixture's button still runs its actions when they are
    // stepped directly, and the test expects the completion to call nothing.
    scene.reset();  // the scene goes while the press animation runs
    button->stepActions(0.2);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
