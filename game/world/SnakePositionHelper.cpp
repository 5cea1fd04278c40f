#include "game/world/SnakePositionHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/world/GameMapManager.h"
#include "game/world/MathUtils.h"
#include "game/world/Snake.h"
#include "platform/foundation/Log.h"

using platform::Point;
using platform::Rect;

namespace {

// The length of the straight body of n segments behind its head.
double bodyLength(int64_t n) {
    return static_cast<double>(25 * n - 25);
}

// Samples points in the frame until one is accepted; after kMaxSamples the last one is used.
template <typename Accept>
Point sampleUntil(Rect frame, const char* rule, Accept accept) {
    Point p = MathUtils::randomPointInRect(frame);
    for (int samples = 1; !accept(p); ++samples) {
        if (samples >= SnakePositionHelper::kMaxSamples) {
            platform::Log::warning(platform::format("spawn rule %s found no place in %d samples; using (%.1f, %.1f)",
                                                    rule, samples, p.x, p.y));
            return p;
        }
        p = MathUtils::randomPointInRect(frame);
    }
    return p;
}

// Distance from p to the segment from a to b.
double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double f = 0;
    if (lengthSquared > 0) f = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return MathUtils::distanceWithX1(p.x, p.y, a.x + f * dx, a.y + f * dy);
}

// The least room, beyond the half widths and the room rule B asks, between the head of a snake
// going straight from `me` and the straight body from `tail` to `head` of another one going
// straight on, both at 5 units a frame, over the given number of frames.
double roomOnTheWay(Point me, double myHeading, Point head, Point tail, double heading, double halfWidths, int frames) {
    constexpr double kStep = 5;
    constexpr int kFramesApart = 5;
    const double ux = kStep * std::cos(myHeading), uy = kStep * std::sin(myHeading);
    const double vx = kStep * std::cos(heading), vy = kStep * std::sin(heading);
    double least = std::numeric_limits<double>::max();
    for (int t = 0; t <= frames; t += kFramesApart) {
        const Point at{me.x + ux * t, me.y + uy * t};
        const Point a{tail.x + vx * t, tail.y + vy * t}, b{head.x + vx * t, head.y + vy * t};
        const double room = SnakePositionHelper::kMySnakeBodyRoom + SnakePositionHelper::kMySnakeRoomPerFrame * t;
        least = std::min(least, distanceToSegment(at, a, b) - room - halfWidths);
    }
    return least;
}

// SnakePositionHelper::mySnakeClearance, given up as soon as it is known to be at most floor
// (the value returned then is at most floor too).
double clearanceAbove(Point p, double direction, double floor, SnakePositionHelper::Snakes snakes) {
    const double myHalfWidth = Snake::widthWithLength(Snake::lengthWithBodyNodesCount(5, 0)) / 2;
    double least = std::numeric_limits<double>::max();
    for (const auto& snake : snakes) {
        if (!snake || snake->dead() || snake->isMySnake() || snake->bodyData().empty()) continue;
        const SnakeNode& head = *snake->bodyData().front();
        const SnakeNode& tail = *snake->bodyData().back();
        least = std::min(
            least, MathUtils::distanceWithX1(p.x, p.y, head.x(), head.y()) - SnakePositionHelper::kMySnakeHeadRoom);
        if (least <= floor) return least;
        least =
            std::min(least, roomOnTheWay(p, direction, {head.x(), head.y()}, {tail.x(), tail.y()}, snake->direction(),
                                         myHalfWidth + snake->width() / 2, SnakePositionHelper::kMySnakeClearFrames));
        if (least <= floor) return least;
    }
    return least;
}

}  // namespace

Point SnakePositionHelper::randomHeadPos(bool isMySnake, bool addSnakeInGame, int64_t nodeCount, double diction,
                                         Point mySnakeHeadPos, Snakes snakes) {
    if (addSnakeInGame) return randomHeadPosOfAISnakeInGame(spawnFrame(), nodeCount, diction, mySnakeHeadPos, snakes);
    if (isMySnake) return randomHeadPosOfMySnakeWithNodeFrame(spawnFrame(), diction, snakes);
    return randomHeadPosOfAISnakesWithNodeFrame(spawnFrame(), nodeCount, diction);
}

