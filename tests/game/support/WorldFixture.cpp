/*
 * Builds and steps a game world for tests without a GameScene. It installs skins through the
 * config with named placeholder textures, logs in a user, and can replace the random source with a
 * script. makeGameWorld creates the scene's setup of 21 snakes and 512 food on one layer and
 * registers each snake in the shared grid. stepWorld and removeDeadSnakes then run a frame's
 * movement, collision checks and replacements. A reset hook registered with the test environment
 * clears the grid and snake ids.
 */
#include "tests/game/support/WorldFixture.h"

#include <cmath>
#include <memory>

#include "game/world/GameMapManager.h"
#include "game/world/NodeSprite.h"
#include "platform/foundation/Random.h"
#include "services/account/AccountManager.h"
#include "services/config/ConfigHelper.h"
#include "tests/support/TestEnvironment.h"

using platform::Size;
using platform::sprite::Texture;
using platform::sprite::TexturePtr;

namespace worldtest {

namespace {

// The hook is registered during static initialisation, so it exists before any test can ask for a
// reset.
const bool registered = testenv::registerReset([] {
    GameMapManager::sharedManager().clear();
    Snake::resetSnakeIdForTesting();
});

TexturePtr texture(double w, double h, const std::string& name) {
    return std::make_shared<Texture>(Size{w, h}, name);
}

}  // namespace

// Writes every skin into the config first and then sets textures on the parsed skins by index. The
// i-th spec is matched to the i-th entry of skinArr, so both must keep the list's order.
void installSkins(const std::vector<SkinSpec>& skins) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : skins) {
        list.push_back({{"skin_id", s.id},
                        {"name", "skin" + std::to_string(s.id)},
                        {"is_display", s.display ? 1 : 0},
                        {"use_probability", s.probability},
                        {"snake_head_anchor_y_pos", s.headAnchorY}});
    }
    ConfigHelper::setConfigWithDict({{"skins", list}});
    for (size_t i = 0; i < skins.size(); ++i) {
        const auto& spec = skins[i];
        const auto& skin = ConfigHelper::skinArr()[i];
        const std::string id = std::to_string(spec.id);
        skin->setHeadTexture(texture(64, 80, "head" + id));
        std::vector<TexturePtr> body, wreck;
        for (int b = 0; b < spec.bodyTextures; ++b)
            body.push_back(texture(64, 64, "body" + id + "_" + std::to_string(b)));
        for (int w = 0; w < spec.wreckTextures; ++w)
            wreck.push_back(texture(48, 48, "wreck" + id + "_" + std::to_string(w)));
        skin->setBodyTextures(body);
        skin->setWreckTextures(wreck);
        if (spec.tail) skin->setTailTexture(texture(64, 32, "tail" + id));
        skin->setFoodTexture(texture(64, 64, "food" + id));
        skin->setBodyTextureSize({64, 64});
    }
}

void installSkins(int count) {
    std::vector<SkinSpec> skins;
    // Ids run from 1 to count, and every other field keeps SkinSpec's defaults.
    for (int i = 1; i <= count; ++i) skins.push_back(SkinSpec{.id = i});
    installSkins(skins);
}

void loginUser(const std::string& uid, const std::string& nickname, const std::vector<int64_t>& skins) {
    AccountManager::setUserWithDict(
        {{"sid", "s"}, {"skin", skins}, {"user_info", {{"uid", uid}, {"nickname", nickname}}}}, true);
}

// The random source returns the values in order and then repeats the last one forever; an empty
// list always gives 0. For example, {3, 7} yields 3, 7, 7, 7 and so on. The shared_ptr lets every
// copy of the lambda advance the same position.
void scriptRandom(std::vector<uint32_t> values) {
    auto state = std::make_shared<std::pair<std::vector<uint32_t>, size_t>>(std::move(values), 0);
    platform::Random::setSource([state] {
        auto& [list, next] = *state;
        if (list.empty()) return 0u;
        const uint32_t v = list[std::min(next, list.size() - 1)];
        ++next;
        return v;
    });
}

