#include "game/world/SnakePositionHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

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

constexpr double kSpawnStep = 5;    // units a frame, not boosting
constexpr int kWayFramesApart = 5;  // frames between the points of a way that are looked at
constexpr double kDegree = std::numbers::pi / 180;

// Where a head that starts at the origin with the given heading and turns by `turn` every frame
// (0: straight) is after each frame, as Snake::move takes it: the heading turns, then the head
// steps. visit(frame, offset) for frames 1 … frames.
template <typename Visit>
void walkTurning(double heading, double turn, int frames, Visit visit) {
    const double c = std::cos(turn), s = std::sin(turn);
    double ux = std::cos(heading), uy = std::sin(heading);
    Point at{};
    for (int frame = 1; frame <= frames; ++frame) {
        const double x = ux * c - uy * s;
        uy = ux * s + uy * c;
        ux = x;
        at = {at.x + kSpawnStep * ux, at.y + kSpawnStep * uy};
        visit(frame, at);
    }
}

// A way the player's head may take from its spawn: its offsets from the spawn at frames 0,
// kWayFramesApart, 2·kWayFramesApart, …
using Way = std::vector<Point>;

Way straightWay(double heading, int frames) {
    const double ux = kSpawnStep * std::cos(heading), uy = kSpawnStep * std::sin(heading);
    Way way;
    for (int t = 0; t <= frames; t += kWayFramesApart) way.push_back({ux * t, uy * t});
    return way;
}

Way turningWay(double heading, double turn, int frames) {
    Way way{{0, 0}};
    walkTurning(heading, turn, frames, [&](int frame, Point at) {
        if (frame % kWayFramesApart == 0) way.push_back(at);
    });
    return way;
}

// The player's snake among those given, when it is alive.
SnakePtr playerIn(SnakePositionHelper::Snakes snakes) {
    for (const auto& snake : snakes)
        if (snake && snake->isMySnake() && !snake->dead() && !snake->bodyData().empty()) return snake;
    return nullptr;
}

// How long SpawnRoom follows the player's ways, the room it asks, and the player's snake's width
// (a new one's unless given).
struct RoomAsked {
    int straightFrames = SnakePositionHelper::kMySnakeClearFrames;
    int turnFrames = SnakePositionHelper::kMySnakeTurnClearFrames;
    double roomPerFrame = SnakePositionHelper::kMySnakeRoomPerFrame;
    double myWidth = Snake::widthWithLength(Snake::lengthWithBodyNodesCount(5, 0));
};

// What rule B weighs a sample against, worked out once for its heading and the snakes given:
// the ways the player's head may take (straight on, and each turn of kMySnakeTurns held either
// way), and the computer snakes' straight bodies. Rules A and C ask it of one new snake at a time.
class SpawnRoom {
public:
    SpawnRoom(double heading, SnakePositionHelper::Snakes snakes, const RoomAsked& asked = {})
        : m_roomPerFrame(asked.roomPerFrame), m_myHalfWidth(asked.myWidth / 2) {
        m_ways.push_back(straightWay(heading, asked.straightFrames));
        for (double degrees : SnakePositionHelper::kMySnakeTurns) {
            for (double turn : {degrees * kDegree, -degrees * kDegree})
                m_ways.push_back(turningWay(heading, turn, asked.turnFrames));
        }
        for (const Way& way : m_ways) {
            m_reach.resize(std::max(m_reach.size(), way.size()), 0.0);
            for (size_t k = 0; k < way.size(); ++k)
                m_reach[k] = std::max(m_reach[k], MathUtils::distanceWithX1(0, 0, way[k].x, way[k].y));
        }
        for (const auto& snake : snakes) {
            if (!snake || snake->dead() || snake->isMySnake() || snake->bodyData().empty()) continue;
            const SnakeNode& head = *snake->bodyData().front();
            const SnakeNode& tail = *snake->bodyData().back();
            m_others.push_back(other({head.x(), head.y()}, {tail.x(), tail.y()}, snake->direction(), snake->width()));
        }
    }

    // Whether a computer snake laid straight from `tail` to `head` with the given heading and
    // width, going straight on, keeps the room asked from every way of a player's head at p.
    bool keepsClear(Point p, Point head, Point tail, double heading, double width) const {
        return room(p, other(head, tail, heading, width), 0) > 0;
    }

