// The skin shop against the local game server: the grid for any window, the tiles' states,
// choosing, buying with the coin check, and a purchase that lasts.
#include "screens/skin/SkinViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "game/world/Snake.h"
#include "screens/share/ShareTipView.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "tests/support/screens/ShopScreenFixture.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Each case is traced through the expected values. The content width is the screen width less 60.
// Tiles are 105 wide and 175 tall, and rows sit 185 apart. For 667, 5 tiles fill 525 of 607, so 4
// gaps share 82 and each is 20.5. Twelve tiles make 3 rows: 3*185-10 = 545. Ten tiles make 2 rows:
// 360.
TEST(SkinGrid, ColumnsGapAndContentHeightFollowTheScreenWidth) {
    // For 964, 7 columns are expected even though 8 tiles (840) would fit with gaps of about 17.7.
    // For 420, 3 columns are expected although 4 tiles fill it exactly. So columns are not simply
    // the count of tiles that fit.
    struct Case {
        double screen;
        size_t count;
        double width;
        int64_t columns;
        double gap;
        double contentHeight;
    } cases[] = {
        {667, 12, 607, 5, 20.5, 545}, {667, 10, 607, 5, 20.5, 360},  // a full last row has no gap below it
        {480, 7, 420, 3, 52.5, 545},  {1024, 9, 964, 7, 229.0 / 6, 360}, {1136, 9, 1076, 8, 236.0 / 7, 360},
        {200, 3, 140, 1, 0, 545},   // one column
        {100, 2, 40, 1, 0, 360},    // narrower than a tile: still one column, no division by zero
        {-50, 2, -110, 1, 0, 360},  // nonsense width
        {667, 0, 607, 5, 20.5, 0},  // no skins: no content, not a negative height
    };
    // The one-column cases have no pair of tiles to space, so they expect a gap of 0 rather than a
    // division by columns-1.
    for (const auto& c : cases) {
        auto grid = SkinViewController::gridForScreenWidth(c.screen, c.count);
        EXPECT_DOUBLE_EQ(grid.width, c.width) << c.screen;
        EXPECT_EQ(grid.columns, c.columns) << c.screen;
        EXPECT_NEAR(grid.gap, c.gap, 1e-9) << c.screen;
        EXPECT_DOUBLE_EQ(grid.contentHeight, c.contentHeight) << c.screen << " " << c.count;
        // Holds on every case, so a 0-column or 1-column layout never yields an infinite or NaN
        // gap.
        EXPECT_TRUE(std::isfinite(grid.gap));
    }
    auto grid = SkinViewController::gridForScreenWidth(667, 12);
    std::vector<double> xs;
    // The x of column i is i*(105+20.5): 0, 125.5, 251, 376.5 and 502.
    for (int64_t i = 0; i < 5; ++i) xs.push_back(grid.tileFrame(i).origin.x);
    EXPECT_EQ(xs, (std::vector<double>{0, 125.5, 251, 376.5, 502}));
    // Index 5 wraps to row 1, column 0, at y 185. Index 11 is row 2, column 1, at x 125.5 and y
    // 370.
    EXPECT_EQ(grid.tileFrame(5), makeRect(0, 185, 105, 175));
    EXPECT_EQ(grid.tileFrame(11), makeRect(125.5, 370, 105, 175));
    // 502+105 = 607: the outer tiles touch both edges, and all slack goes into the gaps.
    EXPECT_DOUBLE_EQ(grid.tileFrame(4).maxX(), grid.width) << "the last column ends at W";
    auto single = SkinViewController::gridForScreenWidth(100, 3);
    // In one column the tiles stack at x 0, one row pitch apart.
    for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(single.tileFrame(i), makeRect(0, 185.0 * double(i), 105, 175));
}

