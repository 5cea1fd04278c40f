// The layout check of the rankings with their rows and of the skin shop with its alerts.
#include <gtest/gtest.h>

#include <algorithm>

#include "screens/kit/ConfirmView.h"
#include "screens/rank/RankViewController.h"
#include "screens/skin/SkinViewController.h"
#include "tests/screens/layout/LayoutCheck.h"
#include "tests/support/screens/ShopScreenFixture.h"

namespace list_layout_test {

// The fixture supplies the harness h, the root controller and the present, waitFor, press and
// topOf helpers.
class ListLayout : public shoptest::ScreenTest {
protected:
    // Dismissing without animation, then advancing 0.1 s, lets the screen leave before the next
    // one is shown.
    void close() {
        root->dismissViewController(false);
        h.advance(0.1);
    }
    // The shop is ready only when tiles exist and each tile's picture has loaded; the extra 0.3 s
    // lets any animation finish so the check sees final frames.
    std::shared_ptr<SkinViewController> openShop() {
        auto shop = std::make_shared<SkinViewController>();
        present(shop);
        EXPECT_TRUE(waitFor([&] { return !shop->skinItemViewArr().empty(); }));
        EXPECT_TRUE(waitFor([&] {
            for (auto& tile : shop->skinItemViewArr())
                if (!tile->skinImage()->image()) return false;
            return true;
        }));
        h.advance(0.3);
        return shop;
    }
    // Presses the first skin for sale, with `coins` in the purse: the shop asks to buy it, or
    // offers free coins when they are short.
    void askToBuy(int64_t coinsOverPrice) {
        // With coinsOverPrice 0 the purse holds exactly the price, so the buy alert shows; with -1
        // it is one coin short, so the free-coins offer shows.
        auto shop = openShop();
        auto owned = AccountManager::currentUser()->skinIdArr();
        for (auto& tile : shop->skinItemViewArr()) {
            auto skin = tile->skinItem();
            // The loop skips tiles without a skin, free skins and skins the user already owns; a
            // nonzero count means owned.
            if (!skin || skin->cost() <= 0 || std::count(owned.begin(), owned.end(), skin->skinId())) continue;
            AccountManager::currentUser()->setCoin(skin->cost() + coinsOverPrice);
            press(tile);
            break;
        }
        // Either alert is a ConfirmView, and it must be the top view on the shop.
        ASSERT_TRUE(topOf<ConfirmView>(shop->view()));
        h.advance(0.3);
    }
};

TEST_F(ListLayout, Rankings) {
    layoutcheck::checkScreen(
        "rankings", *h.window,
        [&] {
            auto screen = std::make_shared<RankViewController>();
            present(screen);
            // A hidden indicator marks the end of loading; more than 3 rows makes sure the list
            // has rows for the check to look at.
            ASSERT_TRUE(waitFor([&] { return screen->indicator()->isHidden(); }));
            ASSERT_GT(screen->tableView()->numberOfRows(), 3);
            h.advance(0.3);
        },
        [&] { close(); });
}

TEST_F(ListLayout, Shop) {
    layoutcheck::checkScreen(
        "shop", *h.window, [&] { openShop(); }, [&] { close(); });
}

// The same show and close are used twice, once for each alert askToBuy can raise.
TEST_F(ListLayout, ShopAlerts) {
    layoutcheck::checkScreen(
        "shop-buy", *h.window, [&] { askToBuy(0); }, [&] { close(); });
    layoutcheck::checkScreen(
        "shop-coins", *h.window, [&] { askToBuy(-1); }, [&] { close(); });
}

}  // namespace list_layout_test
