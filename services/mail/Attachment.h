#pragma once
// What a mail grants. An attachment is always one of CoinAttachment (JSON "type" 1),
// DiamondAttachment (2) or SkinAttachment (3); the subclass is its kind.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

class Attachment;
using AttachmentList = std::vector<std::shared_ptr<Attachment>>;

class Attachment {
public:
    virtual ~Attachment() = default;

    // A new attachment of the kind named by "type"; nullptr for any other type.
    static std::shared_ptr<Attachment> itemFromDict(const nlohmann::json& dict);
    // "type" and the keys of the kind; nothing for an object of none of the three kinds.
    static std::optional<nlohmann::json> dataDictionaryFromItem(const Attachment* item);
    // The attachments in order, entries of other types (or no objects at all) skipped; a value
    // that is no array gives an empty list.
    static AttachmentList itemListFromArr(const nlohmann::json& arr);
    static nlohmann::json jsonArrFromItemList(const AttachmentList& list);

    // Left 0 by the factories; nothing reads it.
    int64_t type() const { return m_type; }
    void setType(int64_t v) { m_type = v; }

protected:
    Attachment() = default;

private:
    int64_t m_type = 0;
};
