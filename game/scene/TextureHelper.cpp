#include "game/scene/TextureHelper.h"

#include "game/scene/GameResources.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageCodec.h"

using platform::sprite::Texture;
using platform::sprite::TexturePtr;

namespace {
TexturePtr g_bg;

TexturePtr loadBg() {
    const auto path = GameResources::imagePath("bg");
    if (auto image = platform::graphics::loadImageFile(path)) return std::make_shared<const Texture>(image, "bg");
    // Without its picture the tile is still laid out (at the tile's own size) and draws nothing.
    platform::Log::error(platform::format("background image missing or unreadable: %s", path.c_str()));
    return std::make_shared<const Texture>(platform::Size{1136, 640}, "bg");
}
}  // namespace

TexturePtr TextureHelper::textureOfBg() {
    // Main thread only, like every caller of the scene.
    if (!g_bg) g_bg = loadBg();
    return g_bg;
}

void TextureHelper::setTextureOfBgForTesting(TexturePtr texture) {
    g_bg = std::move(texture);
}
