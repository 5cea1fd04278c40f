/*
 * Tests the ownership, geometry and display rules of the sprite node tree. Parents keep their
 * children alive, while a child's link to its parent does not keep the parent alive: a dropped
 * parent leaves its children parentless, and a removed node is freed once the last outside
 * reference goes. The transform test traces position, scale, rotation, z, alpha and hidden state
 * through three nested nodes. The sprite test derives size and frame from texture size, scale,
 * anchor point and rotation, and the label test checks stored text and alignment defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/sprite/Label.h"
#include "platform/sprite/Scene.h"
#include "platform/sprite/Sprite.h"

using namespace platform;
using namespace platform::sprite;

namespace {

// Makes a texture of the given size for the sprites below.
TexturePtr texture(double w, double h) {
    return std::make_shared<Texture>(Size{w, h}, "t");
}

}  // namespace

TEST(SpriteTree, ChildrenAreOwnedAndParentsAreWeak) {
    auto scene = Scene::create({1136, 640});
    auto a = Node::create();
    auto b = Node::create();
    scene->addChild(a);
    a->addChild(b);
    EXPECT_EQ(b->parent(), a);
    EXPECT_EQ(b->scene(), scene.get());

    // Adding to another parent moves the node.
    scene->addChild(b);
    EXPECT_TRUE(a->children().empty());
    ASSERT_EQ(scene->children().size(), 2u);
    EXPECT_EQ(b->parent(), scene);

    // A node cannot become a child of its own descendant.
    auto c = Node::create();
    b->addChild(c);
    // Both calls would create a cycle, so both are ignored and the existing links stay.
    c->addChild(b);
    a->addChild(scene);
    EXPECT_EQ(b->parent(), scene);
    EXPECT_EQ(c->parent(), b);
    EXPECT_EQ(scene->parent(), nullptr);

    std::weak_ptr<Node> weakB = b;
    b->removeFromParent();
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->scene(), nullptr);
    b.reset();
    EXPECT_TRUE(weakB.expired());

    // A parent that goes away leaves its surviving children parentless.
    auto child = Node::create();
    {
        auto holder = Node::create();
        holder->addChild(child);
    }
    EXPECT_EQ(child->parent(), nullptr);
}

TEST(SpriteTree, AccumulatedTransformZScaleAndVisibility) {
    auto scene = Scene::create({1136, 640});
    auto root = Node::create();
    root->setScale(0.5);
    root->setPosition({100, 50});
    root->setZPosition(2);
    auto layer = Node::create();
    layer->setZRotation(std::numbers::pi / 2);
    layer->setPosition({10, 0});
    auto sprite = Sprite::create(texture(64, 32));
    sprite->setPosition({20, 0});
    sprite->setZPosition(101);
    sprite->setScale(2);
    scene->addChild(root);
    root->addChild(layer);
    layer->addChild(sprite);

    // Worked through: the sprite at (20,0) inside the layer rotated 90° becomes (0,20). The layer
    // offset gives (10,20), root scale 0.5 gives (5,10), and the root position gives (105,60).
    const Point p = sprite->scenePosition();
    EXPECT_NEAR(p.x, 100 + 0.5 * 10, 1e-9);
    EXPECT_NEAR(p.y, 50 + 0.5 * 20, 1e-9);
    // z adds along the chain, 2 + 0 + 101 = 103, and x scale multiplies, 0.5 × 2 = 1.
    EXPECT_DOUBLE_EQ(sprite->globalZPosition(), 103);
    EXPECT_DOUBLE_EQ(sprite->sceneXScale(), 1.0);
    EXPECT_DOUBLE_EQ(sprite->sceneRotation(), std::numbers::pi / 2);
    EXPECT_FALSE(sprite->isHiddenInTree());
    layer->setHidden(true);
    // A hidden ancestor hides the sprite in the tree while the sprite's own flag stays false.
    EXPECT_TRUE(sprite->isHiddenInTree());
    EXPECT_FALSE(sprite->isHidden());
    root->setAlpha(0.5);
    sprite->setAlpha(0.5);
    // Alpha multiplies down the chain: 0.5 × 0.5 = 0.25.
    EXPECT_DOUBLE_EQ(sprite->sceneAlpha(), 0.25);
}

TEST(SpriteTree, SpriteSizeAndFrameFollowScaleAnchorAndRotation) {
    auto s = Sprite::create(texture(64, 32));
    EXPECT_EQ(s->baseSize(), (Size{64, 32}));
    s->setScale(0.25);
    EXPECT_EQ(s->size(), (Size{16, 8}));
    s->setPosition({100, 200});
    // With the default centred anchor, a 16×8 sprite at (100,200) has origin (92,196). Anchor
    // (0.5,1.0) puts the full height below the position, giving y = 200 − 8 = 192.
    EXPECT_EQ(s->frame(), makeRect(92, 196, 16, 8));
    s->setAnchorPoint({0.5, 1.0});
    EXPECT_EQ(s->frame(), makeRect(92, 192, 16, 8));
    s->setXScale(0.5);
    // setXScale changes only x: 64 × 0.5 = 32 wide, while height stays 32 × 0.25 = 8.
    EXPECT_EQ(s->size(), (Size{32, 8}));

    s->setAnchorPoint({0.5, 0.5});
    s->setScale(1);
    s->setZRotation(std::numbers::pi / 2);
    // Rotated 90° at scale 1, the 64×32 box becomes 32 wide and 64 tall around (100,200), so its
    // origin is (84,168).
    const Rect f = s->frame();
    EXPECT_NEAR(f.origin.x, 84, 1e-9);
    EXPECT_NEAR(f.origin.y, 168, 1e-9);
    EXPECT_NEAR(f.size.width, 32, 1e-9);
    EXPECT_NEAR(f.size.height, 64, 1e-9);

    // A colour sprite has no texture and takes the size it was given.
    auto rect = Sprite::create(graphics::Color::rgb(118, 28, 27), {1136, 640});
    EXPECT_EQ(rect->texture(), nullptr);
    EXPECT_EQ(rect->color(), graphics::Color::rgb(118, 28, 27));
    EXPECT_EQ(rect->size(), (Size{1136, 640}));

    auto noTexture = Sprite::create(TexturePtr{});
    EXPECT_EQ(noTexture->size(), (Size{0, 0}));
}

TEST(SpriteTree, LabelKeepsItsTextAndLayout) {
    // The horizontal alignment is never set, so the Center check shows the default.
    auto l = Label::create("ArialMT");
    l->setText("名字");
    l->setFontSize(25);
    l->setFontColor(graphics::Color{1, 0, 0, 1});
    l->setVerticalAlignmentMode(Label::VerticalAlignment::Bottom);
    EXPECT_EQ(l->fontName(), "ArialMT");
    EXPECT_EQ(l->text(), "名字");
    EXPECT_EQ(l->horizontalAlignmentMode(), Label::HorizontalAlignment::Center);
    EXPECT_EQ(l->verticalAlignmentMode(), Label::VerticalAlignment::Bottom);
    EXPECT_EQ(l->kind(), Node::Kind::Label);
}