    // The least room on the ways from p, as SnakePositionHelper::mySnakeClearance: exact when it
    // is at most 0 (a positive value says only that there is room), and given up as soon as it
    // is known to be at most floor (the value returned then is at most floor too).
    double clearanceAbove(Point p, double floor) {
        double least = std::numeric_limits<double>::max();
        for (size_t i = 0; i < m_others.size(); ++i) {
            least = std::min(least, room(p, m_others[i], least));
            if (least <= floor) {
                // Samples near this one likely meet the same snake first: it is asked first next time.
                std::rotate(m_others.begin(), m_others.begin() + static_cast<std::ptrdiff_t>(i),
                            m_others.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return least;
            }
        }
        return least;
    }

private:
    struct Other {
        Point head, tail;
        double vx, vy;  // a frame's step
        double halfWidths;
    };

    Other other(Point head, Point tail, double heading, double width) const {
        return {head, tail, kSpawnStep * std::cos(heading), kSpawnStep * std::sin(heading), m_myHalfWidth + width / 2};
    }

    // The least room from p against one snake, where it is below both 0 and `below`; otherwise a
    // value that is not.
    double room(Point p, const Other& o, double below) const {
        double least = MathUtils::distanceWithX1(p.x, p.y, o.head.x, o.head.y) - SnakePositionHelper::kMySnakeHeadRoom;
        for (size_t k = 0; k < m_reach.size(); ++k) {
            const int t = static_cast<int>(k) * kWayFramesApart;
            const Point a{o.tail.x + o.vx * t, o.tail.y + o.vy * t}, b{o.head.x + o.vx * t, o.head.y + o.vy * t};
            const double asked = SnakePositionHelper::kMySnakeBodyRoom + m_roomPerFrame * t + o.halfWidths;
            // Every way is within m_reach[k] of p at this time: none comes nearer than this.
            const double bound = distanceToSegment(p, a, b) - m_reach[k] - asked;
            if (bound > 0 || bound >= std::min(least, below)) continue;
            for (const Way& way : m_ways) {
                if (k >= way.size()) continue;
                least = std::min(least, distanceToSegment({p.x + way[k].x, p.y + way[k].y}, a, b) - asked);
            }
        }
        return least;
    }

    double m_roomPerFrame;
    double m_myHalfWidth;
    std::vector<Way> m_ways;
    std::vector<double> m_reach;  // by time: the farthest any way is from the spawn
    std::vector<Other> m_others;
};

// The box, around the spawn, that the player's head can reach: anywhere within 2 s of travel,
// and along any constant turn up to 2° a frame for 3 s (a tighter turn circles within the 2 s
// reach), sampled every 0.05°.
struct Reach {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

Reach playerReach(double heading) {
    const double anyWay = kSpawnStep * SnakePositionHelper::kMySnakeAnyWayFrames;
    Reach r{-anyWay, anyWay, -anyWay, anyWay};
    constexpr int kRates = 40;
    constexpr double kRateStep = 2.0 / kRates;
    for (int i = 1; i <= kRates; ++i) {
        for (double turn : {i * kRateStep * kDegree, -i * kRateStep * kDegree}) {
            walkTurning(heading, turn, SnakePositionHelper::kMySnakeTurnFrames, [&](int, Point at) {
                r.minX = std::min(r.minX, at.x);
                r.maxX = std::max(r.maxX, at.x);
                r.minY = std::min(r.minY, at.y);
                r.maxY = std::max(r.maxY, at.y);
            });
        }
    }
    return r;
}

// The ways ahead of the player's snake among those given, when it is alive, for rules A and C to
// keep a new computer snake out of (with the room asked, at the player's own width).
class PlayerWays {
public:
    PlayerWays(SnakePositionHelper::Snakes snakes, RoomAsked asked) {
        const SnakePtr me = playerIn(snakes);
        if (!me) return;
        asked.myWidth = me->width();
        m_room.emplace(me->direction(), SnakePositionHelper::Snakes{}, asked);
        m_head = {me->bodyData().front()->x(), me->bodyData().front()->y()};
    }

