#pragma once
// A small world for tests: the game's set-up (GameWorldSetup.h), an account, a game layer,
// scripted random numbers and snakes placed by hand.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game/GameWorldSetup.h"

namespace worldtest {

// Logs in an account owning the given skins.
void loginUser(const std::string& uid, const std::string& nickname, const std::vector<int64_t>& skins);
// Installs a source that returns the given values in turn, then repeats the last one.
void scriptRandom(std::vector<uint32_t> values);

platform::sprite::NodePtr makeLayer();

// A snake of n segments laid from a head at (x, y) toward the given heading's back,
// registered in the grid.
SnakePtr placeSnake(const platform::sprite::NodePtr& layer, int64_t segments, double x, double y, double heading,
                    bool isMySnake = false);

}  // namespace worldtest
