#pragma once
// The server configuration: share texts and link, share switches and the skin catalogue.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/config/SkinItem.h"

class ConfigContent {
public:
    // The text of a Sina Weibo share: the title immediately followed by the link.
    std::string sinaShareText() const { return m_shareTitle + m_shareUrl; }

    const std::string& shareTitle() const { return m_shareTitle; }
    void setShareTitle(std::string v) { m_shareTitle = std::move(v); }
    const std::string& shareText() const { return m_shareText; }
    void setShareText(std::string v) { m_shareText = std::move(v); }
    const std::string& shareUrl() const { return m_shareUrl; }
    void setShareUrl(std::string v) { m_shareUrl = std::move(v); }
    const std::vector<SkinItemPtr>& skinArr() const { return m_skinArr; }
    void setSkinArr(std::vector<SkinItemPtr> v) { m_skinArr = std::move(v); }
    const nlohmann::json& shareChannelConfig() const { return m_shareChannelConfig; }
    void setShareChannelConfig(nlohmann::json v) { m_shareChannelConfig = std::move(v); }

private:
    std::string m_shareTitle;
    std::string m_shareText;
    std::string m_shareUrl;
    std::vector<SkinItemPtr> m_skinArr;
    nlohmann::json m_shareChannelConfig;  // channel key -> number
};
