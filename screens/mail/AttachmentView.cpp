/*
 * Fills a popup's three attachment boxes from a mail and spaces the visible ones horizontally.
 * Every box starts hidden. Each coin, diamond or skin attachment reveals its box and sets its
 * label or image. The centre constraints of the visible boxes then get offsets chosen by how many
 * are shown.
 */
#include "screens/mail/AttachmentView.h"

#include <string>
#include <vector>

#include "platform/net/ImageDownloaderViews.h"
#include "services/mail/CoinAttachment.h"
#include "services/mail/DiamondAttachment.h"
#include "services/mail/SkinAttachment.h"

using namespace platform::ui;

void AttachmentView::setupAttachmentView(AttachmentView& view, const MailItem& mail) {
    auto coinBox = view.coinView(), diamondBox = view.diamondView(), skinBox = view.skinView();
    for (const auto& box : {coinBox, diamondBox, skinBox})
        if (box) box->setHidden(true);

    // Two attachments of one kind share a box, so the later one's values overwrite the earlier
    // one's.
    for (const auto& item : mail.attachment()) {
        if (auto* coin = dynamic_cast<const CoinAttachment*>(item.get())) {
            if (coinBox) coinBox->setHidden(false);
            if (auto label = view.coinLabel()) label->setText(std::to_string(coin->coin()));
        } else if (auto* diamond = dynamic_cast<const DiamondAttachment*>(item.get())) {
            if (diamondBox) diamondBox->setHidden(false);
            if (auto label = view.diamondLabel()) label->setText(std::to_string(diamond->diamond()));
        } else if (auto* skin = dynamic_cast<const SkinAttachment*>(item.get())) {
            if (skinBox) skinBox->setHidden(false);
            if (auto image = view.skinImageView()) {
                // Without a URL the image is cleared.
                if (skin->skinImgUrl())
                    platform::net::setImageWithUrl(image, *skin->skinImgUrl());
                else
                    image->setImage(nullptr);
            }
            if (auto label = view.skinNameLabel()) label->setText(skin->skinName().value_or(""));
        }
    }

    std::vector<std::shared_ptr<LayoutConstraint>> shown;
    if (coinBox && !coinBox->isHidden()) shown.push_back(view.coinViewXConstraint());
    if (diamondBox && !diamondBox->isHidden()) shown.push_back(view.diamondViewXConstraint());
    if (skinBox && !skinBox->isHidden()) shown.push_back(view.skinViewXConstraint());
    static const std::vector<std::vector<double>> kOffsets = {{}, {0}, {-55, 55}, {-88, 0, 88}};
    // Example: with diamond and skin shown but not coin, the size is 2, so diamond goes to -55 and
    // skin to 55.
    const auto& offsets = kOffsets[shown.size()];
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]) shown[i]->setConstant(offsets[i]);
}
