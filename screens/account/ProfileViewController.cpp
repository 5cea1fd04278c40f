/*
 * Shows and edits the signed-in account's profile: avatar, nickname, age, gender and the kind of
 * sign-in. Each edit sends one field to the server and, on success, stores it on the current user
 * only if that user is still the account the edit started from. The nickname sits behind a
 * cooldown kept per account in prefs. A name request in flight blocks reopening the field, and
 * gender tracks its pending choice in m_sendingGender. Both text fields report through shared
 * hooks that are routed by which field ended editing.
 */
#include "screens/account/ProfileViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Resources.h"
#include "screens/account/AccountScreenSupport.h"
#include "screens/account/ChooseHeadView.h"
#include "screens/kit/ConfirmView.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"
#include "services/util/StringUtils.h"

using namespace platform;
using namespace platform::ui;

namespace {

std::string ageText(int64_t age) {
    return std::to_string(age);
}

}  // namespace

ProfileViewController::ProfileViewController() : OVAutoSpringTextViewController("ProfileViewController") {
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    registerAction("editName:", [this](View* sender) { editName(sender); });
    registerAction("back:", [this](View* sender) { back(sender); });
}

std::shared_ptr<ProfileViewController> ProfileViewController::create() {
    return std::make_shared<ProfileViewController>();
}

std::weak_ptr<ProfileViewController> ProfileViewController::weakSelf() {
    return std::static_pointer_cast<ProfileViewController>(sharedController());
}

void ProfileViewController::viewDidLoad() {
    OVAutoSpringTextViewController::viewDidLoad();
    view()->layoutIfNeeded();
    auto user = AccountManager::currentUser();
    account::makeAvatarRound(headImageView());
    account::loadAvatar(headImageView(), user ? user->headImageUrl() : std::string(), true);

    auto weak = weakSelf();
    std::string nickname = user ? user->nickName() : std::string();
    if (auto label = nameLabel()) label->setText(nickname);
    if (auto field = userNameTextField()) {
        field->setText(nickname);
        // The name field stays disabled until editName finds no cooldown left.
        field->setEnabled(false);
    }
    // No user reads as type 1, the visitor label; 2 shows QQ and any other value WeChat.
    int64_t loginType = user ? user->loginType() : 1;
    const char* kind = loginType == 1 ? "游客" : loginType == 2 ? "QQ" : "微信";
    if (auto label = loginStatusLabel()) label->setText(format("您现在是%s帐号登录", kind));
    int64_t age = user ? user->age() : 0;
    // An age of 0 shows as an empty field.
    if (auto field = userAgeTextField()) field->setText(age == 0 ? std::string() : ageText(age));
    for (auto field : {userNameTextField(), userAgeTextField()}) {
        if (!field) continue;
        // Both fields share these hooks; textFieldDidEndEditing tells them apart by address.
        field->shouldReturn = [weak](TextField& f) {
            auto self = weak.lock();
            return self ? self->textFieldShouldReturn(f) : false;
        };
        field->didEndEditing = [weak](TextField& f) {
            if (auto self = weak.lock()) self->textFieldDidEndEditing(f);
        };
    }

    setUserGender(user ? user->gender() : 0);
    // Wires a button to a member action through the weak screen pointer; a missing outlet is
    // skipped.
    auto wire = [weak](const std::shared_ptr<Button>& button, void (ProfileViewController::*action)(View*)) {
        if (!button) return;
        button->addAction(TouchUpInside, [weak, action](Control* sender) {
            if (auto self = weak.lock()) ((*self).*action)(sender);
        });
    };
    wire(userSexMaleBtn(), &ProfileViewController::malePressed);
    wire(userSexFemaleBtn(), &ProfileViewController::femalePressed);
    wire(headImageBtn(), &ProfileViewController::changeHeadImage);
}

// ---- nickname ----

int64_t ProfileViewController::nameCooldownLeft(int64_t lastChange, int64_t now) {
    // Differences of stored values are taken in a wide type: a broken stored time must not wrap.
    long double passed = static_cast<long double>(now) - static_cast<long double>(lastChange);
    // Example with a cooldown of C seconds: a change 10 s ago leaves C - 10; a stored time in the
    // future makes passed negative, clamped to 0, so all of C is left; passed at or over C leaves
    // 0.
    if (passed >= kNameCooldownSeconds) return 0;
    return kNameCooldownSeconds - static_cast<int64_t>(std::max<long double>(0, passed));
}

