/*
 * Stores the share channel map as an immutable shared value; before any set, the getter returns
 * one static null JSON.
 */
#include "services/config/ConfigContent.h"

#include <nlohmann/json.hpp>

const nlohmann::json& ConfigContent::shareChannelConfig() const {
    static const nlohmann::json none;
    return m_shareChannelConfig ? *m_shareChannelConfig : none;
}

void ConfigContent::setShareChannelConfig(nlohmann::json v) {
    m_shareChannelConfig = std::make_shared<const nlohmann::json>(std::move(v));
}
