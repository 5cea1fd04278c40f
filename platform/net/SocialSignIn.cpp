// The sign-in half of the social client stand-in.
#include <map>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/SocialClient.h"

namespace platform::net {

namespace {

// accounts keeps the last successful sign-in per platform name; requests counts every authorize()
// call per name; both last until resetSignInForTesting().
struct SignInState {
    std::map<std::string, SocialClient::PlatformAccount> accounts;
    std::map<std::string, int> requests;
};

SignInState& signInState() {
    static SignInState s;
    return s;
}

// Only the two sign-in names map to a setting; any other name, such as "sina" or "qzone", gets
// nullptr and is answered as an unknown platform.
const char* settingFor(const std::string& platformName) {
    if (platformName == SocialClient::kPlatformQQ) return "qq_account";
    if (platformName == SocialClient::kPlatformWeChat) return "wechat_account";
    return nullptr;
}

// The configured account, or why there is none (the reason never quotes the setting, which
// holds a token). `broken` tells a setting that is there but unusable from one that is not set.
std::optional<SocialClient::PlatformAccount> configuredAccount(const char* setting, std::string& reason, bool& broken) {
    const std::string text = Settings::jsonText(setting);
    broken = false;
    if (text.empty()) {
        reason = format("no account configured (setting %s)", setting);
        return std::nullopt;
    }
    // From here every early return counts as a broken setting; only an account that passes every
    // check clears the flag again below.
    broken = true;
    // Text that does not parse becomes a null json, which the object test below reports as not an
    // object.
    auto parsed = jsonutil::parse(text).value_or(nlohmann::json());
    if (!parsed.is_object()) {
        reason = format("the setting %s is not a JSON object (with \"uid\" and \"access_token\")", setting);
        return std::nullopt;
    }
    SocialClient::PlatformAccount account;
    // Missing keys are read as null json values; union id, name and icon may end up empty, since
    // only uid and access_token are checked.
    account.userId = jsonutil::stringValue(parsed.value("uid", nlohmann::json()));
    account.unionId = jsonutil::stringValue(parsed.value("union_id", nlohmann::json()));
    account.accessToken = jsonutil::stringValue(parsed.value("access_token", nlohmann::json()));
    account.userName = jsonutil::stringValue(parsed.value("user_name", nlohmann::json()));
    account.iconUrl = jsonutil::stringValue(parsed.value("icon_url", nlohmann::json()));
    if (account.userId.empty() || account.accessToken.empty()) {
        reason = format("the setting %s lacks \"uid\" or \"access_token\"", setting);
        return std::nullopt;
    }
    broken = false;
    return account;
}

}  // namespace

void SocialClient::authorize(const std::string& platformName, SignInCompletion completion) {
    // Counted before anything else, so unknown platforms and refusals also add to
    // authorizeCount().
    ++signInState().requests[platformName];
    SignInResponse response;
    const char* setting = settingFor(platformName);
    if (!setting) {
        response.responseCode = kResponseUnknownPlatform;
        response.message = "unknown platform";
        Log::warning(format("social: sign-in with an unknown platform \"%s\"", platformName.c_str()));
    } else {
        std::string reason;
        bool broken = false;
        // A success replaces any earlier account for the platform; a failed attempt leaves an
        // earlier account in place, so accountForPlatform() can still return it.
        if (auto account = configuredAccount(setting, reason, broken)) {
            signInState().accounts[platformName] = *account;
            response.responseCode = kResponseSuccess;
            response.message = "ok";
            // The profile and the raw answer are built without the access token, which stays only
            // in the kept account.
            nlohmann::json profile = {{"uid", account->userId},
                                      {"union_id", account->unionId},
                                      {"user_name", account->userName},
                                      {"icon_url", account->iconUrl}};
            response.userProfile = profile.dump();
            response.platformResponse = nlohmann::json({{"code", kResponseSuccess}, {"platform", platformName}}).dump();
            Log::info(format("social: signed in with %s as %s", platformName.c_str(), account->userId.c_str()));
        } else {
            response.responseCode = kResponseCancelled;
            response.message = "cancelled";
            // A setting that exists but is unusable is logged as a warning; one that is not set at
            // all is logged at info level as an ordinary refusal.
            Log::write(broken ? LogLevel::Warning : LogLevel::Info,
                       format("social: sign-in with %s not completed: %s", platformName.c_str(), reason.c_str()));
        }
    }
    // The outcome, the kept account and the count are all settled before this point, so a sign-in
    // with a null completion still takes effect.
    if (!completion) return;
    // As a platform's own interface would, the answer comes back later, on the main queue.
    RunLoop::main().post([completion = std::move(completion), response] { completion(response); });
}

std::optional<SocialClient::PlatformAccount> SocialClient::accountForPlatform(const std::string& platformName) {
    auto it = signInState().accounts.find(platformName);
    if (it == signInState().accounts.end()) return std::nullopt;
    // Returns a copy of the kept record, access token included.
    return it->second;
}

int SocialClient::authorizeCount(const std::string& platformName) {
    auto it = signInState().requests.find(platformName);
    return it == signInState().requests.end() ? 0 : it->second;
}

void SocialClient::resetSignInForTesting() {
    signInState() = SignInState{};
}

}  // namespace platform::net