class SkinShop : public shoptest::ScreenTest {
protected:
    // Presents a shop and blocks until its first tiles exist, which happens only after the account
    // refresh has answered or failed.
    std::shared_ptr<SkinViewController> openShop() {
        auto shop = std::make_shared<SkinViewController>();
        present(shop);
        EXPECT_TRUE(waitFor([&] { return !shop->skinItemViewArr().empty(); }));
        return shop;
    }
    // Linear search by skin id; returns null when no tile shows that skin, so callers that press
    // the result assume the skin is listed.
    std::shared_ptr<SkinItemView> tileOf(const SkinViewController& shop, int64_t skinId) {
        for (auto& tile : shop.skinItemViewArr())
            if (tile->skinItem() && tile->skinItem()->skinId() == skinId) return tile;
        return nullptr;
    }
    // The chosen skin is stored per account under USE_SKIN_ID_KEY; 0 means none.
    int64_t chosen() { return PrefUtils::integerPrefForKeyForAccount(USE_SKIN_ID_KEY, uid); }
    std::shared_ptr<ConfirmView> alert(const SkinViewController& shop) {
        // view() is reached through a const_cast, which lets the helpers take the shop by const
        // reference.
        return topOf<ConfirmView>(const_cast<SkinViewController&>(shop).view());
    }
    // The first displayed skin that the visitor does not own.
    SkinItemPtr skinForSale() {
        // Reads the ids owned at call time, so after a purchase the next call skips the skin just
        // bought.
        auto owned = AccountManager::currentUser()->skinIdArr();
        for (auto& skin : ConfigHelper::showSkinArr())
            if (std::find(owned.begin(), owned.end(), skin->skinId()) == owned.end() && skin->cost() > 0) return skin;
        return nullptr;
    }
};

TEST_F(SkinShop, RefreshesTheAccountThenShowsEverySkinWithItsState) {
    server->setCoins(uid, 777);
    // Holds back the next reply, the account refresh, so the loading state can be checked before
    // it lands.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Delay, 1, 300);  // the refresh is still out below
    auto shop = std::make_shared<SkinViewController>();
    present(shop);
    EXPECT_TRUE(shop->indicator()->isAnimating());
    EXPECT_FALSE(shop->indicator()->isHidden());
    EXPECT_TRUE(shop->skinItemViewArr().empty()) << "no tile before the refresh answers";
    ASSERT_TRUE(waitFor([&] { return !shop->skinItemViewArr().empty(); }));
    EXPECT_TRUE(shop->indicator()->isHidden());
    // The balance set on the server reaches the coin button through the refresh, not through any
    // local value.
    EXPECT_EQ(shop->coinBtn()->currentTitle(), "777") << "the refreshed balance";
    EXPECT_EQ(server->lastRequest()->path, "user_api/get_user_info");

    // Tiles follow this list's order one to one, owned hidden skins included.
    auto list = ConfigHelper::showSKinAndMySkinArr();
    ASSERT_EQ(shop->skinItemViewArr().size(), list.size());
    // The fixture's window is 1136 wide, the width the screenshot test checks.
    auto grid = SkinViewController::gridForScreenWidth(1136, list.size());
    auto owned = AccountManager::currentUser()->skinIdArr();
    // Without an owned skin, the owned branch of the checks below would never run.
    ASSERT_FALSE(owned.empty()) << "a visitor starts with a free skin";
    for (size_t i = 0; i < list.size(); ++i) {
        auto& tile = shop->skinItemViewArr()[i];
        EXPECT_EQ(tile->frame(), grid.tileFrame(int64_t(i)));
        EXPECT_EQ(tile->skinItem(), list[i]);
        EXPECT_EQ(tile->skinName()->text(), list[i]->name());
        bool have = std::find(owned.begin(), owned.end(), list[i]->skinId()) != owned.end();
        // An owned tile shows its owned label and hides price and coin. An unowned tile does the
        // reverse.
        EXPECT_EQ(tile->have(), have);
        EXPECT_EQ(tile->haveLabel()->isHidden(), !have);
        EXPECT_EQ(tile->skinCost()->isHidden(), have);
        EXPECT_EQ(tile->coinImage()->isHidden(), have);
        if (!have) {
            EXPECT_EQ(tile->skinCost()->text(), std::to_string(list[i]->cost()));
        }
        EXPECT_TRUE(tile->skinUseFlag()->isHidden()) << "nothing chosen yet";
    }
    EXPECT_EQ(shop->scrollView()->contentSize().height, grid.contentHeight);
    EXPECT_FALSE(shop->scrollView()->showsVerticalScrollIndicator());

    // Only a new layout pass moves the tiles; the resize alone is not relied on.
    h.window->resize({800, 600});
    h.window->layoutTree();
    auto narrow = SkinViewController::gridForScreenWidth(800, list.size());
    EXPECT_EQ(shop->skinItemViewArr()[1]->frame(), narrow.tileFrame(1)) << "tiles follow a resized window";
    EXPECT_EQ(shop->scrollView()->contentSize().height, narrow.contentHeight);
}

