#pragma once
// After a platform account was bound: the player gives a nickname and, if wished, an avatar,
// then returns to the main menu. There is no way back: only a completed form closes it.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "screens/account/OVUpdateAvatarHandler.h"
#include "screens/account/OVUpdateAvatarHandlerDelegate.h"
#include "screens/kit/OVAutoSpringTextViewController.h"

class CompleteInfoViewController : public OVAutoSpringTextViewController, public OVUpdateAvatarHandlerDelegate {
public:
    // The screen the completion returns to (the main menu), by its class name.
    static constexpr const char* kMenuClassName = "StartViewController";

    CompleteInfoViewController();
    static std::shared_ptr<CompleteInfoViewController> create();

    void viewDidLoad() override;
    // Escape leaves the form alone: only a completed form closes it.
    bool pressBegan(platform::ui::Press press) override;
    bool textFieldShouldReturn(platform::ui::TextField& textField);
    std::shared_ptr<platform::ui::Button> buttonToTriggerAction() override;
    // "完成" stays above the keyboard with the nickname field.
    platform::ui::ViewPtr formActionView() const override { return completeBtn(); }
    void avatarUpdated(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void complete(platform::ui::View* sender);
    // Walks up the presenting screens to the first whose class is `className` and has it close
    // what it presents; nothing when there is none.
    void dismissToViewController(const std::string& className);

    // Whether a screen is of a class: screens are named after their class, as their layouts are.
    static bool isKindOf(const platform::ui::ViewController& controller, const std::string& className);

    const std::optional<std::string>& newHeadImageUrl() const { return m_newHeadImageUrl; }
    const std::shared_ptr<OVUpdateAvatarHandler>& avatarHandler() const { return m_avatarHandler; }
    bool isSending() const { return m_sending; }

    std::shared_ptr<platform::ui::ImageView> headImageView() const {
        return outlet<platform::ui::ImageView>("headImageView");
    }
    std::shared_ptr<platform::ui::Button> headImageBtn() const { return outlet<platform::ui::Button>("headImageBtn"); }
    std::shared_ptr<platform::ui::TextField> nickNameField() const {
        return outlet<platform::ui::TextField>("nickNameField");
    }
    std::shared_ptr<platform::ui::Label> tipLabel() const { return outlet<platform::ui::Label>("tipLabel"); }
    std::shared_ptr<platform::ui::Button> completeBtn() const { return outlet<platform::ui::Button>("completeBtn"); }

private:
    std::shared_ptr<OVUpdateAvatarHandler> m_avatarHandler;
    std::optional<std::string> m_newHeadImageUrl;
    bool m_sending = false;
};
