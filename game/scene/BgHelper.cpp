/*
 * Lays background tiles and out-of-world border shading for a visible rectangle. Tiles come from a
 * pool the caller keeps: each call parks them all, then reuses them column by column, making and
 * attaching new ones only when the rectangle needs more. Border sprites are made once and parked.
 * Each update moves them to the positions of a table row chosen by which world edges the rectangle
 * crosses.
 */
#include "game/scene/BgHelper.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "game/scene/TextureHelper.h"
#include "platform/foundation/Numeric.h"

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::sprite::NodePtr;
using platform::sprite::Sprite;
using platform::sprite::SpritePtr;

namespace {

SpritePtr makeTile() {
    auto texture = TextureHelper::textureOfBg();
    auto tile = Sprite::create(texture);
    // Anchoring at the bottom-left makes a tile's position its corner, matching the col × 1136,
    // row × 640 grid.
    tile->setAnchorPoint({0, 0});
    // Stretch whatever the picture's size to one tile; a picture without size is left unscaled.
    const Size size = texture ? texture->size() : Size{};
    tile->setXScale(size.width > 0 ? BgHelper::kTileWidth / size.width : 1.0);
    tile->setYScale(size.height > 0 ? BgHelper::kTileHeight / size.height : 1.0);
    return tile;
}

}  // namespace

void BgHelper::setBgWithBgLayer(const NodePtr& layer, std::vector<SpritePtr>& bgSpriteArr, Rect visibleRect) {
    // Parking first sends tiles left over from a larger view off screen.
    for (auto& tile : bgSpriteArr) tile->setPosition(kTileParking);

    const double x = visibleRect.origin.x, y = visibleRect.origin.y;
    const double w = visibleRect.size.width, h = visibleRect.size.height;
    // A negative origin gets one more column on the left: x = -100 gives a quotient of about
    // -0.09, and the first column becomes -1, whose tile spans -1136 to 0.
    int64_t firstCol = platform::saturatingInt64(x / kTileWidth);
    if (x < 0) firstCol -= 1;
    // The last column is the one holding the right edge: a 1136-wide view at x = 0 gives columns 0
    // and 1.
    const int64_t lastCol = platform::saturatingInt64((x + w) / kTileWidth);
    int64_t firstRow = platform::saturatingInt64(y / kTileHeight);
    if (y < 0) firstRow -= 1;
    const int64_t lastRow = platform::saturatingInt64((y + h) / kTileHeight);
    // An inverted column range leaves every tile parked; an inverted row range does the same
    // through the empty inner loop.
    if (firstCol > lastCol) return;

    size_t index = 0;
    for (int64_t col = firstCol; col <= lastCol; ++col) {
        for (int64_t row = firstRow; row <= lastRow; ++row) {
            // The pool only grows; new tiles join the layer when one is given.
            if (index >= bgSpriteArr.size()) {
                auto tile = makeTile();
                bgSpriteArr.push_back(tile);
                if (layer) layer->addChild(tile);
            }
            bgSpriteArr[index]->setPosition({static_cast<double>(col * 1136LL), static_cast<double>(row * 640LL)});
            ++index;
        }
    }
}

void BgHelper::setupBorderWidthBgLayer(const NodePtr& layer, std::vector<SpritePtr>& borderSprites) {
    for (int i = 0; i < 3; ++i) {
        auto border = Sprite::create(platform::graphics::Color::rgb(118, 28, 27, 1.0f), Size{kTileWidth, kTileHeight});
        border->setAnchorPoint({0, 0});
        border->setZPosition(1);
        border->setPosition(kTileParking);
        if (layer) layer->addChild(border);
        borderSprites.push_back(border);
    }
}

void BgHelper::updateBorderWithBgLayer(const NodePtr& /*layer*/, std::vector<SpritePtr>& borderSprites,
                                       Rect visibleRect, double scale) {
    // Scaling by 1/scale undoes the root layer's zoom, so each border covers one screen: at scale
    // 0.5 it spans 2272 × 1280 world units.
    for (auto& border : borderSprites) border->setScale(1.0 / scale);
    const double W = kTileWidth / scale, H = kTileHeight / scale;
    const double x = visibleRect.origin.x, y = visibleRect.origin.y;
    const double w = visibleRect.size.width, h = visibleRect.size.height;
    // horizontal takes 0, 3 or 6 and vertical 0, 1 or 2, so their sum picks one of nine rows: a
    // view past the left edge and the top gives row 2. When a view crosses both opposite edges,
    // the left and bottom tests win.
    const int horizontal = x < 0 ? 0 : (x + w > kWorldSize ? 6 : 3);
    const int vertical = y < 0 ? 0 : (y + h > kWorldSize ? 2 : 1);
    const Point P = kBorderParking;
    const double S = kWorldSize;
    // A single-edge row places one strip and parks the other two sprites, and the inside row parks
    // all three. A corner row places a strip along each edge and one sprite on the corner.
    const Point table[9][3] = {
        {{-W, 0}, {-W, -H}, {0, -H}},      // left and bottom
        {{-W, y}, P, P},                   // left
        {{-W, S - H}, {-W, S}, {0, S}},    // left and top
        {{x, -H}, P, P},                   // bottom
        {P, P, P},                         // inside
        {{x, S}, P, P},                    // top
        {{S - W, -H}, {S, -H}, {S, 0}},    // right and bottom
        {{S, y}, P, P},                    // right
        {{S - W, S}, {S, S}, {S, S - H}},  // right and top
    };
    const auto& positions = table[horizontal + vertical];
    // Only the first three sprites are placed; any extra ones keep their last position.
    for (size_t i = 0; i < borderSprites.size() && i < 3; ++i) borderSprites[i]->setPosition(positions[i]);
}
