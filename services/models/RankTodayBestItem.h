#pragma once
// Today's best name and score of each game mode, kept in the preferences.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class RankTodayBestItem {
public:
    // Reads the today's-best reply data, stores it durably and returns it.
    static std::shared_ptr<RankTodayBestItem> saveBestItemTodayWithDict(const nlohmann::json& dict);
    // The stored item; nullptr when no time-limited name is stored.
    static std::shared_ptr<RankTodayBestItem> bestItemToday();

    const std::string& limitBestName() const { return m_limitBestName; }
    void setLimitBestName(std::string v) { m_limitBestName = std::move(v); }
    int64_t limitBestScore() const { return m_limitBestScore; }
    void setLimitBestScore(int64_t v) { m_limitBestScore = v; }
    const std::string& infiniteBestName() const { return m_infiniteBestName; }
    void setInfiniteBestName(std::string v) { m_infiniteBestName = std::move(v); }
    int64_t infiniteBestScore() const { return m_infiniteBestScore; }
    void setInfiniteBestScore(int64_t v) { m_infiniteBestScore = v; }

private:
    std::string m_limitBestName;
    int64_t m_limitBestScore = 0;
    std::string m_infiniteBestName;
    int64_t m_infiniteBestScore = 0;
};
