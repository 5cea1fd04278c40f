#pragma once
// Where a new snake's head goes: inside the spawn frame (100, 100, 3896, 3896), by one of
// three rules (computer snake at set-up, the player's snake, a replacement during play).
#include <cstdint>
#include <memory>
#include <span>

#include "platform/foundation/Geometry.h"

class Snake;

// The rules are given the snakes already in play (the grid's, GameMapManager::snakes()); the
// player's rule also asks the grid which cells trail points have used.
class SnakePositionHelper {
public:
    static platform::Rect spawnFrame() { return platform::makeRect(100, 100, 3896, 3896); }
    using Snakes = std::span<const std::shared_ptr<Snake>>;

    // Samples allowed to rules A and C before they give up and return their last one (logged).
    // The game's own snakes are placed within a handful of samples.
    static constexpr int kMaxSamples = 100000;

    static platform::Point randomHeadPos(bool isMySnake, bool addSnakeInGame, int64_t nodeCount, double diction,
                                         platform::Point mySnakeHeadPos, Snakes snakes);
    // Rule A: the straight body behind the head lies inside the frame; when the player's snake
    // is among the snakes given (the game lays it first), the new snake, going straight on, keeps
    // out of the player's first ways (kSetUpClearFrames and below).
    static platform::Point randomHeadPosOfAISnakesWithNodeFrame(platform::Rect frame, int64_t nodeCount,
                                                                double direction, Snakes snakes = {});
    // How far ahead of the player's new head, on its heading, the frame must reach: 5 s of
    // travel at 5 units a frame. At 1136 × 640 a border comes into view 320 (top, bottom) to
    // 568 (left, right) units ahead, so an untouched snake sees none ahead of it for its first
    // 3 s and reaches none in its first 5 s.
    static constexpr double kMySnakeClearAhead = 1500;
    // Frames in which the player's head, steered any way, must not reach the frame's edge: 2 s,
    // 600 units.
    static constexpr int kMySnakeAnyWayFrames = 120;
    // Frames in which the player's head, turning at any constant rate, must not reach the
    // frame's edge: 3 s.
    static constexpr int kMySnakeTurnFrames = 180;
    // Frames of the player's way straight ahead that must keep clear of the snakes given, as
    // they would go if nobody turned: 4 s.
    static constexpr int kMySnakeClearFrames = 240;
    // Turns, in degrees a frame, that a player circling from the first moment may hold (a wide
    // arc, and a tight circle that holds the tighter ones): each way, their paths in the first
    // kMySnakeTurnClearFrames frames keep clear of the snakes given as the way ahead does.
    static constexpr double kMySnakeTurns[] = {0.5, 2};
    static constexpr int kMySnakeTurnClearFrames = 120;
    // Frames of the player's way straight ahead, and of its turns, that the computer snakes laid
    // after it at set-up keep clear of (rule A): 5 s and 3 s. The room asked grows faster than
    // rule B's: a computer snake wanders off its straight way by a turn of up to 30° now and then.
    static constexpr int kSetUpClearFrames = 300;
    static constexpr int kSetUpTurnClearFrames = 180;
    static constexpr double kSetUpRoomPerFrame = 1.5;
    // Room kept between the player's head and another snake's body, beyond both half widths,
    // at the start; it grows with every frame looked ahead, for the turns the computer may
    // make meanwhile.
    static constexpr double kMySnakeBodyRoom = 150;
    static constexpr double kMySnakeRoomPerFrame = 0.5;
    // No other head starts nearer than this, whatever its heading.
    static constexpr double kMySnakeHeadRoom = 500;
    // Samples rule B takes before it settles for the best of them.
    static constexpr int kMySnakeSamples = 3000;
    // Rule B: the point kMySnakeClearAhead ahead lies in the frame, and so does all the head
    // can reach in kMySnakeAnyWayFrames, or in kMySnakeTurnFrames of a constant turn; no trail
    // point has been registered near the head since the grid was last cleared, and the ways
    // ahead are clear (mySnakeClearance above 0). When no sample passes within kMySnakeSamples,
    // the sample whose ways lie in the frame with the most room is used (logged).
    static platform::Point randomHeadPosOfMySnakeWithNodeFrame(platform::Rect frame, double direction, Snakes snakes);
    // The least room, in units, that a player's snake with its head at p and the given heading
    // keeps from the computer snakes given, each of them taken to go straight on, going straight
    // for kMySnakeClearFrames frames or holding a turn of kMySnakeTurns for
    // kMySnakeTurnClearFrames: negative when it comes within the room asked of a body or of a
    // head (and then exact); positive when it never does.
    static double mySnakeClearance(platform::Point p, double direction, Snakes snakes);
    // Frames of the ways ahead of the player's snake in play, going straight or holding a turn of
    // kMySnakeTurns, that a replacement, going straight, keeps the room of rule B from: 2 s.
    static constexpr int kReplacementClearFrames = 120;
    // Rule C: the next L units ahead stay in the frame and away from the player's head, and the
    // new snake's head and body keep the room of rule B from the ways ahead of the player's
    // snake, if it is among the snakes given and alive.
    static platform::Point randomHeadPosOfAISnakeInGame(platform::Rect frame, int64_t nodeCount, double direction,
                                                        platform::Point mySnakeHeadPos, Snakes snakes);
};