TEST_F(SkinShop, TappingAnOwnedSkinChoosesItAndTappingItAgainChoosesNone) {
    auto shop = openShop();
    int64_t free = AccountManager::currentUser()->skinIdArr().front();
    auto tile = tileOf(*shop, free);
    ASSERT_TRUE(tile);
    // Pressing an owned tile selects it with no question asked.
    press(tile);
    EXPECT_EQ(chosen(), free);
    EXPECT_FALSE(tile->skinUseFlag()->isHidden());
    // The game reads the choice from the same preference, so the player's snake wears it.
    EXPECT_TRUE(tile->currentUse());
    EXPECT_EQ(Snake::mySkinItem()->skinId(), free) << "the game dresses the player's snake in it";
    // A second press on the chosen tile clears the choice instead of choosing it again.
    press(tile);
    EXPECT_EQ(chosen(), 0);
    // The key holds 0 rather than being absent.
    ASSERT_TRUE(PrefUtils::prefForKey(USE_SKIN_ID_KEY, uid)) << "0 is stored, not removed";
    EXPECT_TRUE(tile->skinUseFlag()->isHidden());
    EXPECT_FALSE(alert(*shop)) << "an owned skin never asks to buy";
}

TEST_F(SkinShop, CoinsEqualToThePriceBuyTheSkinAndTheChoiceStays) {
    auto shop = openShop();
    int64_t free = AccountManager::currentUser()->skinIdArr().front();
    // A skin is chosen first, so the test can show that buying does not move the mark.
    press(tileOf(*shop, free));  // chosen before the purchase
    auto skin = skinForSale();
    ASSERT_TRUE(skin);
    // The server's balance and the local one are both set to the price. The local one decides
    // whether to ask, and the server's pays.
    server->setCoins(uid, skin->cost());
    AccountManager::currentUser()->setCoin(skin->cost());
    auto tile = tileOf(*shop, skin->skinId());
    press(tile);
    auto question = alert(*shop);
    ASSERT_TRUE(question);
    // The question names the price and the skin's name.
    EXPECT_EQ(question->msgLabel()->text(),
              "确定要花" + std::to_string(skin->cost()) + "金币购买" + skin->name() + "皮肤吗？");
    EXPECT_EQ(question->confirmBtn()->currentTitle(), "好的");
    EXPECT_EQ(question->denyBtn()->currentTitle(), "不了");
    // The delay keeps the purchase in flight long enough to see the spinner.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Delay, 1, 300);
    press(question->confirmBtn());
    EXPECT_TRUE(topOf<ProgressView>(shop->view())) << "a spinner while the purchase runs";
    ASSERT_TRUE(waitFor([&] { return !shop->isBuying(); }));
    EXPECT_FALSE(topOf<ProgressView>(shop->view()));
    auto toast = topOf<TipView>(shop->view());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->msgLabel()->text(), "恭喜你购买成功");
    // The coins drop from the price to 0 locally, on the button and on the server.
    EXPECT_EQ(AccountManager::currentUser()->coin(), 0);
    EXPECT_EQ(shop->coinBtn()->currentTitle(), "0");
    EXPECT_EQ(server->coins(uid), 0);
    EXPECT_TRUE(tile->have());
    EXPECT_FALSE(tile->haveLabel()->isHidden());
    EXPECT_TRUE(tile->skinCost()->isHidden());
    // Owned now, but the use mark stays where the choice was.
    EXPECT_TRUE(tile->skinUseFlag()->isHidden()) << "bought, not chosen";
    EXPECT_EQ(chosen(), free);
    EXPECT_FALSE(tileOf(*shop, free)->skinUseFlag()->isHidden());

    // Pressing the bought tile now selects it, and the mark leaves the free skin.
    press(tile);  // choose the new skin: the mark moves
    EXPECT_EQ(chosen(), skin->skinId());
    EXPECT_TRUE(tileOf(*shop, free)->skinUseFlag()->isHidden());
    EXPECT_FALSE(tile->skinUseFlag()->isHidden());
}

