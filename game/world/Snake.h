#pragma once
// One snake: its trail of points, its segment, head, tail and name sprites, its heading,
// boost, growth, length and width. Everything is counted in frames: 5 units a frame (10
// while boosting), at most 10° of turn a frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world/SnakeTrail.h"
#include "platform/sprite/Label.h"
#include "platform/sprite/Sprite.h"
#include "services/config/SkinItem.h"

class Snake : public std::enable_shared_from_this<Snake> {
public:
    using NodePtr = platform::sprite::NodePtr;
    using SpritePtr = platform::sprite::SpritePtr;
    using LabelPtr = platform::sprite::LabelPtr;

    // Raises the process-wide id counter by one and returns it (the first id is 1).
    static int64_t randomSnakeId();
    static void resetSnakeIdForTesting();

    // A new snake of nodeCount (≥ 5) segments, drawn in the layer but not yet registered in
    // the grid. nullptr, with a log line, when no skin can be found (empty catalogue).
    static std::shared_ptr<Snake> randomSnakeInGameLayer(const NodePtr& gameLayer, bool isMySnake, int64_t nodeCount,
                                                         bool inGame, platform::Point mySnakeHeadPos);

    void move();
    // Item type 1 gives one food unit, anything else three; may add one segment.
    void eat(int64_t type);
    void die();
    int64_t length() const { return lengthWithBodyNodesCount(static_cast<int64_t>(m_bodyNodes.size())); }
    double width() const { return widthWithLength(length()); }

    int64_t snakeId() const { return m_snakeId; }
    void setSnakeId(int64_t v) { m_snakeId = v; }
    bool isMySnake() const { return m_isMySnake; }
    void setIsMySnake(bool v) { m_isMySnake = v; }
    const std::string& name() const { return m_name; }
    void setName(std::string v) { m_name = std::move(v); }
    const SkinItemPtr& skin() const { return m_skin; }
    void setSkin(SkinItemPtr v) { m_skin = std::move(v); }
    double direction() const { return m_direction; }
    void setDirection(double v) { m_direction = v; }
    double destDirection() const { return m_destDirection; }
    // A non-finite heading is ignored.
    void setDestDirection(double v);
    bool speedUp() const { return m_speedUp; }
    // YES is ignored while the snake has 5 segments and no food unit; NO always applies.
    void setSpeedUp(bool v);
    bool dead() const { return m_dead; }
    void setDead(bool v) { m_dead = v; }
    int64_t kill() const { return m_kill; }
    void setKill(int64_t v) { m_kill = v; }
    int64_t killBySnakeId() const { return m_killBySnakeId; }
    void setKillBySnakeId(int64_t v) { m_killBySnakeId = v; }
    double eyeDirectionOffset() const { return m_eyeDirectionOffset; }
    void setEyeDirectionOffset(double v) { m_eyeDirectionOffset = v; }
    double wreckEyeDirectionOffset() const { return m_wreckEyeDirectionOffset; }
    void setWreckEyeDirectionOffset(double v) { m_wreckEyeDirectionOffset = v; }
    int64_t eatFoodCount() const { return m_eatFoodCount; }
    // Stores the count and rescales the sprites when the width has drifted by more than 2.
    void setEatFoodCount(int64_t v);
    int64_t eatFoodCountForIncreaseNode() const { return m_eatFoodCountForIncreaseNode; }
    void setEatFoodCountForIncreaseNode(int64_t v) { m_eatFoodCountForIncreaseNode = v; }
    int64_t countForDropFood() const { return m_countForDropFood; }
    void setCountForDropFood(int64_t v) { m_countForDropFood = v; }
    bool useAI() const { return m_useAI; }
    void setUseAI(bool v) { m_useAI = v; }
    const SnakeTrail& bodyData() const { return m_bodyData; }
    // After trail points were placed directly (staging a world in a tool or test).
    void refreshTrailBearings();
    NodePtr gameLayer() const { return m_gameLayer.lock(); }
    void setGameLayer(const NodePtr& layer) { m_gameLayer = layer; }
    const std::vector<SpritePtr>& bodyNodes() const { return m_bodyNodes; }
    const SpritePtr& headNode() const { return m_headNode; }
    const SpritePtr& tailNode() const { return m_tailNode; }
    const LabelPtr& nameNode() const { return m_nameNode; }

    // The steps of creation and of a frame, in their order of use.
    void setupProperties(bool isMySnake, const NodePtr& gameLayer);
    static SkinItemPtr randomSkinItem();
    static SkinItemPtr mySkinItem();
    void setupBodyDataWithNodeCount(int64_t nodeCount, bool inGame, platform::Point mySnakeHeadPos);
    void setupBodyNodesWithNodeCount(int64_t nodeCount);
    SpritePtr bodyNodeWithIndex(int64_t index, double snakeWidth, platform::Point position, double zPosition) const;
    void setupOtherNodes();
    void handleSpeedup();
    void moveBodyNodes();
    void moveOtherNodes();
    // Length of n segments (without the food units): 6 per segment, 12 from the 251st, …
    static int64_t lengthWithBodyNodesCount(int64_t n, int64_t eatFoodCount);
    int64_t lengthWithBodyNodesCount(int64_t n) const { return lengthWithBodyNodesCount(n, m_eatFoodCount); }
    // 35 + L / 80 in single precision, capped at 100.
    static double widthWithLength(int64_t length);

private:
    Snake() = default;
    // The width a scale is measured against: the skin's body texture width when usable.
    double scaleBaseWidth() const;
    void addSprite(const platform::sprite::NodePtr& node) const;

    int64_t m_snakeId = 0;
    bool m_isMySnake = false;
    std::string m_name;
    SkinItemPtr m_skin;
    double m_direction = 0;
    double m_destDirection = 0;
    bool m_speedUp = false;
    bool m_dead = false;
    int64_t m_kill = 0;
    int64_t m_killBySnakeId = -1;
    double m_eyeDirectionOffset = 0.17453292519943295;
    double m_wreckEyeDirectionOffset = 1.0471975511965976;
    int64_t m_eatFoodCount = 0;
    int64_t m_eatFoodCountForIncreaseNode = 6;
    int64_t m_countForDropFood = 0;
    bool m_useAI = false;
    SnakeTrail m_bodyData;
    std::weak_ptr<platform::sprite::Node> m_gameLayer;
    std::vector<SpritePtr> m_bodyNodes;
    SpritePtr m_headNode;
    SpritePtr m_tailNode;
    LabelPtr m_nameNode;
};

using SnakePtr = std::shared_ptr<Snake>;
