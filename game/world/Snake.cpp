/*
 * Builds and runs one snake. Creation goes in a fixed order: name, skin and heading first, then a
 * straight trail of 5n − 4 points 5 units apart, then one segment sprite on every 5th point, then
 * the name, head and optional tail sprites. Each frame, move turns the heading and lets boosting
 * spend food units or shed a segment. It then moves the tail point to the front while keeping the
 * shared grid in step, and re-places the sprites. eat and handleSpeedup add or remove 5 points
 * together with one sprite.
 */
#include "game/world/Snake.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/world/GameMapManager.h"
#include "game/world/MathUtils.h"
#include "game/world/NameUtils.h"
#include "game/world/NodeSprite.h"
#include "game/world/SkinTexture.h"
#include "game/world/SnakePositionHelper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "services/account/AccountManager.h"
#include "services/config/ConfigHelper.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"

using platform::Point;
using platform::sprite::Label;
using platform::sprite::Sprite;

namespace {

// The largest turn per frame, applied by angleWithAngle in move; it is the 10° the class header
// states.
constexpr double kTurnLimit = 0.17453292519943295;
constexpr double kStep = 5;
// Side of the grey square drawn for a skin that has no usable body picture.
constexpr double kPlaceholderSide = 64;

// Shared by every snake in the process; only randomSnakeId raises it, and the test hook resets it.
int64_t g_lastSnakeId = 0;

// Food units a new segment costs for a snake of this many segments: 6 below 250, 12 from 250 to
// 499, and so on.
int64_t segmentCost(int64_t segments) {
    return 6 + 6 * (segments / 250);
}

}  // namespace

int64_t Snake::randomSnakeId() {
    return ++g_lastSnakeId;
}

void Snake::resetSnakeIdForTesting() {
    g_lastSnakeId = 0;
}

SnakePtr Snake::randomSnakeInGameLayer(const NodePtr& gameLayer, bool isMySnake, int64_t nodeCount, bool inGame,
                                       Point mySnakeHeadPos) {
    if (ConfigHelper::skinArr().empty()) {
        platform::Log::error("no snake made: the skin catalogue is empty");
        return nullptr;
    }
    if (nodeCount < 5) {
        platform::Log::warning(platform::format("a snake needs 5 segments or more, not %lld; making 5",
                                                static_cast<long long>(nodeCount)));
        nodeCount = 5;
    }
    SnakePtr snake(new Snake());
    // Order matters: the trail needs the heading and m_isMySnake set here, the segment sprites sit
    // on trail points, and the head and tail scale from the segment count.
    snake->setupProperties(isMySnake, gameLayer);
    snake->setupBodyDataWithNodeCount(nodeCount, inGame, mySnakeHeadPos);
    snake->setupBodyNodesWithNodeCount(nodeCount);
    snake->setupOtherNodes();
    // Head, tail and name stand where the body is before the first frame moves them: a
    // snake made between frames (a replacement) is drawn once before it moves.
    snake->moveOtherNodes();
    return snake;
}

void Snake::setupProperties(bool isMySnake, const NodePtr& gameLayer) {
    m_snakeId = randomSnakeId();
    m_isMySnake = isMySnake;
    if (isMySnake) {
        auto user = AccountManager::currentUser();
        m_name = user ? user->nickName() : std::string();
        m_skin = mySkinItem();
    } else {
        m_name = NameUtils::randomName();
        m_skin = randomSkinItem();
    }
    m_direction = MathUtils::randomWithMin(-std::numbers::pi, std::numbers::pi);
    m_destDirection = m_direction;
    // Called while m_bodyNodes is still empty, so setSpeedUp(false) always applies and
    // setEatFoodCount returns before any rescaling.
    setSpeedUp(false);
    m_dead = false;
    m_kill = 0;
    m_killBySnakeId = -1;
    m_eyeDirectionOffset = 0.17453292519943295;
    m_wreckEyeDirectionOffset = 1.0471975511965976;
    setEatFoodCount(0);
    m_eatFoodCountForIncreaseNode = 6;
    m_countForDropFood = 0;
    m_useAI = !isMySnake;
    m_gameLayer = gameLayer;
}

