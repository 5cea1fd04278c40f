#pragma once
// The skin shop: a grid of tiles, one per skin of the shop list (displayed skins, then owned
// ones that are not displayed), the coin balance, buying with coins and choosing the skin the
// player's snake wears (per account, USE_SKIN_ID_KEY). When coins are short it offers the share
// popup's free coins.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "screens/skin/SkinItemView.h"

class SkinViewController : public platform::ui::ViewController {
public:
    // Made fresh by the menu each time; presented with the cross-dissolve.
    SkinViewController();

    void viewDidLoad() override;

    void setup();
    void setCoin();
    void setSkinViews();
    void reload();
    void buySkin(int64_t skinId, int64_t cost, const std::string& name);
    void share(platform::ui::View* sender);
    void back(platform::ui::View* sender);

    std::shared_ptr<platform::ui::Button> coinBtn() const { return outlet<platform::ui::Button>("coinBtn"); }
    std::shared_ptr<platform::ui::ScrollView> scrollView() const {
        return outlet<platform::ui::ScrollView>("scrollView");
    }
    std::shared_ptr<platform::ui::ActivityIndicator> indicator() const {
        return outlet<platform::ui::ActivityIndicator>("indicator");
    }
    const std::vector<std::shared_ptr<SkinItemView>>& skinItemViewArr() const { return m_skinItemViewArr; }
    // Whether a purchase request is on its way (a second one is not sent meanwhile).
    bool isBuying() const { return m_buying; }

    // The grid for a landscape screen `screenWidth` points wide and `count` tiles: the grid's
    // width W (the screen less 60), the columns (at least one), the gap between columns, and
    // the scroll content's height (never negative).
    struct Grid {
        double width = 0;
        int64_t columns = 1;
        double gap = 0;
        double contentHeight = 0;
        platform::Rect tileFrame(int64_t index) const;
    };
    static Grid gridForScreenWidth(double screenWidth, size_t count);

    // Escape closes the alert on top (as its deny or OK button), else the shop itself.
    bool pressBegan(platform::ui::Press press) override;

private:
    // Places the tiles by the current screen width (also after the window was resized).
    void layoutTiles();

    std::vector<std::shared_ptr<SkinItemView>> m_skinItemViewArr;
    bool m_buying = false;
};
