#pragma once
// Where a new snake's head goes: inside the spawn frame (100, 100, 3896, 3896), by one of
// three rules (computer snake at set-up, the player's snake, a replacement during play).
#include <cstdint>

#include "platform/foundation/Geometry.h"

class SnakePositionHelper {
public:
    static platform::Rect spawnFrame() { return platform::makeRect(100, 100, 3896, 3896); }
    // Draws allowed to each rule before it gives up and returns its last draw (logged).
    // The game's own snakes are placed within a handful of draws.
    static constexpr int kMaxDraws = 100000;

    static platform::Point randomHeadPos(bool isMySnake, bool addSnakeInGame, int64_t nodeCount, double diction,
                                         platform::Point mySnakeHeadPos);
    // Rule A: the straight body behind the head lies inside the frame.
    static platform::Point randomHeadPosOfAISnakesWithNodeFrame(platform::Rect frame, int64_t nodeCount,
                                                                double direction);
    // How far ahead of the player's new head, on its heading, the frame must reach: 2 s of
    // travel at 5 units a frame.
    static constexpr double kMySnakeClearAhead = 600;
    // Rule B: the point kMySnakeClearAhead ahead lies in the frame, and no trail point has been
    // registered near the head since the grid was last cleared.
    static platform::Point randomHeadPosOfMySnakeWithNodeFrame(platform::Rect frame, double direction);
    // Rule C: the next L units ahead stay in the frame and away from the player's head.
    static platform::Point randomHeadPosOfAISnakeInGame(platform::Rect frame, int64_t nodeCount, double direction,
                                                        platform::Point mySnakeHeadPos);
};
