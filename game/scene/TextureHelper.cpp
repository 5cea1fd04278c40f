#include "game/scene/TextureHelper.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Resources.h"

using platform::sprite::Texture;
using platform::sprite::TexturePtr;

namespace {
TexturePtr g_bg;

TexturePtr loadBg() {
    if (auto image = platform::ui::Resources::image("bg")) return std::make_shared<const Texture>(image, "bg");
    // Without its picture the tile is still laid out (at the tile's own size) and draws nothing.
    platform::Log::error("background image \"bg\" missing or unreadable");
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
