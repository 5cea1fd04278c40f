#pragma once
// The server configuration: share texts and link, share switches and the skin catalogue.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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
    // A null value until one is set.
    const nlohmann::json& shareChannelConfig() const;
    void setShareChannelConfig(nlohmann::json v);

private:
    std::string m_shareTitle;
    std::string m_shareText;
    std::string m_shareUrl;
    std::vector<SkinItemPtr> m_skinArr;
    // Channel key -> number. Never changed once set, so copies may share it; held by pointer so
    // that this header needs only the declaration of the JSON type.
    std::shared_ptr<const nlohmann::json> m_shareChannelConfig;
};