platform::sprite::NodePtr makeLayer() {
    return platform::sprite::Node::create();
}

World makeGameWorld() {
    World world;
    world.layer = makeLayer();
    auto& grid = GameMapManager::sharedManager();
    // Indices 0–2 take 30 plus next32() % 20 segments (30–49), indices 3–7 take 10–19, and the
    // rest take 5; index 20 is the player. The random values are drawn in this order, so a seed or
    // a script fixes the lengths.
    for (int i = 0; i <= 20; ++i) {
        int64_t segments = 5;
        if (i <= 2)
            segments = 30 + platform::Random::next32() % 20;
        else if (i <= 7)
            segments = 10 + platform::Random::next32() % 10;
        auto snake = Snake::randomSnakeInGameLayer(world.layer, i == 20, segments, false, {0, 0});
        if (i == 20) world.mySnake = snake;
        world.snakes.push_back(snake);
        grid.addSnake(snake);
    }
    for (int i = 0; i < 512; ++i) NodeSprite::randomFoodInGameLayer(world.layer);
    return world;
}

void stepWorld(World& world) {
    // Every snake moves before any collision is checked, so each check from a head sees the other
    // snakes' new positions.
    for (const auto& snake : world.snakes) snake->move();
    auto& grid = GameMapManager::sharedManager();
    for (const auto& snake : world.snakes) grid.checkCollisionAndPerformAIWithSnakeNode(snake->bodyData().front());
}

// Keeps the living snakes in order. Each dead snake leaves the grid and dies; a dead computer
// snake is then replaced at its own place in the list by a new 5-segment snake created near the
// player's head. The player's snake is dropped without a replacement, but its head position is
// still read for any later replacements, so world.mySnake must be set whenever a computer snake
// dies.
void removeDeadSnakes(World& world) {
    auto& grid = GameMapManager::sharedManager();
    std::vector<SnakePtr> next;
    for (const auto& snake : world.snakes) {
        if (!snake->dead()) {
            next.push_back(snake);
            continue;
        }
        grid.removeSnake(snake);
        snake->die();
        if (snake == world.mySnake) continue;
        const auto head = world.mySnake->bodyNodes()[0]->position();
        auto fresh = Snake::randomSnakeInGameLayer(world.layer, false, 5, true, head);
        grid.addSnake(fresh);
        next.push_back(fresh);
    }
    world.snakes = std::move(next);
}

SnakePtr placeSnake(const platform::sprite::NodePtr& layer, int64_t segments, double x, double y, double heading,
                    bool isMySnake) {
    auto& grid = GameMapManager::sharedManager();
    auto snake = Snake::randomSnakeInGameLayer(layer, isMySnake, segments, false, {0, 0});
    // Lay the trail again from the wanted head, keeping phases and widths.
    grid.removeSnake(snake);
    snake->setDirection(heading);
    snake->setDestDirection(heading);
    // Trail point i lies 5i units behind (x, y) along the heading. For heading 0 and x = 100, the
    // points are at x = 100, 95, 90 and so on.
    for (size_t i = 0; i < snake->bodyData().size(); ++i) {
        const auto& q = snake->bodyData()[i];
        q->setX(x - 5 * std::cos(heading) * static_cast<double>(i));
        q->setY(y - 5 * std::sin(heading) * static_cast<double>(i));
    }
    snake->refreshTrailBearings();
    // Node j sits on trail point 5j, so nodes are 25 units apart. The trail must hold at least 5 ×
    // (nodes − 1) + 1 points.
    for (size_t j = 0; j < snake->bodyNodes().size(); ++j) {
        const auto& q = snake->bodyData()[5 * j];
        snake->bodyNodes()[j]->setPosition({q->x(), q->y()});
    }
    grid.addSnake(snake);
    return snake;
}

}  // namespace worldtest
