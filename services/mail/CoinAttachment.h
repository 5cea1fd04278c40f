/*
 * Attachment subclass holding a coin amount, read from and written under the "coin" key.
 */
#pragma once
#include "services/mail/Attachment.h"

class CoinAttachment : public Attachment {
public:
    CoinAttachment() = default;
    int64_t coin() const { return m_coin; }
    void setCoin(int64_t v) { m_coin = v; }

private:
    int64_t m_coin = 0;
};
