/*
 * Builds and drives one shop tile. The factory loads it from the layout and keeps the two
 * callbacks. configWithItem fills the outlets and remembers the skin and its two flags, and
 * skinPressed reads those flags to pick a callback. A tile pressed before it was configured does
 * nothing.
 */
#include "screens/skin/SkinItemView.h"

#include "platform/foundation/Log.h"
#include "platform/net/ImageDownloaderViews.h"
#include "platform/ui/LayoutLoader.h"

using namespace platform;
using namespace platform::ui;

SkinItemView::SkinItemView() {
    registerAction("skinPressed:", [this](View* sender) { skinPressed(sender); });
}

std::shared_ptr<SkinItemView> SkinItemView::skinItemViewWithBuyCallback(BuyCallback buyCallback,
                                                                        UseCallback useCallback) {
    // The function-local static registers the class once, on the first call, before the layout
    // that names it is loaded.
    static const bool registered = registerLayoutClass<SkinItemView>("SkinItemView");
    (void)registered;
    std::string error;
    auto tile = std::dynamic_pointer_cast<SkinItemView>(LayoutLoader::load("SkinItemView", nullptr, &error));
    if (!tile) {
        Log::error(format("skin: cannot load SkinItemView: %s", error.c_str()));
        return nullptr;
    }
    tile->m_buyCallback = std::move(buyCallback);
    tile->m_useCallback = std::move(useCallback);
    return tile;
}

void SkinItemView::configWithItem(const SkinItemPtr& item, bool have, bool currentUse) {
    if (!item) return;
    if (auto label = skinName()) label->setText(item->name());
    if (auto image = skinImage()) net::setImageWithUrl(image, item->imageurl());
    if (auto flag = skinUseFlag()) flag->setHidden(!currentUse);
    if (auto coin = coinImage()) coin->setHidden(have);
    if (auto cost = skinCost()) {
        cost->setHidden(have);
        if (!have) cost->setText(std::to_string(item->cost()));
    }
    if (auto mark = haveLabel()) mark->setHidden(!have);
    m_skinItem = item;
    m_have = have;
    m_currentUse = currentUse;
}

void SkinItemView::skinPressed(View*) {
    if (!m_skinItem) return;
    if (m_have) {
        // A press on the skin already in use sends 0 to unchoose it; an owned skin 3 that is not
        // in use sends 3.
        if (m_useCallback) m_useCallback(m_currentUse ? 0 : m_skinItem->skinId());
    } else if (m_buyCallback) {
        m_buyCallback(m_skinItem->skinId(), m_skinItem->cost(), m_skinItem->name());
    }
}
