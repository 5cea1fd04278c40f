/*
 * Each SnakeAPI call posts one request through OVHTTPClient's shared client and passes its
 * callbacks on unchanged, except get_best_today, whose reply is parsed first. Calls attach the
 * account in one of three ways. postWithAccount needs the installed account's uid and sid, and
 * otherwise fails without sending. The score, share info and user-info update send whichever of
 * the two is non-empty. get_user_info falls back to the stored id and sid. Other requests go out
 * with only their own parameters.
 */
#include "services/api/SnakeAPI.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "services/account/AccountManager.h"
#include "services/net/OVHTTPClient.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/TokenUtils.h"

using nlohmann::json;

namespace {

struct Credentials {
    std::string uid;
    std::string sid;
};

// The installed account's "uid" and "sid"; none when there is no account or either is empty.
std::optional<Credentials> currentCredentials() {
    auto user = AccountManager::currentUser();
    if (!user || user->userId().empty() || user->sid().empty()) return std::nullopt;
    return Credentials{user->userId(), user->sid()};
}

void post(const std::string& api, const json& params, SnakeAPI::Success success, SnakeAPI::Failure failure) {
    OVHTTPClient::sharedClient().POSTRequestWithAPI(api, params, std::move(success), std::move(failure));
}

// A fixed set that the caller may only ask for with an account at hand: without one nothing is
// sent and the failure arrives on the main queue like any other.
void refuseWithoutAccount(const std::string& api, SnakeAPI::Failure failure) {
    platform::Log::error("SnakeAPI " + api + ": no account with a \"uid\" and a \"sid\"; the request is not sent");
    // The failure is posted to the main run loop instead of being called here, so it arrives after
    // the call has returned, as a network answer would; a null failure is skipped.
    platform::RunLoop::main().post([failure = std::move(failure)] {
        if (failure) failure(SnakeAPI::noAccountError());
    });
}

// Posts `params` plus the current account's "uid" and "sid".
void postWithAccount(const std::string& api, json params, SnakeAPI::Success success, SnakeAPI::Failure failure) {
    auto credentials = currentCredentials();
    if (!credentials) return refuseWithoutAccount(api, std::move(failure));
    // Any "uid" or "sid" the caller put in params is overwritten with the account's.
    params["uid"] = credentials->uid;
    params["sid"] = credentials->sid;
    post(api, params, std::move(success), std::move(failure));
}

// Sets `key` to the value, or removes it when there is none.
void setOrRemove(json& params, const char* key, const std::optional<std::string>& value) {
    // Erasing matters for update_user_info, whose caller's dict may already carry these keys.
    if (value)
        params[key] = *value;
    else
        params.erase(key);
}

// For the sets built entry by entry: an account without a value (empty) counts as absent.
std::optional<std::string> nonEmpty(const std::string& s) {
    // An account whose sid is "" thus sends no "sid" key at all.
    return s.empty() ? std::nullopt : std::optional(s);
}

std::optional<std::string> currentUid() {
    auto user = AccountManager::currentUser();
    return user ? nonEmpty(user->userId()) : std::nullopt;
}

std::optional<std::string> currentSid() {
    auto user = AccountManager::currentUser();
    return user ? nonEmpty(user->sid()) : std::nullopt;
}

}  // namespace

platform::Error SnakeAPI::noAccountError() {
    // The no-account error is the client's app error with extra text appended to its description.
    platform::Error error = OVHTTPClient::appError();
    error.description += "：没有帐号的uid和sid";
    return error;
}

void SnakeAPI::configApiConfigIOSSuccess(Success success, Failure failure) {
    // The config request carries no account data, so it can run before any login.
    post("config/config_v3_ios", json::object(), std::move(success), std::move(failure));
}

void SnakeAPI::configApiGetUploadTokenWithBucket(const std::string& bucket, Success success, Failure failure) {
    postWithAccount("config/get_upload_token", {{"bucket", bucket}}, std::move(success), std::move(failure));
}

void SnakeAPI::configApiGetShareQrCodeUrlSuccess(Success success, Failure failure) {
    post("config/get_share_qr_code_url", json::object(), std::move(success), std::move(failure));
}

void SnakeAPI::loginApiVisitorLoginSuccess(Success success, Failure failure) {
    // Visitor login carries nothing, so of the login calls here it is the one that works with no
    // account yet.
    post("login_api/visitor_login", json::object(), std::move(success), std::move(failure));
}

void SnakeAPI::loginApiQQLoginWithQqUid(const std::string& qqUid, const std::string& token, Success success,
                                        Failure failure) {
    // The token is handed to Log::addSecret before the request is built.
    platform::Log::addSecret(token);
    // A QQ or WeChat login also carries the current account's uid and sid, so without an installed
    // account it is refused.
    postWithAccount("login_api/qq_login", {{"qq_uid", qqUid}, {"access_token", token}}, std::move(success),
                    std::move(failure));
}

void SnakeAPI::loginApiWechatLoginWithOpenId(const std::string& openId, const std::string& token, Success success,
                                             Failure failure) {
    platform::Log::addSecret(token);
    postWithAccount("login_api/wechat_login", {{"openid", openId}, {"access_token", token}, {"code", "xxx"}},
                    std::move(success), std::move(failure));
}