    // Whether a computer snake laid straight from `tail` to `head` keeps clear of them (always,
    // without a player).
    bool keepsClear(Point head, Point tail, double heading, double width) const {
        return !m_room || m_room->keepsClear(m_head, head, tail, heading, width);
    }

private:
    std::optional<SpawnRoom> m_room;
    Point m_head{};
};

}  // namespace

Point SnakePositionHelper::randomHeadPos(bool isMySnake, bool addSnakeInGame, int64_t nodeCount, double diction,
                                         Point mySnakeHeadPos, Snakes snakes) {
    if (addSnakeInGame) return randomHeadPosOfAISnakeInGame(spawnFrame(), nodeCount, diction, mySnakeHeadPos, snakes);
    if (isMySnake) return randomHeadPosOfMySnakeWithNodeFrame(spawnFrame(), diction, snakes);
    return randomHeadPosOfAISnakesWithNodeFrame(spawnFrame(), nodeCount, diction, snakes);
}

Point SnakePositionHelper::randomHeadPosOfAISnakesWithNodeFrame(Rect frame, int64_t nodeCount, double direction,
                                                                Snakes snakes) {
    const double l = bodyLength(nodeCount);
    // The player's snake, when it is laid first: the computer snakes keep out of its first ways.
    const PlayerWays player(snakes, RoomAsked{.straightFrames = kSetUpClearFrames,
                                              .turnFrames = kSetUpTurnClearFrames,
                                              .roomPerFrame = kSetUpRoomPerFrame});
    const double width = Snake::widthWithLength(Snake::lengthWithBodyNodesCount(nodeCount, 0));
    return sampleUntil(frame, "A", [&](Point p) {
        const Point tail{p.x - l * std::cos(direction), p.y - l * std::sin(direction)};
        if (!frame.containsPoint(tail)) return false;
        return player.keepsClear(p, tail, direction, width);
    });
}

Point SnakePositionHelper::randomHeadPosOfMySnakeWithNodeFrame(Rect frame, double direction, Snakes snakes) {
    // The player's first seconds of travel stay in the frame and out of the way of the snakes
    // laid before it, whether the player steers or not: no game is lost before the player could
    // act, nor by a player who circles from the first moment.
    const double ahead = kMySnakeClearAhead;
    const Reach reach = playerReach(direction);
    SpawnRoom spawnRoom(direction, snakes);
    auto& grid = GameMapManager::sharedManager();
    Point best{};
    bool bestInFrame = false;
    double bestRoom = -std::numeric_limits<double>::infinity();
    for (int samples = 1; samples <= kMySnakeSamples; ++samples) {
        const Point p = MathUtils::randomPointInRect(frame);
        const bool inFrame =
            frame.containsPoint({p.x + ahead * std::cos(direction), p.y + ahead * std::sin(direction)}) &&
            frame.containsPoint({p.x + reach.minX, p.y + reach.minY}) &&
            frame.containsPoint({p.x + reach.maxX, p.y + reach.maxY});
        if (!inFrame) {
            if (samples == 1) best = p;
            continue;
        }
        // A sample is taken with room above 0, or kept as the best with more room than the best
        // so far: below both, its room need not be worked out in full.
        const double floor = bestInFrame ? std::min(bestRoom, 0.0) : -std::numeric_limits<double>::infinity();
        const double room = spawnRoom.clearanceAbove(p, floor);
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
    return SpawnRoom(direction, snakes).clearanceAbove(p, -std::numeric_limits<double>::infinity());
}

Point SnakePositionHelper::randomHeadPosOfAISnakeInGame(Rect frame, int64_t nodeCount, double direction,
                                                        Point mySnakeHeadPos, Snakes snakes) {
    const double l = bodyLength(nodeCount);
    // The player's snake in play, if any: a replacement is not laid across its ways ahead.
    const PlayerWays player(
        snakes, RoomAsked{.straightFrames = kReplacementClearFrames, .turnFrames = kReplacementClearFrames});
    const double width = Snake::widthWithLength(Snake::lengthWithBodyNodesCount(nodeCount, 0));
    return sampleUntil(frame, "C", [&](Point p) {
        const Point e{p.x + l * std::cos(direction), p.y + l * std::sin(direction)};
        if (!frame.containsPoint(e)) return false;
        const Point m{(p.x + e.x) / 2, (p.y + e.y) / 2};
        if (MathUtils::getDistanceWithPoint(p, mySnakeHeadPos) <= 100 ||
            MathUtils::getDistanceWithPoint(m, mySnakeHeadPos) <= 100 ||
            MathUtils::getDistanceWithPoint(e, mySnakeHeadPos) <= 100)
            return false;
        const Point tail{p.x - l * std::cos(direction), p.y - l * std::sin(direction)};
        return player.keepsClear(p, tail, direction, width);
    });
}
