#pragma once
// Something a snake can eat: food (type 1) or a wreck piece (type 2), drawn with a skin's
// pictures at z 100 and registered in the grid the moment it is made.
#include <cstdint>
#include <memory>

#include "platform/sprite/Sprite.h"

class Snake;

inline constexpr int64_t NodeSpriteTypeFood = 1;
inline constexpr int64_t NodeSpriteTypeWreck = 2;

class NodeSprite : public platform::sprite::Sprite {
public:
    using NodePtr = platform::sprite::NodePtr;

    // Each factory adds the item to the layer (when there is one) and to the grid, and
    // returns it; nullptr, with a log line, when the skin catalogue is empty.
    static std::shared_ptr<NodeSprite> makeNodeSpriteWithType(int64_t type, int64_t color, platform::Point position,
                                                              const NodePtr& layer);
    static std::shared_ptr<NodeSprite> makeFoodWithColor(int64_t color, platform::Point position, const NodePtr& layer);
    // A food of a random skin at a random place inside [20, 4056) on both axes.
    static std::shared_ptr<NodeSprite> randomFoodInGameLayer(const NodePtr& layer);
    // One wreck piece near every segment of the snake, in the snake's skin.
    static void makeWreckWithSnake(const Snake& snake, const NodePtr& layer);

    int64_t type() const { return m_type; }
    void setType(int64_t t) { m_type = t; }
    // The drawn width the game counts with: 16 for food, 24 for anything else.
    double itemWidth() const { return m_type == NodeSpriteTypeFood ? 16 : 24; }

private:
    NodeSprite() = default;
    int64_t m_type = 0;
};

using NodeSpritePtr = std::shared_ptr<NodeSprite>;
