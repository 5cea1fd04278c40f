#include "game/world/NodeSprite.h"

#include <set>

#include "game/world/GameMapManager.h"
#include "game/world/MathUtils.h"
#include "game/world/SkinTexture.h"
#include "game/world/Snake.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "services/config/ConfigHelper.h"

using platform::sprite::TexturePtr;

namespace {

// A skin with a broken picture is reported once per process, not for each of its items.
void warnOnce(int64_t skinId, const char* what) {
    static std::set<std::pair<int64_t, std::string>> reported;
    if (!reported.emplace(skinId, what).second) return;
    platform::Log::warning(platform::format("skin %lld: %s", static_cast<long long>(skinId), what));
}

// The picture of a wreck piece: one of the wreck pictures, else one of the body pictures
// (as the loading screen does for skins without wreck pictures), else the food picture.
TexturePtr wreckTexture(const SkinItem& skin) {
    const auto* list = &skin.wreckTextures();
    if (list->empty()) {
        warnOnce(skin.skinId(), "no wreck pictures; wreck pieces use the body pictures");
        list = &skin.bodyTextures();
    }
    if (list->empty()) return skin.foodTexture();
    return (*list)[platform::Random::next32() % list->size()];
}

}  // namespace

NodeSpritePtr NodeSprite::makeNodeSpriteWithType(int64_t type, int64_t color, platform::Point position,
                                                 const NodePtr& layer) {
    const SkinItemPtr skin = ConfigHelper::skinItemWithId(color);
    if (!skin) {
        platform::Log::error("no skin to draw an item with: the skin catalogue is empty");
        return nullptr;
    }
    const TexturePtr texture = type == NodeSpriteTypeFood ? skin->foodTexture() : wreckTexture(*skin);
    // The item and its count in one allocation: a game's set-up makes 512 of them.
    struct MadeNodeSprite : NodeSprite {};
    NodeSpritePtr item = std::make_shared<MadeNodeSprite>();
    item->m_type = type;
    const double drawnWidth = item->itemWidth();
    if (!SkinTexture::apply(*item, texture, drawnWidth)) warnOnce(skin->skinId(), "item picture missing or empty");
    item->setScale(drawnWidth / item->baseSize().width);
    item->setZPosition(100);
    item->setPosition(position);
    if (layer) layer->addChild(item);
    GameMapManager::sharedManager().addNodeSprite(item);
    return item;
}

NodeSpritePtr NodeSprite::makeFoodWithColor(int64_t color, platform::Point position, const NodePtr& layer) {
    return makeNodeSpriteWithType(NodeSpriteTypeFood, color, position, layer);
}

NodeSpritePtr NodeSprite::randomFoodInGameLayer(const NodePtr& layer) {
    const size_t count = ConfigHelper::skinArr().size();
    if (count == 0) {
        platform::Log::error("no food made: the skin catalogue is empty");
        return nullptr;
    }
    const int64_t color = static_cast<int64_t>(platform::Random::next32() % count) + 1;
    const double x = MathUtils::randomWithMin(20, 4056);
    const double y = MathUtils::randomWithMin(20, 4056);
    return makeFoodWithColor(color, {x, y}, layer);
}

void NodeSprite::makeWreckWithSnake(const Snake& snake, const NodePtr& layer) {
    const int64_t color = snake.skin() ? snake.skin()->skinId() : 0;
    for (const auto& segment : snake.bodyNodes()) {
        const double dx = MathUtils::randomWithMin(-20, 20);
        const double dy = MathUtils::randomWithMin(-20, 20);
        const platform::Point p = segment->position();
        makeNodeSpriteWithType(NodeSpriteTypeWreck, color, {p.x + dx, p.y + dy}, layer);
    }
}
