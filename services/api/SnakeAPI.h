#pragma once
// One operation per game-server endpoint. Each builds the endpoint's parameters and posts them
// through OVHTTPClient::sharedClient(); the callbacks follow its rules (main thread, at most
// one, none on a 401).
//
// Most operations send a fixed set in which every value must be present: without an installed
// account that has a "uid" and a "sid" nothing is sent and the failure callback gets
// noAccountError() on the main queue. The profile update, the score report and the
// share info build their sets entry by entry instead: an absent value leaves its key out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Error.h"
#include "services/models/RankTodayBestItem.h"

class SnakeAPI {
public:
    using Success = std::function<void(const nlohmann::json& data)>;
    using Failure = std::function<void(const platform::Error& error)>;
    using BestTodaySuccess = std::function<void(const std::shared_ptr<RankTodayBestItem>& item)>;

    SnakeAPI() = delete;

    // What a fixed set's failure callback gets when there is no account to send: an app failure
    // (domain "com.orvane.coiltrek", code 1001) that says what was missing.
    static platform::Error noAccountError();

    static void configApiConfigIOSSuccess(Success success, Failure failure);
    static void configApiGetUploadTokenWithBucket(const std::string& bucket, Success success, Failure failure);
    static void configApiGetShareQrCodeUrlSuccess(Success success, Failure failure);

    static void loginApiVisitorLoginSuccess(Success success, Failure failure);
    static void loginApiQQLoginWithQqUid(const std::string& qqUid, const std::string& token, Success success,
                                         Failure failure);
    static void loginApiWechatLoginWithOpenId(const std::string& openId, const std::string& token, Success success,
                                              Failure failure);
    static void loginApiBindInherit(bool inherit, Success success, Failure failure);
    static void loginApiLogoutSuccess(Success success, Failure failure);

    // An empty or absent `dict` sends nothing and never calls back.
    static void userApiUpdateUserInfoWithDict(const nlohmann::json& dict, Success success, Failure failure);
    // Sends AccountManager::currentUserId() and currentUserSid(), the stored ones before any
    // account is installed.
    static void userApiGetUserInfoSuccess(Success success, Failure failure);

    static void skinApiBuySkinWithSkinId(int64_t skinId, Success success, Failure failure);
    static void skinApiGetUserSkinSuccess(Success success, Failure failure);

    static void topListApiScoreWithLength(int64_t length, int64_t kill, int64_t gameMode, Success success,
                                          Failure failure);
    static void topListApiTopListSuccess(Success success, Failure failure);
    // Stores the reply as today's best before `success` receives the stored item.
    static void topListApiGetBestTodaySuccess(BestTodaySuccess success, Failure failure);

    static void shareApiGetShareInfoSuccess(Success success, Failure failure);

    static void activityApiGetLatestActivitySuccess(Success success, Failure failure);
    static void activityApiGetCoinWithActivityId(const std::string& activityId, Success success, Failure failure);

    static void inboxApiGetMailListWithOffset(uint64_t offset, Success success, Failure failure);
    static void inboxApiMarkReadWithMailType(int64_t mailType, uint64_t mailId, Success success, Failure failure);
    static void inboxApiGetRewardWithMailType(int64_t mailType, uint64_t mailId, Success success, Failure failure);
};