SkinItemPtr Snake::mySkinItem() {
    std::vector<int64_t> ids;
    for (const auto& skin : ConfigHelper::showSKinAndMySkinArr()) ids.push_back(skin->skinId());
    auto user = AccountManager::currentUser();
    const std::string account = user ? user->userId() : std::string();
    const int64_t chosen = PrefUtils::integerPrefForKeyForAccount(USE_SKIN_ID_KEY, account);
    // A saved choice is used only if it is non-zero and names a displayed or owned skin.
    if (chosen != 0 && std::find(ids.begin(), ids.end(), chosen) != ids.end()) {
        return ConfigHelper::skinItemWithId(chosen);
    }
    // Otherwise one of the user's own skins is picked, uniformly at random.
    if (user && !user->skinIdArr().empty()) {
        const auto& owned = user->skinIdArr();
        return ConfigHelper::skinItemWithId(owned[platform::Random::next32() % owned.size()]);
    }
    // No usable choice and no owned skin: the first displayed skin, else the catalogue's first.
    const auto& shown = ConfigHelper::showSkinArr();
    SkinItemPtr fallback = shown.empty() ? ConfigHelper::skinItemWithId(0) : shown.front();
    platform::Log::warning(platform::format("the player owns no skin; using skin %lld",
                                            static_cast<long long>(fallback ? fallback->skinId() : 0)));
    return fallback;
}

SkinItemPtr Snake::randomSkinItem() {
    const std::vector<SkinItemPtr>* list = &ConfigHelper::showSkinArr();
    if (list->empty()) {
        platform::Log::warning("no skin is displayed; computer snakes take skins from the whole catalogue");
        list = &ConfigHelper::skinArr();
        if (list->empty()) return nullptr;
    }
    // Weighted pick: r falls in [0, total), and the first skin whose running sum reaches r wins.
    // Weights 1 and 3 with r = 2.5 choose the second; r = 0 chooses the first whatever its weight.
    double total = 0;
    for (const auto& skin : *list) total += skin->useProbability();
    const double r = MathUtils::randomWithMin(0, total);
    double sum = 0;
    for (const auto& skin : *list) {
        sum += skin->useProbability();
        if (sum >= r) return skin;
    }
    // Reached only when no running sum reached r; a uniform pick is made instead.
    platform::Log::error("error : 不应到此处");
    return (*list)[platform::Random::next32() % list->size()];
}

void Snake::setupBodyDataWithNodeCount(int64_t nodeCount, bool inGame, Point mySnakeHeadPos) {
    const Point h = SnakePositionHelper::randomHeadPos(m_isMySnake, inGame, nodeCount, m_direction, mySnakeHeadPos,
                                                       GameMapManager::sharedManager().snakes());
    const double w = widthWithLength(lengthWithBodyNodesCount(nodeCount));
    const double stepX = -kStep * std::cos(m_direction), stepY = -kStep * std::sin(m_direction);
    // The first points in one allocation (a game's set-up lays over a thousand): each holds the
    // block, which goes with the last of them.
    const auto count = static_cast<size_t>(5 * nodeCount - 4);
    const auto block = std::make_shared<SnakeNode[]>(count);
    // Point i stands 5·i units behind the head, against the heading, so the snake starts straight;
    // its frame index cycles 0 to 4.
    for (int64_t i = 0; i <= 5 * nodeCount - 5; ++i) {
        SnakeNodePtr q(block, &block[static_cast<size_t>(i)]);
        q->setX(h.x + stepX * static_cast<double>(i));
        q->setY(h.y + stepY * static_cast<double>(i));
        q->setWidth(w);
        q->setFrameIndex(i % 5);
        q->setSnakeId(m_snakeId);
        m_bodyData.pushBack(std::move(q));
    }
}