std::string ProfileViewController::timeStrWithSeconds(int64_t seconds) {
    // Rounds up to whole days, so any part of a day counts: 90000 s is 1.04 days and shows 2天,
    // 86400 s shows 1天, and 0 or less shows 0天.
    float days = std::ceil(static_cast<float>(seconds) / 86400.0f);
    long long whole = days > 0 ? static_cast<long long>(days) : 0;
    return format("%lld天", whole);
}

void ProfileViewController::editName(View*) {
    // The last change's answer is still out: the field opens again after it.
    if (m_sendingName) return;
    auto user = AccountManager::currentUser();
    // With no user, last is 0.
    int64_t last = user ? PrefUtils::integerPrefForKeyForAccount(NEW_CHANGE_NAME_TIME_KEY, user->userId()) : 0;
    int64_t left = nameCooldownLeft(last, account::nowSeconds());
    // No time left enables and focuses the field; otherwise the remaining wait is shown in days.
    if (left == 0) {
        if (auto field = userNameTextField()) {
            field->setEnabled(true);
            field->becomeFirstResponder();
        }
        return;
    }
    ConfirmView::showInView(view(), format("还需%s才能修改", timeStrWithSeconds(left).c_str()));
}

bool ProfileViewController::textFieldShouldReturn(TextField& textField) {
    return textField.resignFirstResponder();
}

void ProfileViewController::textFieldDidEndEditing(TextField& textField) {
    if (&textField == userNameTextField().get())
        nameEditingEnded(textField);
    else if (&textField == userAgeTextField().get())
        ageEditingEnded(textField);
}

void ProfileViewController::nameEditingEnded(TextField& field) {
    // Locks the field again whatever the outcome.
    field.setEnabled(false);
    auto user = AccountManager::currentUser();
    if (!user) return;
    std::string oldName = user->nickName();
    // Only spaces and tabs at the ends are trimmed; an unchanged name sends nothing.
    std::string newName = StringUtils::trimSpacesAndTabs(field.text());
    if (newName == oldName) return;
    // A refused name is put back to the old one and the reason is shown.
    if (auto refusal = account::nicknameRefusal(newName)) {
        field.setText(oldName);
        ConfirmView::showInView(view(), *refusal);
        return;
    }
    if (m_sendingName) return;
    m_sendingName = true;
    // The reply keeps the screen until it has run.
    auto self = std::static_pointer_cast<ProfileViewController>(sharedController());
    std::string accountId = user->userId();
    SnakeAPI::userApiUpdateUserInfoWithDict(
        nlohmann::json{{"nickname", newName}},
        [self, accountId, oldName, newName](const nlohmann::json& data) {
            self->m_sendingName = false;
            auto field = self->userNameTextField();
            int64_t now = account::nowSeconds();
            auto current = AccountManager::currentUser();
            bool sameAccount = current && current->userId() == accountId;
            // A reply whose "state" is "error" is taken as a cooldown refusal: its
            // "last_update_time" becomes this account's stored change time, the remaining wait is
            // shown, and the field goes back to the old name.
            if (data.is_object() && data.value("state", nlohmann::json()) == "error") {
                int64_t last = jsonutil::integerAt(data, "last_update_time");
                if (sameAccount) PrefUtils::setPrefWithKey(NEW_CHANGE_NAME_TIME_KEY, last, accountId);
                ConfirmView::showInView(
                    self->view(), format("还需%s才能修改", timeStrWithSeconds(nameCooldownLeft(last, now)).c_str()));
                if (field) field->setText(oldName);
                return;
            }
            // Only the account that sent the change gets the new name and a new cooldown start;
            // the screen shows the new name either way.
            if (sameAccount) {
                current->setNickName(newName);
                PrefUtils::setPrefWithKey(NEW_CHANGE_NAME_TIME_KEY, now, accountId);
            }
            NotificationUtils::sendNotification(NOTIFICATION_UPDATE_USER_KEY);
            if (field) field->setText(newName);
            if (auto label = self->nameLabel()) label->setText(newName);
            Log::info(format("昵称成功修改为%s", newName.c_str()));
        },
        [self, oldName](const Error& error) {
            // Clearing the flag lets editName open the field again; the old name is put back.
            self->m_sendingName = false;
            ConfirmView::showInView(self->view(), error.description);
            if (auto field = self->userNameTextField()) field->setText(oldName);
        });
}

// ---- age ----

