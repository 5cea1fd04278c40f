#include "game/world/GameMapManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "game/world/MathUtils.h"
#include "game/world/NodeSprite.h"
#include "game/world/Snake.h"
#include "platform/sprite/Action.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kCellFactor = 0.03125;
constexpr int64_t kMaxIndex = GameMapManager::kColumns - 1;

// Truncation toward zero to a cell coordinate. Values far outside the world saturate
// before the cast, so no out-of-range double ever reaches the integer conversion.
int64_t cellCoordinate(double v) {
    constexpr double kLimit = 1.0e9;
    return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

bool validPhase(int64_t frameIndex) {
    return frameIndex >= 0 && frameIndex < 5;
}

// Wraps a heading that left [−π, π] by less than one turn.
double wrapHeading(double dest) {
    if (dest > kPi) dest -= 2 * kPi;
    if (dest < -kPi) dest += 2 * kPi;
    return dest;
}

}  // namespace

GameMapManager& GameMapManager::sharedManager() {
    static GameMapManager* instance = [] {
        auto* m = new GameMapManager();
        m->setup();
        return m;
    }();
    return *instance;
}

void GameMapManager::setup() {
    m_snakeNodeMap.assign(kCellCount, PointCell{});
    m_nodeMap.assign(kCellCount, ItemCell{});
    m_snakeNodeUsed.assign(kCellCount, 0);
    m_nodeUsed.assign(kCellCount, 0);
    m_snakeNodePhases.assign(kCellCount, 0);
    m_snakeMap.clear();
    m_foodCount = 0;
    m_scratch.reserve(1024);
}

namespace {

// The cells a rectangle grown by a padding covers: columns and rows, both ends included, or none
// when a coordinate is not a number.
struct CellRange {
    int64_t colMin = 0, colMax = -1, rowMin = 0, rowMax = -1;

    bool contains(int64_t cell) const {
        const int64_t col = cell % GameMapManager::kColumns, row = cell / GameMapManager::kColumns;
        return col >= colMin && col <= colMax && row >= rowMin && row <= rowMax;
    }
    // Calls visit(cell) for each cell, columns outer and rows inner, until it returns true; says
    // whether it did.
    template <typename Visit>
    bool any(Visit visit) const {
        for (int64_t col = colMin; col <= colMax; ++col) {
            for (int64_t row = rowMin; row <= rowMax; ++row)
                if (visit(row * GameMapManager::kColumns + col)) return true;
        }
        return false;
    }
};

CellRange cellRange(double x, double y, double w, double h, double p) {
    const double left = (x - p) * kCellFactor, right = (x + w + p) * kCellFactor;
    const double bottom = (y - p) * kCellFactor, top = (y + h + p) * kCellFactor;
    if (std::isnan(left) || std::isnan(right) || std::isnan(bottom) || std::isnan(top)) return {};
    return {std::max<int64_t>(cellCoordinate(left), 0), std::min<int64_t>(cellCoordinate(right), kMaxIndex),
            std::max<int64_t>(cellCoordinate(bottom), 0), std::min<int64_t>(cellCoordinate(top), kMaxIndex)};
}

}  // namespace

void GameMapManager::indexesInto(double x, double y, double w, double h, double p, IndexList& out) {
    out.clear();
    cellRange(x, y, w, h, p).any([&](int64_t cell) {
        out.push_back(cell);
        return false;
    });
}

std::vector<int64_t> GameMapManager::indexesForRect(platform::Rect rect, double padding) const {
    IndexList out;
    indexesInto(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, padding, out);
    return out;
}

void GameMapManager::itemCellsInto(const NodeSprite& item, IndexList& out) {
    const platform::Rect f = item.frame();
    indexesInto(f.origin.x, f.origin.y, f.size.width, f.size.height, 0, out);
}

bool GameMapManager::pointCellsInto(const SnakeNode& q, IndexList& out) {
    if (!validPhase(q.frameIndex())) return false;
    const double half = q.width() / 2;
    indexesInto(q.x() - half, q.y() - half, q.width(), q.width(), 0, out);
    return true;
}

namespace {

template <typename List, typename T>
void eraseFirst(List& list, const T& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}

}  // namespace

void GameMapManager::addNodeSprite(const NodeSpritePtr& item) {
    if (!item) return;
    itemCellsInto(*item, m_scratch);
    for (int64_t cell : m_scratch) {
        m_nodeUsed[cell] = 1;
        m_nodeMap[cell].push_back(item);
    }
    m_foodCount += 1;
}

void GameMapManager::removeNodeSprite(const NodeSpritePtr& item) {
    if (!item) return;
    itemCellsInto(*item, m_scratch);
    for (int64_t cell : m_scratch) eraseFirst(m_nodeMap[cell], item);
    m_foodCount -= 1;
}