void Snake::setupBodyNodesWithNodeCount(int64_t nodeCount) {
    const double w = widthWithLength(lengthWithBodyNodesCount(nodeCount));
    // Sprite j sits on point 5j, giving j = 0 to n − 1, since 5(n − 1) is the last index.
    for (size_t j = 0; 5 * j < m_bodyData.size(); ++j) {
        const auto& q = m_bodyData[5 * j];
        SpritePtr segment =
            bodyNodeWithIndex(static_cast<int64_t>(j), w, {q->x(), q->y()}, 101 - 0.0001 * static_cast<double>(j));
        // The head sprite, placed at this same spot by moveOtherNodes, stands in for segment 0.
        if (j == 0) segment->setHidden(true);
        addSprite(segment);
        m_bodyNodes.push_back(std::move(segment));
    }
}

Snake::SpritePtr Snake::bodyNodeWithIndex(int64_t index, double snakeWidth, Point position, double zPosition) const {
    SpritePtr segment = Sprite::create(platform::sprite::TexturePtr{});
    const auto& textures = m_skin ? m_skin->bodyTextures() : std::vector<platform::sprite::TexturePtr>{};
    const auto texture = textures.empty() ? nullptr : textures[static_cast<size_t>(index) % textures.size()];
    SkinTexture::apply(*segment, texture, scaleBaseWidth());
    segment->setScale(snakeWidth / segment->baseSize().width);
    segment->setPosition(position);
    segment->setZPosition(zPosition);
    return segment;
}

void Snake::setupOtherNodes() {
    m_nameNode = Label::create("ArialMT");
    m_nameNode->setText(m_name);
    m_nameNode->setFontSize(25);
    m_nameNode->setFontColor(platform::graphics::Color{1, 0, 0, 1});
    m_nameNode->setHorizontalAlignmentMode(Label::HorizontalAlignment::Center);
    m_nameNode->setVerticalAlignmentMode(Label::VerticalAlignment::Bottom);
    m_nameNode->setZPosition(103);
    addSprite(m_nameNode);

    if (m_skin && m_skin->bodyTextures().empty()) {
        platform::Log::warning(platform::format("skin %lld has no body pictures; its snakes are drawn plain",
                                                static_cast<long long>(m_skin->skinId())));
    }
    // Head and tail take the segments' scale, measured against the body picture width rather than
    // their own picture's width.
    const double s = width() / scaleBaseWidth();
    m_headNode = Sprite::create(platform::sprite::TexturePtr{});
    SkinTexture::apply(*m_headNode, m_skin ? m_skin->headTexture() : nullptr, scaleBaseWidth());
    m_headNode->setScale(s);
    m_headNode->setZPosition(102);
    m_headNode->setAnchorPoint({0.5, m_skin ? m_skin->snakeHeadAnchorYPos() : 0.5});
    addSprite(m_headNode);

    // No tail sprite is made without a usable tail picture; later code checks m_tailNode for null.
    if (m_skin && SkinTexture::usable(m_skin->tailTexture())) {
        m_tailNode = Sprite::create(m_skin->tailTexture());
        m_tailNode->setScale(s);
        m_tailNode->setZPosition(102);
        m_tailNode->setAnchorPoint({0.5, 1.0});
        addSprite(m_tailNode);
    }
}

void Snake::addSprite(const platform::sprite::NodePtr& node) const {
    if (auto layer = m_gameLayer.lock()) layer->addChild(node);
}

double Snake::scaleBaseWidth() const {
    // The skin's declared body size comes first, then the first usable body picture, then the
    // placeholder side of 64, so a scale never divides by zero.
    if (m_skin) {
        const double w = m_skin->bodyTextureSize().width;
        if (std::isfinite(w) && w > 0) return w;
        for (const auto& t : m_skin->bodyTextures())
            if (SkinTexture::usable(t)) return t->size().width;
    }
    return kPlaceholderSide;
}

void Snake::setDestDirection(double v) {
    if (std::isfinite(v)) m_destDirection = v;
}

void Snake::setSpeedUp(bool v) {
    if (v && m_bodyNodes.size() <= 5 && m_eatFoodCount == 0) return;
    m_speedUp = v;
}

