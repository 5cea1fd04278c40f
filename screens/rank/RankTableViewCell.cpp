/*
 * Fills a leaderboard row from one JSON entry: a medal picture for the first three places and a
 * number otherwise, plus the nickname, score and avatar. The avatar's result goes to avatarLoaded
 * rather than straight onto the view. That lets avatarLoaded drop answers for a URL the reused row
 * no longer shows and shrink large images in the background before showing them. m_avatarUrl is
 * the shared state checked at each of those steps.
 */
#include "screens/rank/RankTableViewCell.h"

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/ImageDownloaderViews.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/Resources.h"
#include "services/util/ImageUtils.h"

using namespace platform;
using namespace platform::ui;
namespace ju = platform::jsonutil;

namespace {
// The (void) use in setWithRankInfo keeps this registration from being dropped.
const bool registered = registerLayoutClass<RankTableViewCell>("RankTableViewCell");

const char* medalFor(int64_t index) {
    static const char* const medals[] = {"rank_cell_first", "rank_cell_second", "rank_cell_third"};
    // The index must be 0 to 2, which setWithRankInfo checks before calling.
    return medals[index];
}
}  // namespace

void RankTableViewCell::setWithRankInfo(const nlohmann::json& info, int64_t index) {
    (void)registered;
    // The index is zero-based: index 0 shows the first medal, and index 5 shows the label "6".
    bool medal = index >= 0 && index <= 2;
    if (auto image = rankImage()) {
        image->setHidden(!medal);
        if (medal) image->setImage(Resources::image(medalFor(index)));
    }
    if (auto label = rankLabel()) {
        label->setHidden(medal);
        if (!medal) label->setText(std::to_string(index + 1));
    }

    // The thumbnail query is appended to whatever the entry holds, including an empty string.
    m_avatarUrl = ju::stringValue(ju::member(info, "avatar")) + kThumbnailQuery;
    if (auto head = rankHeadImage()) {
        head->setImage(nullptr);  // a reused row never shows the previous player's face
        std::weak_ptr<RankTableViewCell> weak = std::static_pointer_cast<RankTableViewCell>(sharedFromThis());
        net::ImageDownloader::LoadOptions options;
        // With manualSetImage, the result comes through the callback, where avatarLoaded decides
        // what the view shows.
        options.manualSetImage = true;
        net::setImageWithUrl(head, m_avatarUrl, nullptr, options,
                             [weak](graphics::ImagePtr image, const std::optional<Error>&, const std::string& url) {
                                 if (auto self = weak.lock()) self->avatarLoaded(std::move(image), url);
                             });
    }
    if (auto name = rankName()) name->setText(ju::stringValue(ju::member(info, "nickname")));
    if (auto score = rankScore()) score->setText(std::to_string(ju::integerValue(ju::member(info, "score"))));
}

void RankTableViewCell::avatarLoaded(graphics::ImagePtr image, const std::string& url) {
    auto head = rankHeadImage();
    // A late answer for the URL this row showed before it was reused is dropped.
    if (!head || url != m_avatarUrl) return;
    // An avatar from the memory cache arrives while the table is still filling a new row, before
    // the row's first layout has given the avatar view its size.
    layoutIfNeeded();
    double w = head->frame().size.width;
    // A missing image, an unsized view, or an image no wider than three view widths is set as is.
    // For a 40-point view, an image 120 points wide is set directly, while a 121-point one is
    // scaled.
    if (!image || w <= 0 || image->pointWidth() <= 3 * w) {
        head->setImage(std::move(image));
        return;
    }
    std::weak_ptr<RankTableViewCell> weak = std::static_pointer_cast<RankTableViewCell>(sharedFromThis());
    runInBackground<graphics::ImagePtr>(
        [image, w] {
            // The image is cropped square at twice the view width in pixels, so a 40-point view
            // gets 80×80.
            return ImageUtils::imageByScalingAndCroppingForPixelSize(image, Size{2 * w, 2 * w});
        },
        [weak, url](graphics::ImagePtr scaled) {
            auto self = weak.lock();
            // The row may have been reused for another player while the thumbnail was made.
            if (!self || self->m_avatarUrl != url) return;
            if (auto head = self->rankHeadImage()) head->setImage(std::move(scaled));
        });
}
