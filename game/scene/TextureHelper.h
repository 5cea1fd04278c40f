#pragma once
// The one background texture, made from the image resource "bg" on first use and shared for
// the life of the process.
#include "platform/sprite/Texture.h"

class TextureHelper {
public:
    static platform::sprite::TexturePtr textureOfBg();
    // Replaces the shared texture (nullptr: load it again on next use).
    static void setTextureOfBgForTesting(platform::sprite::TexturePtr texture);
};
