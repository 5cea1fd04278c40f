#pragma once
// Covers the camera's visible rectangle with pooled background tiles and shades what lies
// outside the 4096 × 4096 world with three reusable border sprites. All positions are in the
// background layer's coordinates, which are world units.
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/sprite/Sprite.h"

class BgHelper {
public:
    // Places tiles over the rectangle, reusing the pool in order and growing it when needed;
    // tiles not needed are parked.
    static void setBgWithBgLayer(const platform::sprite::NodePtr& layer,
                                 std::vector<platform::sprite::SpritePtr>& bgSpriteArr, platform::Rect visibleRect);
    // Makes the three border sprites, parked, as children of the layer.
    static void setupBorderWidthBgLayer(const platform::sprite::NodePtr& layer,
                                        std::vector<platform::sprite::SpritePtr>& borderSprites);
    // Scales the border sprites to the view and places them by which world edges the view
    // reaches past.
    static void updateBorderWithBgLayer(const platform::sprite::NodePtr& layer,
                                        std::vector<platform::sprite::SpritePtr>& borderSprites,
                                        platform::Rect visibleRect, double scale);

    static constexpr double kTileWidth = 1136;
    static constexpr double kTileHeight = 640;
    static constexpr double kWorldSize = 4096;
    static constexpr platform::Point kTileParking{-10000, -10000};
    static constexpr platform::Point kBorderParking{100000, 100000};
};