void GameMapManager::addSnakeNode(const SnakeNodePtr& q) {
    if (!q || !pointCellsInto(*q, m_scratch)) return;
    for (int64_t cell : m_scratch) {
        m_snakeNodeUsed[cell] = 1;
        m_snakeNodePhases[cell] |= static_cast<uint8_t>(1u << q->frameIndex());
        m_snakeNodeMap[cell][q->frameIndex()].push_back({q, q->snakeId()});
    }
}

void GameMapManager::removeSnakeNode(const SnakeNodePtr& q) {
    if (!q || !pointCellsInto(*q, m_scratch)) return;
    for (int64_t cell : m_scratch) {
        auto& bucket = m_snakeNodeMap[cell][q->frameIndex()];
        eraseFirst(bucket, q);
        if (bucket.empty()) m_snakeNodePhases[cell] &= static_cast<uint8_t>(~(1u << q->frameIndex()));
    }
}

bool GameMapManager::safeForHeadPos(platform::Point p) const {
    // The spawn rule asks this many times over: one list, of the most cells it can hold.
    IndexList cells;
    cells.reserve(81);
    indexesInto(p.x, p.y, 0, 0, 100.0, cells);
    for (int64_t cell : cells)
        if (m_snakeNodeUsed[cell]) return false;
    return true;
}

void GameMapManager::addSnake(const SnakePtr& snake) {
    if (!snake) return;
    m_snakeMap[snake->snakeId()] = snake;
    for (const auto& q : snake->bodyData()) addSnakeNode(q);
}

void GameMapManager::removeSnake(const SnakePtr& snake) {
    if (!snake) return;
    m_snakeMap.erase(snake->snakeId());
    for (const auto& q : snake->bodyData()) removeSnakeNode(q);
}

void GameMapManager::clear() {
    m_foodCount = 0;
    m_snakeMap.clear();
    // A cell unused since the last clear holds nothing.
    for (int64_t i = 0; i < kCellCount; ++i) {
        if (m_snakeNodeUsed[i]) {
            for (auto& bucket : m_snakeNodeMap[i]) bucket.clear();
            m_snakeNodeUsed[i] = 0;
            m_snakeNodePhases[i] = 0;
        }
        if (m_nodeUsed[i]) {
            m_nodeMap[i].clear();
            m_nodeUsed[i] = 0;
        }
    }
}

SnakePtr GameMapManager::snakeWithId(int64_t snakeId) const {
    auto it = m_snakeMap.find(snakeId);
    return it == m_snakeMap.end() ? nullptr : it->second;
}

std::vector<SnakePtr> GameMapManager::snakes() const {
    std::vector<SnakePtr> all;
    all.reserve(m_snakeMap.size());
    for (const auto& [id, snake] : m_snakeMap) all.push_back(snake);
    std::sort(all.begin(), all.end(), [](const SnakePtr& a, const SnakePtr& b) { return a->snakeId() < b->snakeId(); });
    return all;
}

const GameMapManager::PointCell* GameMapManager::snakeNodeCell(int64_t index) const {
    if (index < 0 || index >= kCellCount || !m_snakeNodeUsed[index]) return nullptr;
    return &m_snakeNodeMap[index];
}

const GameMapManager::ItemCell* GameMapManager::nodeCell(int64_t index) const {
    if (index < 0 || index >= kCellCount || !m_nodeUsed[index]) return nullptr;
    return &m_nodeMap[index];
}