TEST_F(SkinShop, CoinsOneBelowThePriceOfferFreeCoinsInstead) {
    auto shop = openShop();
    auto skin = skinForSale();
    ASSERT_TRUE(skin);
    // Exactly one coin short, the boundary beside the equal-coins purchase.
    AccountManager::currentUser()->setCoin(skin->cost() - 1);
    // The question is asked twice, first declined and then accepted. Only acceptance opens the
    // share popup.
    for (bool accept : {false, true}) {
        press(tileOf(*shop, skin->skinId()));
        auto question = alert(*shop);
        ASSERT_TRUE(question);
        EXPECT_EQ(question->msgLabel()->text(), "金币不足，立即获取免费金币？");
        EXPECT_EQ(question->confirmBtn()->currentTitle(), "免费金币");
        EXPECT_EQ(question->denyBtn()->currentTitle(), "不了");
        press(accept ? question->confirmBtn() : question->denyBtn());
        EXPECT_FALSE(alert(*shop));
        EXPECT_EQ(topOf<ShareTipView>(shop->view()) != nullptr, accept) << "the share popup opens over the shop";
    }
    // Neither answer sends a purchase, so the skin stays unowned.
    EXPECT_FALSE(server->lastRequest("skin_api/buy_skin")) << "no purchase request";
    EXPECT_FALSE(tileOf(*shop, skin->skinId())->have());
}

TEST_F(SkinShop, ARefusedPurchaseChangesNothingAndADoubleConfirmationBuysOnce) {
    auto shop = openShop();
    auto skin = skinForSale();
    ASSERT_TRUE(skin);
    // Coins for two purchases, so a second charge would show in the balance.
    server->setCoins(uid, skin->cost() * 2);
    AccountManager::currentUser()->setCoin(skin->cost() * 2);

    // The server rejects the purchase. A non-empty toast other than the success text appears, and
    // coins and ownership stay as they were.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    press(tileOf(*shop, skin->skinId()));
    press(alert(*shop)->confirmBtn());
    ASSERT_TRUE(waitFor([&] { return !shop->isBuying(); }));
    auto toast = topOf<TipView>(shop->view());
    ASSERT_TRUE(toast);
    EXPECT_FALSE(toast->msgLabel()->text().empty());
    EXPECT_NE(toast->msgLabel()->text(), "恭喜你购买成功");
    EXPECT_EQ(AccountManager::currentUser()->coin(), skin->cost() * 2);
    EXPECT_FALSE(tileOf(*shop, skin->skinId())->have());

    // Two confirmations of two questions (a double tap before the first alert closed): one request.
    press(tileOf(*shop, skin->skinId()));
    // The first question comes from the tile. The second is opened directly, as a double tap
    // would, while the first is still up.
    auto first = alert(*shop);
    shop->buySkin(skin->skinId(), skin->cost(), skin->name());
    auto second = alert(*shop);
    ASSERT_NE(first, second);
    // Requests are counted from here, so only the purchase is measured.
    int64_t before = server->requestCount();
    // Holds the reply so the shop is still buying when the other question is confirmed.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Delay, 1, 400);  // still on its way below
    press(second->confirmBtn());
    EXPECT_TRUE(shop->isBuying());
    // Calling confirm directly simulates the late tap that the spinner would block.
    first->confirm(nullptr);  // the spinner now covers the screen, so confirm the other one directly
    ASSERT_TRUE(waitFor([&] { return !shop->isBuying(); }));
    // Both confirmations together made one request.
    EXPECT_EQ(server->requestCount(), before + 1);
    // 2*cost-cost = cost: one charge.
    EXPECT_EQ(server->coins(uid), skin->cost()) << "paid once";
    EXPECT_EQ(AccountManager::currentUser()->coin(), skin->cost());
    auto ids = AccountManager::currentUser()->skinIdArr();
    // The id is added to the account once, not twice.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), skin->skinId()), 1);
}