void Snake::setEatFoodCount(int64_t v) {
    m_eatFoodCount = v;
    if (m_bodyNodes.empty()) return;
    const double w = width();
    // Rescaling is skipped while the new width is within 2 of the first segment's current width,
    // so small food changes touch no sprite.
    if (std::fabs(w - m_bodyNodes[0]->size().width) <= 2.0) return;
    const double s = w / scaleBaseWidth();
    for (const auto& segment : m_bodyNodes) segment->setScale(s);
    if (m_headNode) m_headNode->setScale(s);
    if (m_tailNode) m_tailNode->setScale(s);
}

void Snake::refreshTrailBearings() {
    m_bodyData.refreshBearings();
}

void Snake::move() {
    // Per frame: turn first, then let boosting shed a segment or end the boost, then move at the
    // resulting speed, then place the head, tail and name.
    m_direction = MathUtils::angleWithAngle(m_direction, m_destDirection, kTurnLimit);
    handleSpeedup();
    moveBodyNodes();
    moveOtherNodes();
}

void Snake::handleSpeedup() {
    if (!m_speedUp) return;
    m_countForDropFood += 1;
    // Boosting costs once every 9 frames; the counter holds the frames since the last cost.
    if (m_countForDropFood < 9) return;
    m_countForDropFood = 0;
    const Point p = m_bodyNodes.back()->position();
    if (m_eatFoodCount == 0) {
        if (m_bodyNodes.size() <= 5) {
            setSpeedUp(false);
        } else {
            // With no food units left, one segment is traded for 6 units, and the tail's 5 points
            // and sprite are removed, keeping 5·segments − 4 points. For example, 6 segments with
            // 0 units become 5 segments with 5 units after the drop below.
            setEatFoodCount(6);
            auto& grid = GameMapManager::sharedManager();
            for (int k = 0; k < 5; ++k) grid.removeSnakeNode(m_bodyData.popBack());
            m_bodyNodes.back()->removeFromParent();
            m_bodyNodes.pop_back();
            m_eatFoodCountForIncreaseNode = segmentCost(static_cast<int64_t>(m_bodyNodes.size()));
        }
    }
    // False when the boost has just ended for a 5-segment snake, so no food is dropped then.
    if (m_speedUp) {
        setEatFoodCount(m_eatFoodCount - 1);
        NodeSprite::makeFoodWithColor(m_skin ? m_skin->skinId() : 0, p, gameLayer());
    }
}

void Snake::moveBodyNodes() {
    const double dx = kStep * std::cos(m_direction), dy = kStep * std::sin(m_direction);
    auto& grid = GameMapManager::sharedManager();
    const int steps = m_speedUp ? 2 : 1;
    for (int step = 0; step < steps; ++step) {
        // Each step reuses the tail point as the new head point, 5 units ahead along the heading.
        // It is taken out of the grid and added back, so the grid follows it; boosting takes two
        // steps.
        SnakeNodePtr q = m_bodyData.popBack();
        grid.removeSnakeNode(q);
        const SnakeNode& h = *m_bodyData.front();
        const SnakeNode& r = *m_bodyData[m_bodyData.size() - 2];
        q->setX(h.x() + dx);
        q->setY(h.y() + dy);
        q->setWidth(width());
        q->setFrameIndex(r.frameIndex());
        m_bodyData.pushFront(q);
        grid.addSnakeNode(q);
    }
    for (size_t j = 0; 5 * j < m_bodyData.size() && j < m_bodyNodes.size(); ++j) {
        const SnakeNode& q = *m_bodyData[5 * j];
        m_bodyNodes[j]->setPosition({q.x(), q.y()});
        // atan2 of (point 5j − 1 − point 5j), kept by the trail since the two met.
        if (j >= 1) m_bodyNodes[j]->setZRotation(m_bodyData.bearing(5 * j) - std::numbers::pi / 2);
    }
}

