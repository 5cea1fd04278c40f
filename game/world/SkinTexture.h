#pragma once
// Puts a skin's picture on a sprite. A skin whose picture is missing or has no usable size
// (a broken download, a catalogue entry without images) is drawn as a plain grey square,
// so that the world never divides by a zero width or indexes an empty list.
#include <cmath>

#include "platform/sprite/Sprite.h"

class SkinTexture {
public:
    static bool usable(const platform::sprite::TexturePtr& texture) {
        if (!texture) return false;
        const double w = texture->size().width;
        return std::isfinite(w) && w > 0 && std::isfinite(texture->size().height);
    }
    // Returns whether the picture itself was usable.
    static bool apply(platform::sprite::Sprite& sprite, const platform::sprite::TexturePtr& texture,
                      double placeholderSide) {
        if (usable(texture)) {
            sprite.setTexture(texture);
            sprite.setBaseSize(texture->size());
            return true;
        }
        sprite.setTexture(nullptr);
        sprite.setColor(platform::graphics::Color::rgb(128, 128, 128));
        sprite.setBaseSize({placeholderSide, placeholderSide});
        return false;
    }
};