TEST_F(SkinShop, ANegativePriceIsRefusedWithoutAQuestionOrARequest) {
    auto shop = openShop();
    auto skin = skinForSale();
    ASSERT_TRUE(skin);
    struct Case {
        int64_t coins;
        int64_t cost;
    } cases[] = {
        {std::numeric_limits<int64_t>::max(), -1},  // coins - cost would overflow
        {0, -1},
        {100, std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        // The first case has maximum coins and price -1, so coins minus price would overflow
        // int64.
        AccountManager::currentUser()->setCoin(c.coins);
        shop->buySkin(skin->skinId(), c.cost, skin->name());
        // Drains pending work so any question or request would already have appeared.
        h.drain();
        EXPECT_FALSE(alert(*shop)) << "no purchase question for the price " << c.cost;
        auto toast = topOf<TipView>(shop->view());
        ASSERT_TRUE(toast) << "the refusal is shown";
        EXPECT_EQ(toast->msgLabel()->text(), "该皮肤暂时无法购买");
        EXPECT_FALSE(shop->isBuying());
        // The refusal leaves the balance at exactly what was set.
        EXPECT_EQ(AccountManager::currentUser()->coin(), c.coins);
        EXPECT_FALSE(tileOf(*shop, skin->skinId())->have());
    }
    EXPECT_FALSE(server->lastRequest("skin_api/buy_skin")) << "no purchase request";
}

TEST_F(SkinShop, APurchaseThatSucceedsAfterTheShopClosedStillChangesTheAccount) {
    auto shop = openShop();
    auto skin = skinForSale();
    ASSERT_TRUE(skin);
    server->setCoins(uid, skin->cost() + 5);
    AccountManager::currentUser()->setCoin(skin->cost() + 5);
    press(tileOf(*shop, skin->skinId()));
    // The server keeps the reply until releaseHeld.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Hold);
    press(alert(*shop)->confirmBtn());
    ASSERT_TRUE(shop->isBuying());
    // The shop is dismissed with the purchase still held, without animation, so the drain below
    // can free it.
    shop->dismissViewController(false);
    std::weak_ptr<SkinViewController> gone = shop;
    shop.reset();
    h.drain();
    // The expired weak pointer proves nothing else keeps the shop alive, the pending purchase
    // included.
    ASSERT_TRUE(gone.expired()) << "the shop is gone while its purchase is on its way";
    server->releaseHeld();

    auto owns = [](int64_t id) {
        auto ids = AccountManager::currentUser()->skinIdArr();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // cost+5 coins less the price leaves 5 on the server and, below, locally.
    ASSERT_TRUE(waitFor([&] { return server->coins(uid) == 5; })) << "the server took the price";
    EXPECT_TRUE(waitFor([&] { return owns(skin->skinId()); })) << "the bought skin is owned";
    EXPECT_EQ(AccountManager::currentUser()->coin(), 5);

    // A purchase whose answer comes after another account came in changes only the buyer's account.
    auto other = skinForSale();
    ASSERT_TRUE(other);
    server->setCoins(uid, other->cost());
    AccountManager::currentUser()->setCoin(other->cost());
    shop = openShop();
    press(tileOf(*shop, other->skinId()));
    server->misbehaveNext(gameserver::GameServer::Misbehave::Hold);  // answers after the switch
    press(alert(*shop)->confirmBtn());
    // Waits until the purchase sits on the server before switching accounts.
    ASSERT_TRUE(waitFor([&] { return server->heldReplies() == 1; }));
    // loginVisitor makes a new visitor account current while the old one's purchase is held.
    std::string second = loginVisitor();
    ASSERT_NE(second, uid);
    // The new account gets the same balance, so an unchanged balance shows that nothing was
    // deducted from it.
    AccountManager::currentUser()->setCoin(other->cost());
    server->releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !shop->isBuying(); }));
    // uid still names the first account, the one that made the request.
    EXPECT_EQ(server->coins(uid), 0) << "the first account paid";
    EXPECT_FALSE(owns(other->skinId())) << "the account now shown did not buy it";
    EXPECT_EQ(AccountManager::currentUser()->coin(), other->cost());
}

