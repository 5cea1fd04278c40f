/*
 * Builds a User from a server payload. The login type, sid and skin list come from the top level,
 * and the profile and coins from the nested "user_info" object. addSkinId grows the owned list
 * after a purchase.
 */
#include "services/account/User.h"

#include <nlohmann/json.hpp>
#include <set>

#include "platform/foundation/JsonUtil.h"
#include "services/config/ConfigHelper.h"

using namespace platform::jsonutil;

std::shared_ptr<User> User::userWithDict(const nlohmann::json& dict) {
    auto user = std::make_shared<User>();
    user->m_loginType = integerAt(dict, "login_type");
    user->m_sid = stringAt(dict, "sid").value_or("");

    std::set<int64_t> known;
    // Owned ids are kept only when the installed skin configuration knows them, and the std::set
    // also sorts and drops repeats: [5, 2, 5, 99] with 99 unknown gives [2, 5].
    for (const auto& skin : ConfigHelper::skinArr()) known.insert(skin->skinId());
    std::set<int64_t> owned;
    const auto& skins = member(dict, "skin");
    if (skins.is_array())
        for (const auto& id : skins)
            if (known.count(integerValue(id))) owned.insert(integerValue(id));
    user->m_skinIdArr.assign(owned.begin(), owned.end());

    const auto& info = member(dict, "user_info");
    user->m_userId = stringAt(info, "uid").value_or("");
    user->m_headImageUrl = stringAt(info, "avatar").value_or("");
    user->m_coin = integerAt(info, "coin");
    user->m_gender = integerAt(info, "gender");
    user->m_nickName = stringAt(info, "nickname").value_or("");
    user->m_age = integerAt(info, "age");
    user->m_pushId = stringAt(info, "push_id").value_or("");
    return user;
}

void User::addSkinId(int64_t skinId) {
    auto next = m_skinIdArr;
    next.push_back(skinId);
    m_skinIdArr = std::move(next);
}
