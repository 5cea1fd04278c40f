/*
 * Sets up world state for tests and keeps it clean between them: a registered reset empties the
 * shared grid and restarts snake ids, loginUser installs an account, scriptRandom replaces the
 * random source with a fixed list, and placeSnake lays a snake by hand. placeSnake takes a snake
 * the game makes, lifts it out of the grid, redraws its trail in a straight line from the wanted
 * head, then adds it back.
 */
#include "tests/support/game/WorldFixture.h"

#include <cmath>
#include <memory>

#include "game/world/GameMapManager.h"
#include "game/world/NodeSprite.h"
#include "platform/foundation/Random.h"
#include "services/account/AccountManager.h"
#include "services/config/ConfigHelper.h"
#include "tests/support/TestEnvironment.h"

namespace worldtest {

namespace {

// Registered once at static initialisation, so the test environment's resets also clear the grid
// and the snake ids.
const bool registered = testenv::registerReset([] {
    GameMapManager::sharedManager().clear();
    Snake::resetSnakeIdForTesting();
});

}  // namespace

void loginUser(const std::string& uid, const std::string& nickname, const std::vector<int64_t>& skins) {
    AccountManager::setUserWithDict(
        {{"sid", "s"}, {"skin", skins}, {"user_info", {{"uid", uid}, {"nickname", nickname}}}}, true);
}

void scriptRandom(std::vector<uint32_t> values) {
    // List and cursor live in one shared object that each copy of the source lambda keeps alive.
    auto state = std::make_shared<std::pair<std::vector<uint32_t>, size_t>>(std::move(values), 0);
    platform::Random::setSource([state] {
        auto& [list, next] = *state;
        // An empty list gives 0 every draw; past the end the index clamps, so {3, 7} yields 3, 7,
        // 7, 7.
        if (list.empty()) return 0u;
        const uint32_t v = list[std::min(next, list.size() - 1)];
        ++next;
        return v;
    });
}

platform::sprite::NodePtr makeLayer() {
    return platform::sprite::Node::create();
}

SnakePtr placeSnake(const platform::sprite::NodePtr& layer, int64_t segments, double x, double y, double heading,
                    bool isMySnake) {
    auto& grid = GameMapManager::sharedManager();
    auto snake = Snake::randomSnakeInGameLayer(layer, isMySnake, segments, false, {0, 0});
    // Lay the trail again from the wanted head, keeping phases and widths.
    grid.removeSnake(snake);
    snake->setDirection(heading);
    snake->setDestDirection(heading);
    for (size_t i = 0; i < snake->bodyData().size(); ++i) {
        const auto& q = snake->bodyData()[i];
        // Trail points sit 5 apart behind the head: heading 0 and head (100, 50) put point 2 at
        // (90, 50).
        q->setX(x - 5 * std::cos(heading) * static_cast<double>(i));
        q->setY(y - 5 * std::sin(heading) * static_cast<double>(i));
    }
    snake->refreshTrailBearings();
    for (size_t j = 0; j < snake->bodyNodes().size(); ++j) {
        // Node j sits on trail point 5j, so the trail needs at least 5 points per node.
        const auto& q = snake->bodyData()[5 * j];
        snake->bodyNodes()[j]->setPosition({q->x(), q->y()});
    }
    grid.addSnake(snake);
    return snake;
}

}  // namespace worldtest
