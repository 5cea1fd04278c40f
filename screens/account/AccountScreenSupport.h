#pragma once
// What the account screens share: the round avatar look, the platform credentials, and the
// nickname rules.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

namespace account {

// Round, clipped, with a 2-point border in red 255, 87, 88.
void makeAvatarRound(const std::shared_ptr<platform::ui::ImageView>& view);

// Loads `url` into the view through the image cache, with the placeholder "profile_head1"
// when asked. A later load for the same view makes an earlier one stale.
void loadAvatar(const std::shared_ptr<platform::ui::ImageView>& view, const std::string& url, bool placeholder);

// Registers the app's WeChat and QQ credentials with the social client (the registration the
// shares use too), with `linkUrl` as the link.
void registerWeChatCredentials(const std::string& linkUrl);
void registerQQCredentials(const std::string& linkUrl);
// The configuration's share URL, or "" before a configuration is installed.
std::string configShareUrl();

// Nickname rules: blanks (spaces and tabs) at either end do not count; at most 20 UTF-16 units.
inline constexpr size_t kMaxNicknameUnits = 20;
inline constexpr const char* kNicknameEmptyText = "昵称不能为空";
inline constexpr const char* kNicknameTooLongText = "昵称不能超过20个字符";
// The refusal text for a trimmed nickname, or nothing when it may be sent.
std::optional<std::string> nicknameRefusal(const std::string& trimmed);

// Escape on an account screen (an alert on top answers it before the screen hears it, see
// platform::ui::KeyAnswering): closes the avatar chooser when it is the top popup, does nothing
// while a spinner or an alert beneath another popup is up, and otherwise runs `back` when the
// screen has one. True when Escape was taken.
bool handleEscape(platform::ui::ViewController& screen, const std::function<void()>& back);

// The current time in whole seconds since 1970, from the injectable clock.
int64_t nowSeconds();

}  // namespace account
