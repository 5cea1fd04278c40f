/*
 * Builds a SkinItem from one catalogue entry of the configuration reply, copying each known key
 * into its field; the texture fields stay empty here.
 */
#include "services/config/SkinItem.h"

#include <cfloat>
#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"

using namespace platform::jsonutil;

namespace {

// The value read as a single-precision number and widened again; out-of-range values
// saturate instead of overflowing the conversion.
double singlePrecision(const nlohmann::json& v) {
    double d = doubleValue(v);
    if (d > FLT_MAX) d = FLT_MAX;
    if (d < -FLT_MAX) d = -FLT_MAX;
    // Example: 0.1 comes back as about 0.10000000149, the float nearest 0.1, and 1e40 becomes
    // FLT_MAX.
    return static_cast<double>(static_cast<float>(d));
}

std::vector<std::string> strings(const nlohmann::json& v) {
    std::vector<std::string> out;
    // Non-string elements are dropped, so the vector can be shorter than the reply's array; a
    // non-array value gives an empty vector.
    if (v.is_array())
        for (const auto& e : v)
            if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

}  // namespace

std::shared_ptr<SkinItem> SkinItem::itemFromDict(const nlohmann::json& dict) {
    auto item = std::make_shared<SkinItem>();
    item->m_skinId = integerAt(dict, "skin_id");
    item->m_name = stringAt(dict, "name").value_or("");
    item->m_imageurl = stringAt(dict, "imgurl").value_or("");
    item->m_cost = integerAt(dict, "cost");
    item->m_headImageUrl = stringAt(dict, "headimgurl").value_or("");
    item->m_snakeHeadImageUrl = stringAt(dict, "snake_head_img_url").value_or("");
    // Body and wreck lists keep the reply's order.
    item->m_snakeBodyImageUrls = strings(member(dict, "snake_body_img_urls"));
    item->m_snakeTailImageUrl = stringAt(dict, "snake_tail_img_url").value_or("");
    item->m_snakeWreckImageUrls = strings(member(dict, "snake_wreck_img_urls"));
    item->m_snakeFoodImageUrl = stringAt(dict, "snake_food_img_url").value_or("");
    item->m_snakeHeadAnchorYPos = singlePrecision(member(dict, "snake_head_anchor_y_pos"));
    item->m_useProbability = singlePrecision(member(dict, "use_probability"));
    // Only this flag decides whether ConfigHelper lists the skin among the displayed ones.
    item->m_display = isOne(member(dict, "is_display"));
    return item;
}
