/*
 * Builds an ActivityItem from the "activity" object nested in a reply's data; missing texts become
 * empty strings.
 */
#include "services/models/ActivityItem.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"

using namespace platform::jsonutil;

std::shared_ptr<ActivityItem> ActivityItem::itemFromDict(const nlohmann::json& dict) {
    auto item = std::make_shared<ActivityItem>();
    const auto& activity = member(dict, "activity");
    const auto& id = member(activity, "id");
    // The id is a number; a whole float still reads as its integer text.
    if (id.is_number_float() && std::isfinite(id.get<double>()) && std::trunc(id.get<double>()) == id.get<double>())
        item->m_activityId = std::to_string(integerValue(id));
    else
        item->m_activityId = stringValue(id);
    item->m_title = stringAt(activity, "title").value_or("");
    item->m_type = integerAt(activity, "type");
    item->m_imgurl = stringAt(activity, "imgurl").value_or("");
    item->m_btnText = stringAt(activity, "btn_text").value_or("");
    item->m_coin = integerAt(activity, "coin");
    item->m_coinReceived = isOne(member(activity, "is_receive"));
    return item;
}