int64_t ProfileViewController::ageFromText(const std::string& text) {
    // Skips leading white space, reads one optional sign, then digits up to the first other
    // character. Examples: " +42y" gives 42, "-5" gives -5, and "" or "abc" gives 0.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        if (negative) {
            // Tested before multiplying, so a too-long number clamps to the int64 limit instead of
            // overflowing; "99999999999999999999" gives the maximum.
            if (value < (kMin + digit) / 10) return kMin;
            value = value * 10 - digit;
        } else {
            if (value > (kMax - digit) / 10) return kMax;
            value = value * 10 + digit;
        }
    }
    return value;
}

void ProfileViewController::ageEditingEnded(TextField& field) {
    auto user = AccountManager::currentUser();
    if (!user) return;
    int64_t oldAge = user->age();
    int64_t newAge = ageFromText(field.text());
    // Text that parses to the current age, such as "007" for 7, sends nothing.
    if (newAge == oldAge) return;
    auto weak = weakSelf();
    std::string accountId = user->userId();
    SnakeAPI::userApiUpdateUserInfoWithDict(
        nlohmann::json{{"age", newAge}},
        [weak, accountId, newAge](const nlohmann::json&) {
            // The model changes only when the signed-in account is unchanged; the field then shows
            // the parsed value, so "0042" becomes "42".
            if (auto current = AccountManager::currentUser(); current && current->userId() == accountId)
                current->setAge(newAge);
            Log::info(format("年龄成功修改为%lld", static_cast<long long>(newAge)));
            if (auto self = weak.lock())
                if (auto f = self->userAgeTextField()) f->setText(ageText(newAge));
        },
        [weak, oldAge](const Error& error) {
            auto self = weak.lock();
            if (!self) return;
            // On failure the field goes back to the age the account had before the edit.
            ConfirmView::showInView(self->view(), error.description);
            if (auto f = self->userAgeTextField()) f->setText(ageText(oldAge));
        });
}

// ---- gender ----

void ProfileViewController::malePressed(View*) {
    setUserGender(1);
    updateUserGender(1);
}

void ProfileViewController::femalePressed(View*) {
    setUserGender(2);
    updateUserGender(2);
}

void ProfileViewController::setUserGender(int64_t gender) {
    // Marks one button by gender: 1 male, 2 female, and any other value leaves both normal.
    auto selected = Resources::image("setting_btn_select");
    auto normal = Resources::image("setting_btn_normal");
    if (auto b = userSexMaleBtn()) b->setBackgroundImage(gender == 1 ? selected : normal);
    if (auto b = userSexFemaleBtn()) b->setBackgroundImage(gender == 2 ? selected : normal);
}

void ProfileViewController::updateUserGender(int64_t gender) {
    auto user = AccountManager::currentUser();
    // The button images have already changed; no request goes when the account already has that
    // gender.
    if (!user || user->gender() == gender) return;
    if (m_sendingGender == gender) return;  // the same choice is already on its way
    // A reply clears m_sendingGender only when it still holds that reply's gender, so tapping male
    // then female keeps female marked until its own reply.
    m_sendingGender = gender;
    int64_t before = user->gender();
    std::string accountId = user->userId();
    auto weak = weakSelf();
    SnakeAPI::userApiUpdateUserInfoWithDict(
        nlohmann::json{{"gender", gender}},
        [weak, accountId, gender](const nlohmann::json&) {
            if (auto current = AccountManager::currentUser(); current && current->userId() == accountId)
                current->setGender(gender);
            Log::info(format("性别成功修改为%lld", static_cast<long long>(gender)));
            if (auto self = weak.lock(); self && self->m_sendingGender == gender) self->m_sendingGender = 0;
        },
        [weak, before, gender](const Error& error) {
            auto self = weak.lock();
            if (!self) return;
            if (self->m_sendingGender == gender) self->m_sendingGender = 0;
            ConfirmView::showInView(self->view(), error.description);
            // Puts the buttons back to the gender the account had when this request started.
            self->setUserGender(before);
        });
}

// ---- avatar ----

void ProfileViewController::changeHeadImage(View*) {
    auto weak = weakSelf();
    ChooseHeadView::showInView(view(), [weak](const std::string& url) {
        // The weak capture drops the chooser's pick if the screen has closed meanwhile.
        if (auto self = weak.lock()) account::loadAvatar(self->headImageView(), url, false);
    });
}

void ProfileViewController::back(View*) {
    dismissViewController(true);
}

bool ProfileViewController::pressBegan(Press press) {
    if (press != Press::Escape) return false;
    return account::handleEscape(*this, [this] { back(nullptr); });
}
