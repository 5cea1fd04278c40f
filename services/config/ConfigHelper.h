#pragma once
// The installed server configuration and the skin queries of the game and the screens.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/config/ConfigContent.h"

class ConfigHelper {
public:
    // Installs the "data" of the configuration reply, replacing the current configuration.
    static void setConfigWithDict(const nlohmann::json& dict);
    static std::shared_ptr<ConfigContent> config();
    // The catalogue in the reply's order; empty before the first install.
    static const std::vector<SkinItemPtr>& skinArr();
    // Displayed skins, fixed by the first call for the rest of the process.
    static const std::vector<SkinItemPtr>& showSkinArr();
    // Displayed skins, then the current account's owned skins that are not displayed.
    static std::vector<SkinItemPtr> showSKinAndMySkinArr();
    // The skin with that id, else the catalogue's first; nullptr only for an empty catalogue.
    static SkinItemPtr skinItemWithId(int64_t skinId);
    // Whether the platform must share by copying the text and opening the other app.
    static bool shouldPreventOpenURLWithSharePlatform(const std::string& platformId);

    static void resetForTesting();
};
