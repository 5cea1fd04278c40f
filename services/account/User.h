#pragma once
// The player's account as the app holds it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class User {
public:
    // Reads a user payload: "login_type", "sid", "skin" and "user_info". Never fails: missing
    // keys and wrong types give empty strings and zeros. Only skin ids found in the installed
    // configuration count as owned, each once.
    static std::shared_ptr<User> userWithDict(const nlohmann::json& dict);

    // Appends the id (no duplicate check), as after a purchase.
    void addSkinId(int64_t skinId);

    int64_t loginType() const { return m_loginType; }
    void setLoginType(int64_t v) { m_loginType = v; }
    const std::string& userId() const { return m_userId; }
    void setUserId(std::string v) { m_userId = std::move(v); }
    const std::string& nickName() const { return m_nickName; }
    void setNickName(std::string v) { m_nickName = std::move(v); }
    const std::string& headImageUrl() const { return m_headImageUrl; }
    void setHeadImageUrl(std::string v) { m_headImageUrl = std::move(v); }
    int64_t age() const { return m_age; }
    void setAge(int64_t v) { m_age = v; }
    int64_t gender() const { return m_gender; }
    void setGender(int64_t v) { m_gender = v; }
    int64_t coin() const { return m_coin; }
    void setCoin(int64_t v) { m_coin = v; }
    const std::string& sid() const { return m_sid; }
    void setSid(std::string v) { m_sid = std::move(v); }
    const std::string& pushId() const { return m_pushId; }
    void setPushId(std::string v) { m_pushId = std::move(v); }
    const std::vector<int64_t>& skinIdArr() const { return m_skinIdArr; }
    void setSkinIdArr(std::vector<int64_t> v) { m_skinIdArr = std::move(v); }

private:
    int64_t m_loginType = 0;  // 1 visitor, 2 QQ, otherwise WeChat
    std::string m_userId;
    std::string m_nickName;
    std::string m_headImageUrl;
    int64_t m_age = 0;
    int64_t m_gender = 0;  // 1 male, 2 female
    int64_t m_coin = 0;
    std::string m_sid;
    std::string m_pushId;
    std::vector<int64_t> m_skinIdArr;
};
