/*
 * A plain value holder for one activity's display texts, its coin reward and whether that reward
 * was received. itemFromDict fills it from a reply, and the setters allow later changes.
 */
#pragma once
// The latest activity, from the "activity" object of its reply.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class ActivityItem {
public:
    // `dict` is the whole data object of the reply; never null.
    static std::shared_ptr<ActivityItem> itemFromDict(const nlohmann::json& dict);

    const std::string& activityId() const { return m_activityId; }
    void setActivityId(std::string v) { m_activityId = std::move(v); }
    const std::string& title() const { return m_title; }
    void setTitle(std::string v) { m_title = std::move(v); }
    int64_t type() const { return m_type; }
    void setType(int64_t v) { m_type = v; }
    const std::string& imgurl() const { return m_imgurl; }
    void setImgurl(std::string v) { m_imgurl = std::move(v); }
    const std::string& btnText() const { return m_btnText; }
    void setBtnText(std::string v) { m_btnText = std::move(v); }
    int64_t coin() const { return m_coin; }
    void setCoin(int64_t v) { m_coin = v; }
    bool coinReceived() const { return m_coinReceived; }
    void setCoinReceived(bool v) { m_coinReceived = v; }

private:
    // Always text: a numeric id from the reply is converted when the item is built.
    std::string m_activityId;
    std::string m_title;
    int64_t m_type = 0;
    std::string m_imgurl;
    std::string m_btnText;
    int64_t m_coin = 0;
    // Set from the reply's "is_receive" field through isOne.
    bool m_coinReceived = false;
};
