#pragma once
#include <optional>
#include <string>

#include "services/mail/Attachment.h"

class SkinAttachment : public Attachment {
public:
    SkinAttachment() = default;
    // Absent when the JSON had no text under the key; a written object then leaves the key out.
    const std::optional<std::string>& skinName() const { return m_skinName; }
    void setSkinName(std::optional<std::string> v) { m_skinName = std::move(v); }
    const std::optional<std::string>& skinImgUrl() const { return m_skinImgUrl; }
    void setSkinImgUrl(std::optional<std::string> v) { m_skinImgUrl = std::move(v); }

private:
    std::optional<std::string> m_skinName;
    std::optional<std::string> m_skinImgUrl;
};
