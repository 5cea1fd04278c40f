#pragma once
// One row of a top list: a medal (first three places) or the place number, the player's avatar
// as a small thumbnail, the nickname and the score.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class RankTableViewCell : public platform::ui::TableViewCell {
public:
    const char* className() const override { return "RankTableViewCell"; }

    // Fills the row from a top-list entry ("avatar", "nickname", "score"); `index` counts from 0.
    void setWithRankInfo(const nlohmann::json& info, int64_t index);

    // Where a loaded avatar goes: an image more than three times wider than the avatar view is
    // scaled and cropped to twice the view's width in pixels off the main thread, then set,
    // but only while the row still shows `url`; a smaller one (or any, while the view has no
    // width) is set at once; none empties it.
    void avatarLoaded(platform::graphics::ImagePtr image, const std::string& url);
    // The thumbnail URL the row shows now.
    const std::string& avatarUrl() const { return m_avatarUrl; }

    std::shared_ptr<platform::ui::ImageView> rankImage() const { return outlet<platform::ui::ImageView>("rankImage"); }
    std::shared_ptr<platform::ui::Label> rankLabel() const { return outlet<platform::ui::Label>("rankLabel"); }
    std::shared_ptr<platform::ui::Label> rankName() const { return outlet<platform::ui::Label>("rankName"); }
    std::shared_ptr<platform::ui::Label> rankScore() const { return outlet<platform::ui::Label>("rankScore"); }
    std::shared_ptr<platform::ui::ImageView> rankHeadImage() const {
        return outlet<platform::ui::ImageView>("rankHeadImage");
    }

    // The storage service's query for a 52 × 52 thumbnail.
    static constexpr const char* kThumbnailQuery = "?imageView2/1/w/52/h/52";

private:
    std::string m_avatarUrl;
};
