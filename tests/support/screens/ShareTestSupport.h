#pragma once
// Small helpers of the share tests: waiting for the main queue, finding popups, reading toasts.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "screens/kit/TipView.h"
#include "services/api/SnakeAPI.h"
#include "services/config/ConfigHelper.h"

namespace sharetest {

// Runs the main queue until `done` (false after `seconds` of real time).
inline bool waitFor(const std::function<bool()>& done, double seconds = 5.0) {
    return platform::RunLoop::main().runUntil(done, seconds);
}

// The last subview of `host` of type T, or nullptr.
template <typename T>
std::shared_ptr<T> find(const platform::ui::ViewPtr& host) {
    std::shared_ptr<T> found;
    for (auto& v : host->subviews())
        if (auto p = std::dynamic_pointer_cast<T>(v)) found = p;
    return found;
}

inline std::string lastToast(const platform::ui::ViewPtr& host) {
    auto toast = find<TipView>(host);
    return toast && toast->msgLabel() ? toast->msgLabel()->text() : "";
}

// Installs the configuration the game server answers (share texts and switches). With
// `keepSkins` only its share settings go into the installed configuration, whose skins (and
// their pictures) stay.
inline void installServerConfig(bool keepSkins = false) {
    bool done = false;
    SnakeAPI::configApiConfigIOSSuccess(
        [&](const nlohmann::json& data) {
            done = true;
            auto config = ConfigHelper::config();
            if (!keepSkins || !config) {
                ConfigHelper::setConfigWithDict(data);
                return;
            }
            config->setShareTitle(data.value("share_title", ""));
            config->setShareText(data.value("share_text", ""));
            config->setShareUrl(data.value("share_url", ""));
            config->setShareChannelConfig(data.value("share_channel_config", nlohmann::json::object()));
        },
        [&](const platform::Error&) { done = true; });
    waitFor([&] { return done; });
}

}  // namespace sharetest
