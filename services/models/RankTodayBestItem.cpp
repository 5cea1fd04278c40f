/*
 * Reads the best player name and score of each of the two game modes from a ranking reply, writes
 * them to the shared preferences, and reads them back later. Whether a time-limited name is stored
 * decides whether a saved item exists at all.
 */
#include "services/models/RankTodayBestItem.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Preferences.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"

using namespace platform::jsonutil;
using platform::Preferences;

std::shared_ptr<RankTodayBestItem> RankTodayBestItem::saveBestItemTodayWithDict(const nlohmann::json& dict) {
    auto item = std::make_shared<RankTodayBestItem>();
    const auto& limit = member(dict, "challenge_top_info");
    const auto& endless = member(dict, "endless_top_info");
    // Names stay optional here so that an absent name is stored as JSON null rather than as an
    // empty string.
    std::optional<std::string> limitName = stringAt(limit, "nickname");
    std::optional<std::string> endlessName = stringAt(endless, "nickname");
    item->m_limitBestName = limitName.value_or("");
    item->m_limitBestScore = integerAt(limit, "score");
    item->m_infiniteBestName = endlessName.value_or("");
    item->m_infiniteBestScore = integerAt(endless, "score");

    auto& prefs = Preferences::standard();
    prefs.set(BEST_ITEM_LIMIT_NAME, limitName ? nlohmann::json(*limitName) : nlohmann::json());
    prefs.set(BEST_ITEM_LIMIT_SCORE, item->m_limitBestScore);
    prefs.set(BEST_ITEM_INFINITE_NAME, endlessName ? nlohmann::json(*endlessName) : nlohmann::json());
    prefs.set(BEST_ITEM_INFINITE_SCORE, item->m_infiniteBestScore);
    prefs.synchronize();
    return item;
}

// Rebuilds the item from the four keys saveBestItemTodayWithDict writes; a missing endless name
// reads as empty.
std::shared_ptr<RankTodayBestItem> RankTodayBestItem::bestItemToday() {
    auto name = PrefUtils::prefForKey(BEST_ITEM_LIMIT_NAME);
    if (!name) return nullptr;
    auto item = std::make_shared<RankTodayBestItem>();
    item->m_limitBestName = stringValue(*name);
    item->m_limitBestScore = PrefUtils::integerPrefForKey(BEST_ITEM_LIMIT_SCORE);
    auto endless = PrefUtils::prefForKey(BEST_ITEM_INFINITE_NAME);
    item->m_infiniteBestName = endless ? stringValue(*endless) : "";
    item->m_infiniteBestScore = PrefUtils::integerPrefForKey(BEST_ITEM_INFINITE_SCORE);
    return item;
}
