#pragma once
// A small world for tests: a skin catalogue whose textures have known sizes, an account,
// a game layer, and the three passes of a frame (move, check, remove and replace).
#include <cstdint>
#include <string>
#include <vector>

#include "game/world/Snake.h"
#include "platform/sprite/Node.h"

namespace worldtest {

// Texture sizes of every installed skin: body pictures 64 × 64 (bodyTextureSize 64 × 64),
// head 64 × 80, tail 64 × 32, food 64 × 64 (drawn at 0.25), wreck 48 × 48 (drawn at 0.5).
struct SkinSpec {
    int64_t id = 1;
    bool display = true;
    double probability = 1;
    int bodyTextures = 2;
    bool tail = true;
    int wreckTextures = 1;
    double headAnchorY = 0.5;
};

void installSkins(const std::vector<SkinSpec>& skins);
// Skins with ids 1..count, all displayed, equal weights.
void installSkins(int count = 5);
// Logs in an account owning the given skins.
void loginUser(const std::string& uid, const std::string& nickname, const std::vector<int64_t>& skins);
// Installs a source that returns the given values in turn, then repeats the last one.
void scriptRandom(std::vector<uint32_t> values);

platform::sprite::NodePtr makeLayer();

// The snakes of a game as the game sets them up: 20 computer snakes (30–49, 10–19 and 5
// segments), the player's 5 last, each registered before the next is made; then 512 food.
struct World {
    platform::sprite::NodePtr layer;
    std::vector<SnakePtr> snakes;
    SnakePtr mySnake;
};
World makeGameWorld();
// Pass 1 (every snake moves) and pass 2 (every head is checked).
void stepWorld(World& world);
// Pass 3: dead snakes leave the grid and fall apart; computer snakes are replaced.
void removeDeadSnakes(World& world);

// A snake of n segments laid from a head at (x, y) toward the given heading's back,
// registered in the grid.
SnakePtr placeSnake(const platform::sprite::NodePtr& layer, int64_t segments, double x, double y, double heading,
                    bool isMySnake = false);

}  // namespace worldtest
