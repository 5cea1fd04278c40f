#pragma once
// The server's pictures, drawn in code: each skin's head, body, tail, food and wreck images,
// its shop picture and avatar, and the activity banner.
#include <cstdint>
#include <string>
#include <vector>

namespace gameserver::images {

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

enum class Pattern { Stripes, Spots, Rings, Scales, Diamond };

struct SkinLook {
    int skinId = 0;
    Colour primary, secondary, accent;
    Pattern pattern = Pattern::Stripes;
    int bodyCount = 1;
    bool tail = true;
    int wreckCount = 0;
};

// One picture: a file name and its PNG bytes.
struct Picture {
    std::string name;
    std::string png;
};

// Every picture of one skin, named "skin<id>_<part>.png".
std::vector<Picture> drawSkin(const SkinLook& look);
// The activity banner.
Picture drawActivityBanner(const std::string& name);

}  // namespace gameserver::images
