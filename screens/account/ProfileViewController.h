#pragma once
// The profile of a signed-in player: avatar, nickname (once in 30 days), age and gender, each
// sent to the server as soon as it changes.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "screens/kit/OVAutoSpringTextViewController.h"

class ProfileViewController : public OVAutoSpringTextViewController {
public:
    static constexpr int64_t kNameCooldownSeconds = 2592000;  // 30 days

    ProfileViewController();
    // A new profile screen, ready to be presented (cross-dissolve).
    static std::shared_ptr<ProfileViewController> create();

    void viewDidLoad() override;
    // Escape: closes the chooser, or the screen as its back button does.
    bool pressBegan(platform::ui::Press press) override;
    void editName(platform::ui::View* sender);
    void back(platform::ui::View* sender);
    void changeHeadImage(platform::ui::View* sender);
    void malePressed(platform::ui::View* sender);
    void femalePressed(platform::ui::View* sender);
    bool textFieldShouldReturn(platform::ui::TextField& textField);
    void textFieldDidEndEditing(platform::ui::TextField& textField);
    void updateUserGender(int64_t gender);
    // The two buttons' look only.
    void setUserGender(int64_t gender);
    // "N天": the seconds as whole days, rounded up; never below 0.
    static std::string timeStrWithSeconds(int64_t seconds);
    // The integer at the start of an age text (an optional sign, then digits; 0 when there are
    // none); a value beyond the 64-bit range saturates.
    static int64_t ageFromText(const std::string& text);
    // Seconds left before the nickname may change again, for a last change at `lastChange`
    // (0: never) and the time `now`; 0 when it may change now. Never more than the cooldown,
    // also when the clock is behind the time of the last change.
    static int64_t nameCooldownLeft(int64_t lastChange, int64_t now);

    std::shared_ptr<platform::ui::ImageView> headImageView() const {
        return outlet<platform::ui::ImageView>("headImageView");
    }
    std::shared_ptr<platform::ui::Button> headImageBtn() const { return outlet<platform::ui::Button>("headImageBtn"); }
    std::shared_ptr<platform::ui::Label> nameLabel() const { return outlet<platform::ui::Label>("nameLabel"); }
    std::shared_ptr<platform::ui::Label> loginStatusLabel() const {
        return outlet<platform::ui::Label>("loginStatusLabel");
    }
    std::shared_ptr<platform::ui::TextField> userNameTextField() const {
        return outlet<platform::ui::TextField>("userNameTextField");
    }
    std::shared_ptr<platform::ui::Button> userNameEditBtn() const {
        return outlet<platform::ui::Button>("userNameEditBtn");
    }
    std::shared_ptr<platform::ui::TextField> userAgeTextField() const {
        return outlet<platform::ui::TextField>("userAgeTextField");
    }
    std::shared_ptr<platform::ui::Button> userSexMaleBtn() const {
        return outlet<platform::ui::Button>("userSexMaleBtn");
    }
    std::shared_ptr<platform::ui::Button> userSexFemaleBtn() const {
        return outlet<platform::ui::Button>("userSexFemaleBtn");
    }

    bool isSendingName() const { return m_sendingName; }

private:
    void nameEditingEnded(platform::ui::TextField& field);
    void ageEditingEnded(platform::ui::TextField& field);
    std::weak_ptr<ProfileViewController> weakSelf();

    bool m_sendingName = false;
    int64_t m_sendingGender = 0;  // the gender on its way to the server, 0 when none
};
