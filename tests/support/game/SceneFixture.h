#pragma once
// A small skin catalogue with drawn pictures, and a clean world, for scene tests and benchmarks.
#include <cmath>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/scene/GameScene.h"
#include "game/world/GameMapManager.h"
#include "game/world/Snake.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "platform/graphics/Image.h"
#include "platform/sprite/Texture.h"
#include "services/config/ConfigHelper.h"

namespace scenefixture {

struct Rgb {
    int r, g, b;
};

// A round picture: a disc with a darker rim and a light spot; a head also gets two eyes.
inline platform::graphics::ImagePtr disc(int size, Rgb c, bool eyes) {
    auto image = std::make_shared<platform::graphics::Image>();
    image->width = image->height = size;
    image->rgba.assign(size_t(size) * size * 4, 0);
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            const double d = std::sqrt(dx * dx + dy * dy) / r;
            if (d > 1) continue;
            double k = d > 0.8 ? 0.6 : 1.0 - 0.25 * d;
            const double spot = std::hypot(dx + r * 0.3, dy + r * 0.3) / r;
            if (spot < 0.25) k = 1.25;
            uint8_t* p = &image->rgba[(size_t(y) * size + x) * 4];
            p[0] = uint8_t(std::min(255.0, c.r * k));
            p[1] = uint8_t(std::min(255.0, c.g * k));
            p[2] = uint8_t(std::min(255.0, c.b * k));
            p[3] = 255;
            if (eyes) {
                // Eyes look up the picture (+y, the top rows): a head is turned so that up is its heading.
                for (double ex : {-0.38, 0.38}) {
                    const double ey = -0.35;
                    if (std::hypot(dx / r - ex, dy / r - ey) < 0.24) p[0] = p[1] = p[2] = 250;
                    if (std::hypot(dx / r - ex, dy / r - ey + 0.08) < 0.12) p[0] = p[1] = p[2] = 20;
                }
            }
        }
    }
    return image;
}

inline platform::sprite::TexturePtr texture(platform::graphics::ImagePtr image, const std::string& name) {
    return std::make_shared<const platform::sprite::Texture>(std::move(image), name);
}

// Installs `count` displayed skins with pictures of known sizes: body 64, head 64, food 24.
inline void installSkins(int count = 6) {
    static const Rgb colours[] = {{235, 87, 87},   {242, 201, 76}, {111, 207, 151}, {86, 204, 242},
                                  {187, 107, 217}, {242, 153, 74}, {240, 240, 240}, {45, 156, 219}};
    nlohmann::json skins = nlohmann::json::array();
    for (int i = 1; i <= count; ++i) {
        skins.push_back({{"skin_id", i},
                         {"name", "skin " + std::to_string(i)},
                         {"is_display", 1},
                         {"use_probability", 1.0},
                         {"snake_head_anchor_y_pos", 0.5},
                         {"cost", 0}});
    }
    ConfigHelper::setConfigWithDict({{"skins", skins}});
    int i = 0;
    for (const auto& skin : ConfigHelper::skinArr()) {
        const Rgb c = colours[i++ % (sizeof(colours) / sizeof(colours[0]))];
        const Rgb dark{c.r * 3 / 4, c.g * 3 / 4, c.b * 3 / 4};
        skin->setHeadTexture(texture(disc(64, c, true), "head"));
        skin->setBodyTextures({texture(disc(64, c, false), "body1"), texture(disc(64, dark, false), "body2")});
        skin->setTailTexture(nullptr);
        skin->setWreckTextures({texture(disc(32, c, false), "wreck")});
        skin->setFoodTexture(texture(disc(24, c, false), "food"));
        skin->setBodyTextureSize({64, 64});
    }
}

// Empties the shared grid and restarts snake ids, as a new process would have them.
inline void resetWorld() {
    GameMapManager::sharedManager().clear();
    Snake::resetSnakeIdForTesting();
}

// A game set up as the game screen sets it up, on a clock the caller moves, with a seeded
// random source, silent and reporting its score nowhere. stopGame() undoes it.
inline GameScenePtr startGame(int64_t mode, const std::shared_ptr<platform::ManualClock>& clock, int skins = 6,
                              uint64_t seed = 20261214) {
    installSkins(skins);
    resetWorld();
    platform::Random::seed(seed);
    platform::Clock::install(clock);
    GameScene::setScoreReporter([](int64_t, int64_t, int64_t) {});
    auto scene = GameScene::initWithSize({1136, 640});
    scene->setMode(mode);
    scene->setSoundPlayer([](const std::string&) {});
    scene->didMoveToView();
    return scene;
}

inline void stopGame(GameScene& scene) {
    scene.gameOver();
    GameScene::setScoreReporter(nullptr);
    platform::Clock::install(nullptr);
    resetWorld();
}

}  // namespace scenefixture