TEST_F(SkinShop, AFailedRefreshOpensWithTheStoredAccountAndShowsOwnedHiddenSkinsLast) {
    SkinItemPtr hidden;
    // Keeps the last skin in the catalogue that is not on sale.
    for (auto& skin : ConfigHelper::skinArr())
        if (!skin->display()) hidden = skin;
    ASSERT_TRUE(hidden) << "the server's catalogue has a skin that is not on sale";
    auto user = AccountManager::currentUser();
    auto ids = user->skinIdArr();
    ids.push_back(hidden->skinId());
    // The hidden skin is owned only in the local account, since the refresh below fails and never
    // replaces it.
    user->setSkinIdArr(ids);
    user->setCoin(4321);

    // The refresh fails, so the shop falls back to the stored account with its 4321 coins.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Http500);
    auto shop = openShop();
    EXPECT_TRUE(shop->indicator()->isHidden());
    EXPECT_FALSE(topOf<ConfirmView>(shop->view())) << "no message for a failed refresh";
    EXPECT_EQ(shop->coinBtn()->currentTitle(), "4321");
    const auto& tiles = shop->skinItemViewArr();
    ASSERT_EQ(tiles.size(), ConfigHelper::showSkinArr().size() + 1);
    // A hidden skin appears only because it is owned, and after all the skins on sale.
    EXPECT_EQ(tiles.back()->skinItem()->skinId(), hidden->skinId());
    EXPECT_TRUE(tiles.back()->have());
    press(tiles.back());
    EXPECT_EQ(chosen(), hidden->skinId());
}

