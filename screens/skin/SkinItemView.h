#pragma once
// One tile of the skin shop: the skin's name and picture, its price or the owned mark, and the
// in-use mark. A tap chooses, unchooses or asks to buy the skin, by the tile's state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "services/config/SkinItem.h"

class SkinItemView : public platform::ui::View {
public:
    using BuyCallback = std::function<void(int64_t skinId, int64_t cost, const std::string& name)>;
    // Asked to choose the skin with this id; 0 chooses none.
    using UseCallback = std::function<void(int64_t skinId)>;

    SkinItemView();
    const char* className() const override { return "SkinItemView"; }

    // The first object of the layout "SkinItemView", with its two callbacks; nullptr (and a log
    // line) when the layout cannot be read.
    static std::shared_ptr<SkinItemView> skinItemViewWithBuyCallback(BuyCallback buyCallback, UseCallback useCallback);

    void configWithItem(const SkinItemPtr& item, bool have, bool currentUse);
    void skinPressed(platform::ui::View* sender);

    std::shared_ptr<platform::ui::Label> skinName() const { return outlet<platform::ui::Label>("skinName"); }
    std::shared_ptr<platform::ui::ImageView> skinImage() const { return outlet<platform::ui::ImageView>("skinImage"); }
    std::shared_ptr<platform::ui::ImageView> skinUseFlag() const {
        return outlet<platform::ui::ImageView>("skinUseFlag");
    }
    std::shared_ptr<platform::ui::ImageView> coinImage() const { return outlet<platform::ui::ImageView>("coinImage"); }
    std::shared_ptr<platform::ui::Label> skinCost() const { return outlet<platform::ui::Label>("skinCost"); }
    std::shared_ptr<platform::ui::Label> haveLabel() const { return outlet<platform::ui::Label>("haveLabel"); }

    const SkinItemPtr& skinItem() const { return m_skinItem; }
    bool have() const { return m_have; }
    bool currentUse() const { return m_currentUse; }

    static constexpr double kWidth = 105;
    static constexpr double kHeight = 175;

private:
    SkinItemPtr m_skinItem;
    bool m_have = false;
    bool m_currentUse = false;
    BuyCallback m_buyCallback;
    UseCallback m_useCallback;
};
