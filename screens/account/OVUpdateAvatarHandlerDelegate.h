#pragma once
// What a screen that owns an avatar change flow hears from it, and the button that starts it.
#include <memory>
#include <string>

#include "platform/graphics/Image.h"

namespace platform::ui {
class Button;
}

class OVUpdateAvatarHandlerDelegate {
public:
    virtual ~OVUpdateAvatarHandlerDelegate() = default;
    // After the server accepted the new avatar: the image as picked and its URL.
    virtual void avatarUpdated(const platform::graphics::ImagePtr& image, const std::string& url) = 0;
    // The button that starts the flow; none by default.
    virtual std::shared_ptr<platform::ui::Button> buttonToTriggerAction() { return nullptr; }
};