void SnakeAPI::loginApiBindInherit(bool inherit, Success success, Failure failure) {
    // The flag is sent as 1 or 0.
    postWithAccount("login_api/bind", {{"inherit", inherit ? 1 : 0}}, std::move(success), std::move(failure));
}

void SnakeAPI::loginApiLogoutSuccess(Success success, Failure failure) {
    postWithAccount("login_api/logout", json::object(), std::move(success), std::move(failure));
}

void SnakeAPI::userApiUpdateUserInfoWithDict(const json& dict, Success success, Failure failure) {
    // A dict that is not an object, or is empty, sends nothing, and neither callback runs.
    if (!dict.is_object() || dict.empty()) return;
    json params = dict;
    // When the account has no value, a uid or sid in the caller's dict is dropped rather than
    // sent.
    setOrRemove(params, "uid", currentUid());
    setOrRemove(params, "sid", currentSid());
    post("user_api/update_user_info", params, std::move(success), std::move(failure));
}

void SnakeAPI::userApiGetUserInfoSuccess(Success success, Failure failure) {
    const std::string api = "user_api/get_user_info";
    // These fall back to the stored id and sid, so the refresh can run before any account is
    // installed. An empty one of either is refused like a missing one.
    auto uid = AccountManager::currentUserId();
    auto sid = AccountManager::currentUserSid();
    if (!uid || !sid || uid->empty() || sid->empty()) return refuseWithoutAccount(api, std::move(failure));
    post(api, {{"uid", *uid}, {"sid", *sid}}, std::move(success), std::move(failure));
}

void SnakeAPI::skinApiBuySkinWithSkinId(int64_t skinId, Success success, Failure failure) {
    postWithAccount("skin_api/buy_skin", {{"skin_id", skinId}}, std::move(success), std::move(failure));
}

void SnakeAPI::skinApiGetUserSkinSuccess(Success success, Failure failure) {
    postWithAccount("skin_api/get_user_skin", json::object(), std::move(success), std::move(failure));
}

void SnakeAPI::topListApiScoreWithLength(int64_t length, int64_t kill, int64_t gameMode, Success success,
                                         Failure failure) {
    json params = json::object();
    // Scores are sent even without an account, then with no uid or sid.
    setOrRemove(params, "uid", currentUid());
    setOrRemove(params, "sid", currentSid());
    params["kill"] = kill;
    params["length"] = length;
    params["game_mode"] = gameMode;
    post("top_list_v2/update_score", params, std::move(success), std::move(failure));
}

void SnakeAPI::topListApiTopListSuccess(Success success, Failure failure) {
    post("top_list_v2/get_top_list", json::object(), std::move(success), std::move(failure));
}

void SnakeAPI::topListApiGetBestTodaySuccess(BestTodaySuccess success, Failure failure) {
    post(
        "top_list_v2/get_best_today", json::object(),
        [success = std::move(success)](const json& data) {
            auto item = RankTodayBestItem::saveBestItemTodayWithDict(data);
            success(item);
        },
        std::move(failure));
}

void SnakeAPI::shareApiGetShareInfoSuccess(Success success, Failure failure) {
    json params = json::object();
    setOrRemove(params, "uid", currentUid());
    setOrRemove(params, "sid", currentSid());
    if (auto user = AccountManager::currentUser()) {
        // The share code is stored per account id.
        auto code = PrefUtils::prefForKey(SHARE_CODE_KEY, user->userId());
        if (code && !code->is_null()) {
            // An earlier version stored any code; one the server cannot read would fail every request.
            if (TokenUtils::isSendable(*code)) {
                params["share_code"] = *code;
            } else {
                platform::Log::warning("SnakeAPI: the stored share code cannot be sent; dropped");
                // Clearing the stored code means the next request leaves it out instead of warning
                // again.
                PrefUtils::setPrefWithKey(SHARE_CODE_KEY, nullptr, user->userId());
            }
        }
    }
    post("share_api/get_share_info", params, std::move(success), std::move(failure));
}

void SnakeAPI::activityApiGetLatestActivitySuccess(Success success, Failure failure) {
    postWithAccount("activity_api/get_latest_activity", json::object(), std::move(success), std::move(failure));
}

void SnakeAPI::activityApiGetCoinWithActivityId(const std::string& activityId, Success success, Failure failure) {
    postWithAccount("activity_api/get_coin", {{"act_id", activityId}}, std::move(success), std::move(failure));
}

void SnakeAPI::inboxApiGetMailListWithOffset(uint64_t offset, Success success, Failure failure) {
    // The offset goes out as "public_mail_time".
    postWithAccount("inbox_api/get_mail_list", {{"public_mail_time", offset}}, std::move(success), std::move(failure));
}

void SnakeAPI::inboxApiMarkReadWithMailType(int64_t mailType, uint64_t mailId, Success success, Failure failure) {
    postWithAccount("inbox_api/mark_read", {{"mail_type", mailType}, {"mail_id", mailId}}, std::move(success),
                    std::move(failure));
}

void SnakeAPI::inboxApiGetRewardWithMailType(int64_t mailType, uint64_t mailId, Success success, Failure failure) {
    postWithAccount("inbox_api/get_reward", {{"mail_type", mailType}, {"mail_id", mailId}}, std::move(success),
                    std::move(failure));
}