void Snake::moveOtherNodes() {
    // Needs at least two segments, which the creation minimum of 5 and the boost's stop at 5
    // ensure.
    const Point s0 = m_bodyNodes[0]->position();
    const Point s1 = m_bodyNodes[1]->position();
    m_nameNode->setPosition({s0.x, s0.y + width() / 2});
    m_headNode->setPosition(s0);
    m_headNode->setZRotation(std::atan2(s0.y - s1.y, s0.x - s1.x) - std::numbers::pi / 2);
    if (m_tailNode) {
        const auto& last = m_bodyNodes.back();
        const Point l = last->position();
        const Point k = m_bodyNodes[m_bodyNodes.size() - 2]->position();
        // The tail sits half the last segment's width beyond it, along the line from the
        // second-last segment to the last.
        const double a = std::atan2(l.y - k.y, l.x - k.x);
        const double h = last->size().width / 2;
        m_tailNode->setPosition({l.x + h * std::cos(a), l.y + h * std::sin(a)});
        m_tailNode->setZRotation(a + std::numbers::pi / 2);
    }
}

void Snake::eat(int64_t type) {
    setEatFoodCount(m_eatFoodCount + (type == NodeSpriteTypeFood ? 1 : 3));
    // Growth needs strictly more units than the cost: with a cost of 6, a 6th unit waits, and a
    // 7th grows the snake and leaves 1.
    if (m_eatFoodCount <= m_eatFoodCountForIncreaseNode) return;
    setEatFoodCount(m_eatFoodCount - m_eatFoodCountForIncreaseNode);

    const SnakeNodePtr last = m_bodyData.back();
    const SnakeNode& second = *m_bodyData[m_bodyData.size() - 2];
    // New points extend the tail straight on, at 0, 5, 10, 15 and 20 units beyond the last point,
    // so the first lies on it.
    const double a = std::atan2(last->y() - second.y(), last->x() - second.x());
    auto& grid = GameMapManager::sharedManager();
    for (int64_t k = 0; k < 5; ++k) {
        auto q = std::make_shared<SnakeNode>();
        q->setX(last->x() + (kStep * static_cast<double>(k)) * std::cos(a));
        q->setY(last->y() + (kStep * static_cast<double>(k)) * std::sin(a));
        q->setWidth(width());
        q->setFrameIndex((last->frameIndex() + 1 + k) % 5);
        q->setSnakeId(m_snakeId);
        m_bodyData.pushBack(q);
        grid.addSnakeNode(q);
    }
    const SnakeNode& tip = *m_bodyData.back();
    SpritePtr segment = bodyNodeWithIndex(static_cast<int64_t>(m_bodyNodes.size()), width(), {tip.x(), tip.y()},
                                          m_bodyNodes.back()->zPosition() - 0.0001);
    addSprite(segment);
    m_bodyNodes.push_back(std::move(segment));
    m_eatFoodCountForIncreaseNode = segmentCost(static_cast<int64_t>(m_bodyNodes.size()));
}

void Snake::die() {
    m_dead = true;
    NodeSprite::makeWreckWithSnake(*this, gameLayer());
    for (const auto& segment : m_bodyNodes) segment->removeFromParent();
    if (m_headNode) m_headNode->removeFromParent();
    if (m_tailNode) m_tailNode->removeFromParent();
    if (m_nameNode) m_nameNode->removeFromParent();
}

int64_t Snake::lengthWithBodyNodesCount(int64_t n, int64_t eatFoodCount) {
    const int64_t q = n / 250;
    // Each full block of 250 segments costs 6 per segment more than the one before: 750q(q + 1)
    // sums the full blocks, and the rest cost 6(q + 1) each. 5 segments give 30; 300 give 1500 +
    // 12·50 = 2100.
    return 750 * q * (q + 1) + 6 * (q + 1) * (n - 250 * q) + eatFoodCount;
}

double Snake::widthWithLength(int64_t length) {
    float w = static_cast<float>(length);
    // In single precision, length 30 gives 35.375; the cap of 100 is reached at length 5200.
    w = w / 80.0f;
    w = w + 35.0f;
    return std::min(static_cast<double>(w), 100.0);
}
