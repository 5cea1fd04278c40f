/*
 * Converts mail attachments between JSON objects and the three attachment subclasses. itemFromDict
 * picks the subclass from the integer under "type" and fills its fields. dataDictionaryFromItem
 * goes the other way: it tries each subclass with dynamic_cast and writes the same keys back. The
 * two list functions apply these to each element in order and drop any entry for which the
 * single-item function gives nothing, so reading and then writing a list keeps only the recognised
 * attachments.
 */
#include "services/mail/Attachment.h"

#include "platform/foundation/JsonUtil.h"
#include "services/mail/CoinAttachment.h"
#include "services/mail/DiamondAttachment.h"
#include "services/mail/SkinAttachment.h"

using namespace platform::jsonutil;

std::shared_ptr<Attachment> Attachment::itemFromDict(const nlohmann::json& dict) {
    if (!dict.is_object()) return nullptr;
    // An unknown type gives nullptr, which itemListFromArr then leaves out of the list.
    switch (integerAt(dict, "type")) {
        case 1: {
            auto coin = std::make_shared<CoinAttachment>();
            coin->setCoin(integerAt(dict, "coin"));
            return coin;
        }
        case 2: {
            auto diamond = std::make_shared<DiamondAttachment>();
            diamond->setDiamond(integerAt(dict, "diamond"));
            return diamond;
        }
        case 3: {
            auto skin = std::make_shared<SkinAttachment>();
            skin->setSkinName(stringAt(dict, "name"));
            skin->setSkinImgUrl(stringAt(dict, "imgurl"));
            return skin;
        }
        default:
            return nullptr;
    }
}

std::optional<nlohmann::json> Attachment::dataDictionaryFromItem(const Attachment* item) {
    if (auto* coin = dynamic_cast<const CoinAttachment*>(item))
        return nlohmann::json{{"type", 1}, {"coin", coin->coin()}};
    if (auto* diamond = dynamic_cast<const DiamondAttachment*>(item))
        return nlohmann::json{{"type", 2}, {"diamond", diamond->diamond()}};
    if (auto* skin = dynamic_cast<const SkinAttachment*>(item)) {
        nlohmann::json dict{{"type", 3}};
        // A skin with no name or image address is written without that key, so reading it back
        // gives the same absent values.
        if (skin->skinName()) dict["name"] = *skin->skinName();
        if (skin->skinImgUrl()) dict["imgurl"] = *skin->skinImgUrl();
        return dict;
    }
    return std::nullopt;
}

AttachmentList Attachment::itemListFromArr(const nlohmann::json& arr) {
    AttachmentList list;
    if (!arr.is_array()) return list;
    for (const auto& entry : arr)
        if (auto item = itemFromDict(entry)) list.push_back(std::move(item));
    return list;
}

nlohmann::json Attachment::jsonArrFromItemList(const AttachmentList& list) {
    auto arr = nlohmann::json::array();
    for (const auto& item : list)
        if (auto dict = dataDictionaryFromItem(item.get())) arr.push_back(std::move(*dict));
    return arr;
}
