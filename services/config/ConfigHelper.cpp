/*
 * Keeps the installed configuration and a cached list of displayed skins in one function-local
 * static state, and answers skin and share questions from it. setConfigWithDict replaces the
 * content, skinArr reads through it, showSkinArr caches its first result, and the other queries
 * recompute on each call. Only resetForTesting clears the cached list.
 */
#include "services/config/ConfigHelper.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "services/account/AccountManager.h"

using namespace platform::jsonutil;

namespace {

struct ConfigState {
    std::shared_ptr<ConfigContent> config;
    // Empty until showSkinArr first runs; setConfigWithDict leaves it alone, so a later install
    // does not change it.
    std::optional<std::vector<SkinItemPtr>> shownSkins;
};

ConfigState& state() {
    static ConfigState s;
    return s;
}

}  // namespace

void ConfigHelper::setConfigWithDict(const nlohmann::json& dict) {
    auto content = std::make_shared<ConfigContent>();
    // Installed first and then filled; holders of the previous content keep their own unchanged
    // object.
    state().config = content;
    content->setShareTitle(stringAt(dict, "share_title").value_or(""));
    content->setShareText(stringAt(dict, "share_text").value_or(""));
    content->setShareUrl(stringAt(dict, "share_url").value_or(""));
    std::vector<SkinItemPtr> skins;
    const auto& list = member(dict, "skins");
    // A missing or non-array skins value gives an empty catalogue; every array element becomes an
    // item.
    if (list.is_array())
        for (const auto& e : list) skins.push_back(SkinItem::itemFromDict(e));
    content->setSkinArr(std::move(skins));
    content->setShareChannelConfig(member(dict, "share_channel_config"));
}

std::shared_ptr<ConfigContent> ConfigHelper::config() {
    return state().config;
}

const std::vector<SkinItemPtr>& ConfigHelper::skinArr() {
    static const std::vector<SkinItemPtr> empty;
    return state().config ? state().config->skinArr() : empty;
}

const std::vector<SkinItemPtr>& ConfigHelper::showSkinArr() {
    auto& kept = state().shownSkins;
    if (!kept) {
        // Emplaced before filling, so an empty result is cached too and not rebuilt.
        kept.emplace();
        for (const auto& skin : skinArr())
            if (skin->display()) kept->push_back(skin);
    }
    return *kept;
}

std::vector<SkinItemPtr> ConfigHelper::showSKinAndMySkinArr() {
    std::vector<SkinItemPtr> result;
    // Ids already listed, so an owned skin that is displayed is not added twice.
    std::set<int64_t> shown;
    for (const auto& skin : skinArr()) {
        if (!skin->display()) continue;
        result.push_back(skin);
        shown.insert(skin->skinId());
    }
    if (auto user = AccountManager::currentUser()) {
        for (int64_t id : user->skinIdArr()) {
            if (shown.count(id)) continue;
            // An owned id unknown to the catalogue gets the first skin through the fallback:
            // catalogue {1 shown, 2 hidden} and owned {2, 9} give 1, 2, 1.
            if (auto skin = skinItemWithId(id)) result.push_back(skin);
        }
    }
    return result;
}

SkinItemPtr ConfigHelper::skinItemWithId(int64_t skinId) {
    const auto& skins = skinArr();
    for (const auto& skin : skins)
        if (skin->skinId() == skinId) return skin;
    if (skins.empty()) {
        platform::Log::error(
            platform::format("skin %lld asked for, but the skin catalogue is empty", static_cast<long long>(skinId)));
        return nullptr;
    }
    return skins.front();
}

bool ConfigHelper::shouldPreventOpenURLWithSharePlatform(const std::string& platformId) {
    static const std::pair<const char*, const char*> channels[] = {{"qzone", "qq_circle"},
                                                                   {"qq", "qq_friend"},
                                                                   {"wxtimeline", "wechat_circle"},
                                                                   {"wxsession", "wechat_friend"},
                                                                   {"sina", "weibo"}};
    // A known platform id is looked up under its channel key; only the value 2 there blocks
    // opening, and with no config installed it is not blocked.
    for (const auto& [id, channel] : channels) {
        if (platformId != id) continue;
        if (!state().config) return false;
        return integerAt(state().config->shareChannelConfig(), channel) == 2;
    }
    // A platform id missing from the table is always blocked.
    return true;
}

void ConfigHelper::resetForTesting() {
    state().config.reset();
    state().shownSkins.reset();
}