void GameMapManager::checkCollisionAndPerformAIWithSnakeNode(const SnakeNodePtr& headPoint) {
    // A copy: callers pass the trail's own slot, which growth during this call may move.
    const SnakeNodePtr head = headPoint;
    if (!head) return;
    auto found = m_snakeMap.find(head->snakeId());
    if (found == m_snakeMap.end() || !found->second) return;
    // Held for the whole call: nothing below may release the snake under us.
    const SnakePtr self = found->second;
    Snake& s = *self;
    const double hx = head->x(), hy = head->y();
    const double r = head->width() / 2;
    const int64_t phase = head->frameIndex();

    // 1. Border.
    if (std::fabs(hx) < r || std::fabs(hx - kWorldSize) < r || std::fabs(hy) < r || std::fabs(hy - kWorldSize) < r) {
        s.setDead(true);
        return;
    }

    auto inCone = [&](double px, double py, double halfAngle) {
        const double bearing = std::atan2(py - hy, px - hx);
        return MathUtils::minAngleBetweenAngle1(bearing, s.direction()) < halfAngle;
    };

    bool hasThreat = false;
    double threatX = 0, threatY = 0;
    double threatDistance = std::numeric_limits<double>::max();
    // Looks at the points of the head's phase in one cell; returns the snake touched, if any.
    auto scanPoints = [&](int64_t cell, bool testContact) -> Snake* {
        if (!validPhase(phase) || !(m_snakeNodePhases[cell] & (1u << phase))) return nullptr;
        const int64_t ownId = head->snakeId();
        // A snake's points lie together in a cell's list: each run of them looks the snake up
        // once. Nothing here changes a snake, so what the lookup found holds for the run.
        int64_t runId = ownId;
        Snake* runSnake = nullptr;
        for (const PointEntry& q : m_snakeNodeMap[cell][phase]) {
            if (q.snakeId == ownId) continue;
            if (q.snakeId != runId) {
                runId = q.snakeId;
                auto other = m_snakeMap.find(q.snakeId);
                runSnake = other == m_snakeMap.end() ? nullptr : other->second.get();
                if (runSnake && (runSnake == &s || runSnake->dead())) runSnake = nullptr;
            }
            if (!runSnake) continue;
            Snake& o = *runSnake;
            const double d = MathUtils::distanceWithX1(hx, hy, q->x(), q->y());
            if (testContact && d < r + o.width() / 2 - 10) return &o;
            if (d < threatDistance && inCone(q->x(), q->y(), s.eyeDirectionOffset())) {
                hasThreat = true;
                threatX = q->x();
                threatY = q->y();
                threatDistance = d;
            }
        }
        return nullptr;
    };

    // 2. Contact, and the threat in the head's own cells.
    const CellRange own = cellRange(hx - r, hy - r, head->width(), head->width(), 0);
    Snake* touched = nullptr;
    own.any([&](int64_t cell) { return (touched = scanPoints(cell, true)) != nullptr; });
    if (touched) {
        s.setDead(true);
        s.setKillBySnakeId(touched->snakeId());
        touched->setKill(touched->kill() + 1);
        return;
    }

    // 3. Eating. Eating removes items from these lists and may add new food to them, so
    // the lists are read again by index at every step.
    NodeSpritePtr wreckTarget;
    double wreckDistance = std::numeric_limits<double>::max();
    cellRange(hx - r, hy - r, head->width(), head->width(), 30).any([&](int64_t cell) {
        const ItemCell& list = m_nodeMap[cell];
        for (int64_t i = 0; i < static_cast<int64_t>(list.size()); ++i) {
            const NodeSpritePtr item = list[i];
            const platform::Point at = item->position();
            const double d = MathUtils::distanceWithX1(hx, hy, at.x, at.y);
            if (d < wreckDistance && item->type() == NodeSpriteTypeWreck &&
                inCone(at.x, at.y, s.wreckEyeDirectionOffset())) {
                wreckTarget = item;
                wreckDistance = d;
            }
            if (d < r + item->itemWidth() / 2 + 30) {
                removeNodeSprite(item);
                if (i >= static_cast<int64_t>(list.size()) || list[i] != item) --i;  // the next item moved into place i
                item->runAction(platform::sprite::Action::sequence(
                    {platform::sprite::Action::moveTo({hx, hy}, 0.2), platform::sprite::Action::removeFromParent()}));
                s.eat(item->type());
                if (m_foodCount <= 511) NodeSprite::randomFoodInGameLayer(s.gameLayer());
            }
        }
        return false;
    });

    // 4. Computer steering.
    if (!s.useAI()) return;
    double base = 0;
    bool nearBorder = true;
    if (hx < 100) {
        base = 0;
    } else if (hx > 3996) {
        base = kPi;
    } else if (hy < 100) {
        base = kPi / 2;
    } else if (hy > 3996) {
        base = -kPi / 2;
    } else {
        nearBorder = false;
    }
    if (nearBorder) {
        const double dest = base + MathUtils::randomWithMin(-0.17453292519943295, 0.17453292519943295);
        s.setDestDirection(wrapHeading(dest));
        s.setSpeedUp(false);
        return;
    }
    if (!hasThreat) {
        // The cells around the head's own.
        cellRange(hx - r, hy - r, head->width(), head->width(), 100).any([&](int64_t cell) {
            if (!own.contains(cell)) scanPoints(cell, false);
            return false;
        });
    }
    if (hasThreat) {
        s.setDestDirection(std::atan2(hy - threatY, hx - threatX));
        s.setSpeedUp(false);
        return;
    }
    if (wreckTarget) {
        const platform::Point at = wreckTarget->position();
        s.setDestDirection(std::atan2(at.y - hy, at.x - hx));
        s.setSpeedUp(true);
        return;
    }
    s.setSpeedUp(false);
    if (MathUtils::randomWithMin(0, 1) < 0.02) {
        const double dest = s.direction() + MathUtils::randomWithMin(-0.5235987755982988, 0.5235987755982988);
        s.setDestDirection(wrapHeading(dest));
    }
}
