// The share half of the social client stand-in.
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/SocialClient.h"

namespace platform::net {

namespace {

// One process-wide instance holds every share setting and the post record; resetShareForTesting()
// brings back these defaults, with empty credentials, title and Weibo text.
struct ShareState {
    int weChatMessageType = SocialClient::kWeChatMessageWeb;
    int qqMessageType = SocialClient::kQQMessageDefault;
    SocialClient::ShareCredentials weChat, qq, sina;
    std::string title;
    std::string sinaText;
    std::vector<SocialClient::SharePost> posts;
};

ShareState& shareState() {
    static ShareState s;
    return s;
}

// Only these five names are answered with 200; any other name, an empty one included, gets 400 but
// is still recorded.
bool knownPlatform(const std::string& platform) {
    return platform == "wxsession" || platform == "wxtimeline" || platform == "qq" || platform == "qzone" ||
           platform == "sina";
}

// The id and secret come from the settings, falling back to the built-in defaults, and the url is
// taken as given; only a non-empty secret is passed to Log::addSecret.
SocialClient::ShareCredentials credentials(const char* idName, const char* defaultId, const char* secretName,
                                           const char* defaultSecret, std::string url) {
    SocialClient::ShareCredentials c{Settings::string(idName, defaultId), Settings::string(secretName, defaultSecret),
                                     std::move(url)};
    if (!c.appSecret.empty()) Log::addSecret(c.appSecret);
    return c;
}

}  // namespace

void SocialClient::setShareWeChatMessageType(int type) {
    shareState().weChatMessageType = type;
}
void SocialClient::setShareQQMessageType(int type) {
    shareState().qqMessageType = type;
}
void SocialClient::setShareWeChatCredentials(const ShareCredentials& c) {
    shareState().weChat = c;
}
void SocialClient::setShareQQCredentials(const ShareCredentials& c) {
    shareState().qq = c;
}
void SocialClient::setShareSinaCredentials(const ShareCredentials& c) {
    shareState().sina = c;
}

// The WeChat and QQ pairs come back with an empty url; only the sina set fills it, from
// sina_redirect_url.
SocialClient::ShareCredentials SocialClient::weChatAppCredentials() {
    return credentials("wechat_app_id", kDefaultWeChatAppId, "wechat_app_secret", kDefaultWeChatAppSecret, "");
}
SocialClient::ShareCredentials SocialClient::qqAppCredentials() {
    return credentials("qq_app_id", kDefaultQQAppId, "qq_app_key", kDefaultQQAppKey, "");
}
SocialClient::ShareCredentials SocialClient::sinaAppCredentials() {
    return credentials("sina_app_key", kDefaultSinaAppKey, "sina_app_secret", kDefaultSinaAppSecret,
                       Settings::string("sina_redirect_url", kDefaultSinaRedirectUrl));
}

void SocialClient::setShareTitle(const std::string& title) {
    shareState().title = title;
}
void SocialClient::setShareSinaText(const std::string& text) {
    shareState().sinaText = text;
}

// FNV-1a over the RGBA bytes in order; width and height are not mixed in, so two images with the
// same bytes but different sizes get the same hash.
uint64_t SocialClient::imageHash(const graphics::Image& image) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : image.rgba) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

void SocialClient::postShare(const std::string& platform, const std::string& text, const graphics::ImagePtr& image,
                             ShareCompletion completion) {
    auto& s = shareState();
    SharePost post;
    post.platform = platform;
    post.title = s.title;
    // Only "sina" can swap in the Weibo text, and only when one was set; an empty Weibo text falls
    // back to the text passed in.
    post.text = platform == "sina" && !s.sinaText.empty() ? s.sinaText : text;
    // "sina" uses the sina set, "qq" and "qzone" the QQ set, and every other name, "wxtimeline"
    // and unknown names included, the WeChat set; only its url and appId are copied into the post,
    // never the secret.
    const auto& registered = platform == "sina" ? s.sina : (platform == "qq" || platform == "qzone") ? s.qq : s.weChat;
    post.url = registered.url;
    post.appId = registered.appId;
    if (image) {
        post.imageWidth = image->width;
        post.imageHeight = image->height;
        post.imageHash = imageHash(*image);
    }
    // Both message types are recorded on every post, whichever platform it went to.
    post.weChatMessageType = s.weChatMessageType;
    post.qqMessageType = s.qqMessageType;
    const int code = knownPlatform(platform) ? 200 : 400;
    Log::info(format("social: share to %s (%d): title \"%s\", text \"%s\", link \"%s\", image %dx%d #%016llx",
                     platform.c_str(), code, post.title.c_str(), post.text.c_str(), post.url.c_str(), post.imageWidth,
                     post.imageHeight, static_cast<unsigned long long>(post.imageHash)));
    s.posts.push_back(std::move(post));
    // The post is recorded before the completion is queued, so a completion that reads
    // sharePosts() already sees it; with a null completion nothing is queued.
    if (completion) RunLoop::main().post([completion = std::move(completion), code] { completion(code); });
}

// Returns a copy, so later posts do not change a list already handed out.
std::vector<SocialClient::SharePost> SocialClient::sharePosts() {
    return shareState().posts;
}

void SocialClient::resetShareForTesting() {
    shareState() = ShareState{};
}

}  // namespace platform::net
