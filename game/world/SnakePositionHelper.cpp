#include "game/world/SnakePositionHelper.h"

#include <cmath>

#include "game/world/GameMapManager.h"
#include "game/world/MathUtils.h"
#include "platform/foundation/Log.h"

using platform::Point;
using platform::Rect;

namespace {

// The length of the straight body of n segments behind its head.
double bodyLength(int64_t n) {
    return static_cast<double>(25 * n - 25);
}

// Draws points in the frame until one is accepted; after kMaxDraws the last draw is used.
template <typename Accept>
Point drawUntil(Rect frame, const char* rule, Accept accept) {
    Point p = MathUtils::randomPointInRect(frame);
    for (int draws = 1; !accept(p); ++draws) {
        if (draws >= SnakePositionHelper::kMaxDraws) {
            platform::Log::warning(platform::format("spawn rule %s found no place in %d draws; using (%.1f, %.1f)",
                                                    rule, draws, p.x, p.y));
            return p;
        }
        p = MathUtils::randomPointInRect(frame);
    }
    return p;
}

}  // namespace

Point SnakePositionHelper::randomHeadPos(bool isMySnake, bool addSnakeInGame, int64_t nodeCount, double diction,
                                         Point mySnakeHeadPos) {
    if (addSnakeInGame) return randomHeadPosOfAISnakeInGame(spawnFrame(), nodeCount, diction, mySnakeHeadPos);
    if (isMySnake) return randomHeadPosOfMySnakeWithNodeFrame(spawnFrame(), diction);
    return randomHeadPosOfAISnakesWithNodeFrame(spawnFrame(), nodeCount, diction);
}

Point SnakePositionHelper::randomHeadPosOfAISnakesWithNodeFrame(Rect frame, int64_t nodeCount, double direction) {
    const double l = bodyLength(nodeCount);
    return drawUntil(frame, "A", [&](Point p) {
        const Point tail{p.x - l * std::cos(direction), p.y - l * std::sin(direction)};
        return frame.containsPoint(tail);
    });
}

Point SnakePositionHelper::randomHeadPosOfMySnakeWithNodeFrame(Rect frame, double direction) {
    // The player's first seconds of travel stay in the frame, as a replacement's do: no game
    // starts with the head a moment away from the border.
    const double ahead = kMySnakeClearAhead;
    return drawUntil(frame, "B", [&](Point p) {
        const Point e{p.x + ahead * std::cos(direction), p.y + ahead * std::sin(direction)};
        return frame.containsPoint(e) && GameMapManager::sharedManager().safeForHeadPos(p);
    });
}

Point SnakePositionHelper::randomHeadPosOfAISnakeInGame(Rect frame, int64_t nodeCount, double direction,
                                                        Point mySnakeHeadPos) {
    const double l = bodyLength(nodeCount);
    return drawUntil(frame, "C", [&](Point p) {
        const Point e{p.x + l * std::cos(direction), p.y + l * std::sin(direction)};
        if (!frame.containsPoint(e)) return false;
        const Point m{(p.x + e.x) / 2, (p.y + e.y) / 2};
        return MathUtils::getDistanceWithPoint(p, mySnakeHeadPos) > 100 &&
               MathUtils::getDistanceWithPoint(m, mySnakeHeadPos) > 100 &&
               MathUtils::getDistanceWithPoint(e, mySnakeHeadPos) > 100;
    });
}
