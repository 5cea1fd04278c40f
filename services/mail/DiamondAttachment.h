/*
 * Attachment subclass holding a diamond amount, read from and written under the JSON "diamond"
 * key.
 */
#pragma once
#include "services/mail/Attachment.h"

class DiamondAttachment : public Attachment {
public:
    DiamondAttachment() = default;
    int64_t diamond() const { return m_diamond; }
    void setDiamond(int64_t v) { m_diamond = v; }

private:
    int64_t m_diamond = 0;
};
