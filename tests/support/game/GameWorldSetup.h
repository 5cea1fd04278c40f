#pragma once
// The world as a game sets it up, and the passes of a frame, for tests and benchmarks:
// a skin catalogue whose textures have known sizes, 21 snakes and 512 food items.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/world/GameMapManager.h"
#include "game/world/NodeSprite.h"
#include "game/world/Snake.h"
#include "platform/foundation/Random.h"
#include "platform/sprite/Node.h"
#include "platform/sprite/Texture.h"
#include "services/config/ConfigHelper.h"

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

inline platform::sprite::TexturePtr makeTexture(double w, double h, const std::string& name) {
    return std::make_shared<platform::sprite::Texture>(platform::Size{w, h}, name);
}

inline void installSkins(const std::vector<SkinSpec>& skins) {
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
        skin->setHeadTexture(makeTexture(64, 80, "head" + id));
        std::vector<platform::sprite::TexturePtr> body, wreck;
        for (int b = 0; b < spec.bodyTextures; ++b)
            body.push_back(makeTexture(64, 64, "body" + id + "_" + std::to_string(b)));
        for (int w = 0; w < spec.wreckTextures; ++w)
            wreck.push_back(makeTexture(48, 48, "wreck" + id + "_" + std::to_string(w)));
        skin->setBodyTextures(body);
        skin->setWreckTextures(wreck);
        if (spec.tail) skin->setTailTexture(makeTexture(64, 32, "tail" + id));
        skin->setFoodTexture(makeTexture(64, 64, "food" + id));
        skin->setBodyTextureSize({64, 64});
    }
}

// Skins with ids 1..count, all displayed, equal weights.
inline void installSkins(int count = 5) {
    std::vector<SkinSpec> skins;
    for (int i = 1; i <= count; ++i) skins.push_back(SkinSpec{.id = i});
    installSkins(skins);
}

struct World {
    platform::sprite::NodePtr layer;
    std::vector<SnakePtr> snakes;
    SnakePtr mySnake;
};

// The player's 5 segments first, then 20 computer snakes (30–49, 10–19 and 5 segments) kept out of
// its first ways; the player's snake moves last. Each is registered before the next is made; then
// 512 food.
inline World makeGameWorld() {
    World world;
    world.layer = platform::sprite::Node::create();
    auto& grid = GameMapManager::sharedManager();
    // The player's snake first, then the computer snakes; the player's moves last.
    for (int i = -1; i < 20; ++i) {
        int64_t segments = 5;
        if (i >= 0 && i <= 2) {
            segments = 30 + platform::Random::next32() % 20;
        } else if (i >= 3 && i <= 7) {
            segments = 10 + platform::Random::next32() % 10;
        }
        auto snake = Snake::randomSnakeInGameLayer(world.layer, i < 0, segments, false, {0, 0});
        if (i < 0) {
            world.mySnake = snake;
        } else {
            world.snakes.push_back(snake);
        }
        grid.addSnake(snake);
    }
    world.snakes.push_back(world.mySnake);
    for (int i = 0; i < 512; ++i) NodeSprite::randomFoodInGameLayer(world.layer);
    return world;
}

// Pass 1 (every snake moves) and pass 2 (every head is checked).
inline void stepWorld(World& world) {
    for (const auto& snake : world.snakes) snake->move();
    auto& grid = GameMapManager::sharedManager();
    for (const auto& snake : world.snakes) grid.checkCollisionAndPerformAIWithSnakeNode(snake->bodyData().front());
}

// Pass 3: dead snakes leave the grid and fall apart; computer snakes are replaced.
inline void removeDeadSnakes(World& world) {
    // Most frames nobody died: the list stays as it is (runs of a thousand games pay for it).
    if (std::none_of(world.snakes.begin(), world.snakes.end(), [](const SnakePtr& s) { return s->dead(); })) return;
    auto& grid = GameMapManager::sharedManager();
    std::vector<SnakePtr> next;
    next.reserve(world.snakes.size());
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

}  // namespace worldtest
