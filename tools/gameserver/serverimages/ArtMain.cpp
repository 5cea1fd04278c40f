// coiltrek-gameserver-images OUTPUT_DIR
// Draws every picture of the server's content into OUTPUT_DIR (resources/server/images). The
// looks here must match the skins of resources/server/content.json.
#include <filesystem>
#include <iostream>

#include "platform/foundation/Directories.h"
#include "tools/gameserver/serverimages/SkinArt.h"

using gameserver::images::Colour;
using gameserver::images::Pattern;
using gameserver::images::SkinLook;

int main(int argc, char** argv) {
    // Any other argument count prints the usage and exits with 2.
    if (argc != 2) {
        std::cerr << "usage: coiltrek-gameserver-images OUTPUT_DIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // Creates the folder and any missing parents; an existing one is kept.
    std::filesystem::create_directories(out);
    // id, primary, secondary, accent, pattern, bodies, tail, wrecks
    const SkinLook looks[] = {
        {1, {0.30f, 0.72f, 0.35f}, {0.85f, 0.95f, 0.55f}, {0.6f, 1.0f, 0.5f}, Pattern::Stripes, 2, true, 0},
        {2, {0.90f, 0.30f, 0.15f}, {1.0f, 0.75f, 0.2f}, {1.0f, 0.55f, 0.2f}, Pattern::Spots, 2, true, 2},
        {3, {0.15f, 0.45f, 0.85f}, {0.6f, 0.9f, 1.0f}, {0.3f, 0.8f, 1.0f}, Pattern::Rings, 3, false, 1},
        {4, {0.85f, 0.65f, 0.15f}, {0.55f, 0.35f, 0.05f}, {1.0f, 0.9f, 0.4f}, Pattern::Scales, 2, true, 2},
        {5, {0.55f, 0.25f, 0.80f}, {0.9f, 0.7f, 1.0f}, {0.8f, 0.5f, 1.0f}, Pattern::Diamond, 1, true, 0},
        {6, {0.18f, 0.20f, 0.26f}, {0.2f, 0.85f, 0.9f}, {0.3f, 1.0f, 0.9f}, Pattern::Stripes, 2, false, 2},
        {7, {0.95f, 0.55f, 0.70f}, {1.0f, 0.9f, 0.95f}, {1.0f, 0.7f, 0.85f}, Pattern::Spots, 2, true, 1},
        {8, {0.88f, 0.93f, 0.98f}, {0.55f, 0.75f, 0.95f}, {0.7f, 0.9f, 1.0f}, Pattern::Rings, 1, true, 0},
        {9, {1.0f, 0.50f, 0.40f}, {1.0f, 0.85f, 0.7f}, {1.0f, 0.6f, 0.5f}, Pattern::Scales, 2, true, 1},
    };
    // Everything is drawn before anything is written.
    std::vector<gameserver::images::Picture> pictures;
    for (const auto& look : looks) {
        // Each skin gives four fixed pictures plus its bodies, tail and wrecks: skin 3 gives 4 + 3
        // + 0 + 1 = 8, and these looks give 69 in all.
        auto skin = gameserver::images::drawSkin(look);
        pictures.insert(pictures.end(), skin.begin(), skin.end());
    }
    // The banner is added last, under its own name rather than a skin prefix.
    pictures.push_back(gameserver::images::drawActivityBanner("activity_checkin.png"));
    for (const auto& p : pictures) {
        // An empty encoding counts as a failure; the first failure exits with 1 and leaves the
        // pictures already written in place.
        if (p.png.empty() || !platform::writeFileAtomically(out / p.name, p.png, 0644)) {
            std::cerr << "cannot write " << (out / p.name).string() << "\n";
            return 1;
        }
    }
    // With these looks the count printed is 70.
    std::cout << pictures.size() << " pictures written to " << out.string() << "\n";
    return 0;
}