Point SnakePositionHelper::randomHeadPosOfAISnakesWithNodeFrame(Rect frame, int64_t nodeCount, double direction) {
    const double l = bodyLength(nodeCount);
    return sampleUntil(frame, "A", [&](Point p) {
        const Point tail{p.x - l * std::cos(direction), p.y - l * std::sin(direction)};
        return frame.containsPoint(tail);
    });
}

Point SnakePositionHelper::randomHeadPosOfMySnakeWithNodeFrame(Rect frame, double direction, Snakes snakes) {
    // The player's first seconds of travel stay in the frame and out of the way of the
    // snakes laid before it: no game is lost before the player could act.
    const double ahead = kMySnakeClearAhead;
    auto& grid = GameMapManager::sharedManager();
    Point best{};
    bool bestInFrame = false;
    double bestRoom = -std::numeric_limits<double>::infinity();
    for (int samples = 1; samples <= kMySnakeSamples; ++samples) {
        const Point p = MathUtils::randomPointInRect(frame);
        const bool inFrame =
            frame.containsPoint({p.x + ahead * std::cos(direction), p.y + ahead * std::sin(direction)});
        if (!inFrame) {
            if (samples == 1) best = p;
            continue;
        }
        // A sample is taken with room above 0, or kept as the best with more room than the best
        // so far: below both, its room need not be worked out in full.
        const double floor = bestInFrame ? std::min(bestRoom, 0.0) : -std::numeric_limits<double>::infinity();
        const double room = clearanceAbove(p, direction, floor, snakes);
        if (room <= floor) continue;
        if (room > 0 && grid.safeForHeadPos(p)) return p;
        if (!bestInFrame || room > bestRoom) {
            best = p;
            bestInFrame = true;
            bestRoom = room;
        }
    }
    platform::Log::warning(platform::format("spawn rule B found no clear place in %d samples; using (%.1f, %.1f)",
                                            kMySnakeSamples, best.x, best.y));
    return best;
}

double SnakePositionHelper::mySnakeClearance(Point p, double direction, Snakes snakes) {
    return clearanceAbove(p, direction, -std::numeric_limits<double>::infinity(), snakes);
}

Point SnakePositionHelper::randomHeadPosOfAISnakeInGame(Rect frame, int64_t nodeCount, double direction,
                                                        Point mySnakeHeadPos, Snakes snakes) {
    const double l = bodyLength(nodeCount);
    // The player's snake in play, if any: a replacement is not laid across its way ahead.
    SnakePtr me;
    for (const auto& snake : snakes)
        if (snake && snake->isMySnake() && !snake->dead() && !snake->bodyData().empty()) me = snake;
    const double halfWidths =
        me ? (me->width() + Snake::widthWithLength(Snake::lengthWithBodyNodesCount(nodeCount, 0))) / 2 : 0;
    return sampleUntil(frame, "C", [&](Point p) {
        const Point e{p.x + l * std::cos(direction), p.y + l * std::sin(direction)};
        if (!frame.containsPoint(e)) return false;
        const Point m{(p.x + e.x) / 2, (p.y + e.y) / 2};
        if (MathUtils::getDistanceWithPoint(p, mySnakeHeadPos) <= 100 ||
            MathUtils::getDistanceWithPoint(m, mySnakeHeadPos) <= 100 ||
            MathUtils::getDistanceWithPoint(e, mySnakeHeadPos) <= 100)
            return false;
        if (!me) return true;
        const SnakeNode& head = *me->bodyData().front();
        const Point tail{p.x - l * std::cos(direction), p.y - l * std::sin(direction)};
        return roomOnTheWay({head.x(), head.y()}, me->direction(), p, tail, direction, halfWidths,
                            kReplacementClearFrames) > 0;
    });
}