TEST_F(SkinShop, BackAndEscapeCloseTheShopEscapeClosingAnAlertFirst) {
    auto shop = openShop();
    shop->performAction("back:", nullptr);
    // 0.4 seconds lets the dismissal finish before the presented controller is checked.
    h.advance(0.4);
    EXPECT_FALSE(root->presentedViewController());

    shop = openShop();
    auto skin = skinForSale();
    // With 0 coins, pressing the skin brings up the not-enough-coins question.
    AccountManager::currentUser()->setCoin(0);
    press(tileOf(*shop, skin->skinId()));
    ASSERT_TRUE(alert(*shop));
    h.window->pressBegan(Press::Escape);
    h.window->pressEnded(Press::Escape);
    // Escape answers the open question and leaves the shop open.
    EXPECT_FALSE(alert(*shop)) << "the question closes as \"不了\"";
    EXPECT_FALSE(topOf<ShareTipView>(shop->view()));
    EXPECT_EQ(root->presentedViewController(), shop);
    // With no question up, Escape closes the shop itself.
    h.window->pressBegan(Press::Escape);
    h.window->pressEnded(Press::Escape);
    h.advance(0.4);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(SkinShop, ABoughtSkinIsOwnedAfterARestartAndDressesTheNextGame) {
    auto shop = openShop();
    auto skin = skinForSale();
    ASSERT_TRUE(skin);
    server->setCoins(uid, skin->cost());
    AccountManager::currentUser()->setCoin(skin->cost());
    press(tileOf(*shop, skin->skinId()));
    press(alert(*shop)->confirmBtn());
    ASSERT_TRUE(waitFor([&] { return !shop->isBuying(); }));
    press(tileOf(*shop, skin->skinId()));
    // The choice is stored before the restart, to be checked afterwards.
    ASSERT_EQ(chosen(), skin->skinId());

    // A new process: the server on the same data, no account installed, the stored uid and sid.
    auto dataDir = testenv::tempDir() / "gameserver";
    // The HTTP client is reset first, so nothing from the old server carries over.
    OVHTTPClient::resetForTesting();
    server->stop();
    gameserver::Options options;
    options.dataDir = dataDir;
    server = std::make_unique<gameserver::GameServer>(options);
    // A positive return means the server is up, after which the client is pointed at its address.
    ASSERT_GT(server->start(), 0);
    OVHTTPClient::sharedClient().setBaseUrl(server->baseUrl());
    // Clears the installed account and keeps only the stored uid and sid.
    AccountManager::resetForTesting();
    nettest::Outcome refresh;
    SnakeAPI::userApiGetUserInfoSuccess(refresh.success(), refresh.failure());
    ASSERT_TRUE(refresh.wait());
    ASSERT_EQ(refresh.successes, 1) << refresh.error.description;
    // A refresh, not a login: it installs because its uid matches the stored one.
    ASSERT_TRUE(AccountManager::setUserWithDict(refresh.data, false));
    auto owned = AccountManager::currentUser()->skinIdArr();
    EXPECT_NE(std::find(owned.begin(), owned.end(), skin->skinId()), owned.end());
    // The choice survives and selects the bought skin for the next game.
    EXPECT_EQ(Snake::mySkinItem()->skinId(), skin->skinId());
}

}  // namespace

namespace {

TEST_F(SkinShop, DrawsTheTilesWithTheirPicturesAndMarks) {
    server->setCoins(uid, 1250);
    auto shop = openShop();
    // Choosing a skin puts one use mark in the screenshot.
    press(tileOf(*shop, AccountManager::currentUser()->skinIdArr().front()));
    // Shots wait until every tile's picture has loaded, so no blank tile is drawn.
    ASSERT_TRUE(waitFor([&] {
        for (auto& tile : shop->skinItemViewArr())
            if (!tile->skinImage()->image()) return false;
        return true;
    })) << "every shop picture arrives";
    auto image = shoot("skin-shop.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1136);
    // Held down, a tile lightens.
    auto held = shop->skinItemViewArr()[2];
    // The tile's bounds in window coordinates give the point to hold.
    Rect r = held->convertRectToView(held->bounds(), nullptr);
    h.window->touchDown(1, {r.midX(), r.midY()});
    shoot("skin-shop-pressed.png", 2.0);
    // Releasing the touch stops the held tile from affecting the next shots.
    h.window->cancelAllTouches();
    AccountManager::currentUser()->setCoin(0);
    // With 0 coins, this press shows the not-enough-coins question. Confirming it opens the
    // free-coins popup.
    press(tileOf(*shop, skinForSale()->skinId()));
    h.advance(0.2);
    shoot("skin-shop-no-coins.png");
    press(alert(*shop)->confirmBtn());
    h.advance(0.2);
    shoot("skin-shop-free-coins.png");
    h.window->resize({760, 560});
    shoot("skin-shop-narrow.png");
}

}  // namespace
