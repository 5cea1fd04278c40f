/*
 * Tests actions on sprite nodes, which advance only when Scene::update is called with a time step.
 * Each test builds a scene, attaches nodes, queues actions, steps the scene clock by explicit
 * deltas, and checks positions, scales, sounds and tree membership. Together they show that moves
 * and scales interpolate over their duration and stop exactly at the target on overshoot, and that
 * a sequence continues into its next part within the same update. They also show that one action
 * description can run on several nodes, and that nodes outside a scene are not stepped. The last
 * test has blocks change the tree and the action lists while the scene is stepping them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sprite/Scene.h"
#include "platform/sprite/Sprite.h"

using namespace platform;
using namespace platform::sprite;

TEST(SpriteActions, MoveThenRemoveRunsOnTheScenesClock) {
    auto scene = Scene::create({100, 100});
    auto item = Sprite::create(graphics::Color::white(), {16, 16});
    item->setPosition({0, 0});
    scene->addChild(item);
    // Moves from (0,0) to (100,50) over 0.2 s. After 0.05 s the fraction is 0.25, giving (25,
    // 12.5); after 0.15 s it is 0.75, giving x = 75.
    item->runAction(Action::sequence({Action::moveTo({100, 50}, 0.2), Action::removeFromParent()}));
    EXPECT_TRUE(item->hasActions());

    scene->update(0.05);
    EXPECT_NEAR(item->position().x, 25, 1e-9);
    EXPECT_NEAR(item->position().y, 12.5, 1e-9);
    scene->update(0.1);
    EXPECT_NEAR(item->position().x, 75, 1e-9);
    EXPECT_EQ(item->parent(), scene);
    scene->update(0.1);  // overshoot lands exactly on the target, then the removal follows
    EXPECT_EQ(item->position(), (Point{100, 50}));
    EXPECT_EQ(item->parent(), nullptr);
    EXPECT_FALSE(item->hasActions());
    // The scene clock sums the steps: 0.05 + 0.1 + 0.1 = 0.25.
    EXPECT_DOUBLE_EQ(scene->currentTime(), 0.25);
}

TEST(SpriteActions, ScaleToAndZeroDurations) {
    auto scene = Scene::create({100, 100});
    auto n = Node::create();
    scene->addChild(n);
    // Scales from 1 to 3 over 1 s. Half a second gives 2 on both axes, so scaleTo sets x and y
    // together.
    n->runAction(Action::scaleTo(3, 1.0));
    scene->update(0.5);
    EXPECT_DOUBLE_EQ(n->xScale(), 2);
    EXPECT_DOUBLE_EQ(n->yScale(), 2);
    scene->update(0.5);
    EXPECT_DOUBLE_EQ(n->xScale(), 3);
    EXPECT_FALSE(n->hasActions());

    // A zero-duration move completes on an update of zero seconds.
    n->runAction(Action::moveTo({7, 8}, 0));
    scene->update(0);
    EXPECT_EQ(n->position(), (Point{7, 8}));
}

// The same move runs on two nodes. Node a runs the full second and ends at 10. Node b starts at 20
// halfway through and is at 15 after half of its own second, so each run keeps its own start point
// and elapsed time.
TEST(SpriteActions, ActionDescriptionsCanBeSharedBetweenNodes) {
    auto scene = Scene::create({100, 100});
    auto move = Action::moveTo({10, 0}, 1.0);
    auto a = Node::create(), b = Node::create();
    b->setPosition({20, 0});
    scene->addChild(a);
    scene->addChild(b);
    a->runAction(move);
    scene->update(0.5);
    b->runAction(move);
    scene->update(0.5);
    EXPECT_EQ(a->position(), (Point{10, 0}));
    EXPECT_NEAR(b->position().x, 15, 1e-9);
}

TEST(SpriteActions, SoundsGoToTheScenesPlayer) {
    auto scene = Scene::create({100, 100});
    std::vector<std::string> played;
    scene->setSoundPlayer([&](const std::string& name) { played.push_back(name); });
    auto layer = Node::create();
    scene->addChild(layer);
    // The layer is in the scene, so its sound reaches the player. The detached node below is never
    // stepped, so its action stays queued.
    layer->runAction(Action::playSound("kill.mp3"));
    auto detached = Node::create();
    detached->runAction(Action::playSound("never.mp3"));
    scene->update(1.0 / 60);
    EXPECT_EQ(played, std::vector<std::string>{"kill.mp3"});
    EXPECT_FALSE(layer->hasActions());
    EXPECT_TRUE(detached->hasActions());  // not in a scene: not stepped
}

TEST(SpriteActions, SteppingSurvivesBlocksThatChangeTheTree) {
    auto scene = Scene::create({100, 100});
    auto layer = Node::create();
    scene->addChild(layer);
    std::vector<std::string> ran;

    auto first = Node::create();
    auto second = Node::create();
    auto third = Node::create();
    layer->addChild(first);
    layer->addChild(second);
    layer->addChild(third);
    // Weak pointers watch whether the nodes are freed once the tree drops them.
    std::weak_ptr<Node> weakFirst = first, weakSecond = second;

    // The first node's block drops every node of the layer, itself included, and adds a
    // new one with an action; the second node was removed before its turn and is skipped.
    auto added = Node::create();
    // added is captured by value, so the block keeps the new node alive after the local handles
    // change.
    first->runAction(Action::runBlock([&, added] {
        ran.push_back("first");
        layer->removeAllChildren();
        added->runAction(Action::runBlock([&] { ran.push_back("added"); }));
        layer->addChild(added);
    }));
    second->runAction(Action::runBlock([&] { ran.push_back("second"); }));
    // Third removes its own actions (and itself) from inside one of them.
    third->runAction(Action::sequence({Action::runBlock([&] { ran.push_back("third"); }), Action::removeFromParent()}));
    // After these resets only the layer owns the three nodes, so removing them from the layer
    // frees them during the update.
    first.reset();
    second.reset();
    third.reset();

    scene->update(0.016);
    // Only first runs. Second and third were removed before their turn, and the action on added
    // waits for the next update.
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    EXPECT_TRUE(weakFirst.expired());
    scene->update(0.016);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "added"}));

    // A block that clears the actions of its own node, and one that removes its parent.
    auto self = Node::create();
    layer->addChild(self);
    int count = 0;
    // The first block clears both queued actions, including the one adding 100, then queues a new
    // block. The new block does not run in this update, so count ends at 1 and the node still has
    // an action.
    self->runAction(Action::runBlock([&] {
        ++count;
        self->removeAllActions();
        self->runAction(Action::runBlock([&] { ++count; }));
    }));
    self->runAction(Action::runBlock([&] { count += 100; }));  // removed by the first block
    auto child = Node::create();
    self->addChild(child);
    // The child's block detaches self during the update. The test expects self to keep its pending
    // action after the removal.
    child->runAction(Action::runBlock([&] { self->removeFromParent(); }));
    scene->update(0.016);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(self->parent(), nullptr);
    EXPECT_TRUE(self->hasActions());
}
