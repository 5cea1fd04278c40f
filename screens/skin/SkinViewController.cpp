/*
 * The shop screen first asks the server for fresh user info with a spinner up. It then builds one
 * tile per entry of ConfigHelper::showSKinAndMySkinArr, places them on a grid worked out from the
 * landscape screen width, and marks each from the account's owned ids and its chosen skin. Tile
 * callbacks come back here either to buy (confirmation, request, local account update) or to
 * choose (preference write, reload). Every callback holds the controller weakly, so a closed shop
 * ignores late answers.
 */
#include "screens/skin/SkinViewController.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/Numeric.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutLoader.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/TipView.h"
#include "screens/share/ShareTipView.h"
#include "screens/skin/ClosePopupKey.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/config/ConfigHelper.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"

using namespace platform;
using namespace platform::ui;

namespace {

constexpr double kTileW = SkinItemView::kWidth;
constexpr double kTileH = SkinItemView::kHeight;
constexpr double kRowGap = 10;
constexpr double kScreenMargin = 60;  // the grid is the screen's width less this
constexpr double kMinColumnGap = 20;

// The shop's scroll view tells the shop when the window's size changed, so the tiles follow.
class SkinGridScrollView : public ScrollView {
public:
    const char* className() const override { return "SkinGridScrollView"; }
    void sizeChanged() override {
        ScrollView::sizeChanged();
        if (onResize) onResize();
    }
    std::function<void()> onResize;
};

// Registered at static initialization so the layout loader can build the scroll view by this name;
// viewDidLoad mentions the flag so it stays referenced.
const bool registered = registerLayoutClass<SkinGridScrollView>("SkinGridScrollView");

}  // namespace

// The actions are registered by name so the layout's buttons can reach share and back.
SkinViewController::SkinViewController() : ViewController("SkinViewController") {
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    registerAction("share:", [this](View* sender) { share(sender); });
    registerAction("back:", [this](View* sender) { back(sender); });
}

void SkinViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    (void)registered;
    if (auto spinner = indicator()) {
        spinner->setHidden(false);
        spinner->startAnimating();
    }
    setCoin();
    std::weak_ptr<SkinViewController> weak = std::static_pointer_cast<SkinViewController>(sharedController());
    // This is a refresh, not a login: setUserWithDict drops the reply unless its uid matches the
    // current id. Both answers end in setup, so the grid appears even when the request fails or is
    // refused for want of an account.
    SnakeAPI::userApiGetUserInfoSuccess(
        [weak](const nlohmann::json& data) {
            auto self = weak.lock();
            if (!self) return;
            if (auto spinner = self->indicator()) spinner->setHidden(true);
            AccountManager::setUserWithDict(data, false);
            self->setup();
        },
        [weak](const Error&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto spinner = self->indicator()) spinner->setHidden(true);
            self->setup();
        });
}

void SkinViewController::setup() {
    setCoin();
    setSkinViews();
    reload();
}

void SkinViewController::setCoin() {
    auto user = AccountManager::currentUser();
    auto button = coinBtn();
    if (user && button) button->setTitle(std::to_string(user->coin()));
}

SkinViewController::Grid SkinViewController::gridForScreenWidth(double screenWidth, size_t count) {
    Grid grid;
    // For a 667-point screen the width is 607 and there are floor(627/125) = 5 columns with a gap
    // of (607 - 525) / 4 = 20.5. Twelve tiles then give 3 rows and a content height of 3 * 185 -
    // 10 = 545. A 100-point screen gives floor(60/125) = 0, so it gets 1 column and no gap.
    grid.width = screenWidth - kScreenMargin;
    // A window too narrow for one tile still gets one column, never zero.
    double columns = std::floor((grid.width + kMinColumnGap) / (kTileW + kMinColumnGap + 0.0));
    grid.columns = std::isfinite(columns) && columns >= 1 ? int64_t(columns) : 1;
    // The outer columns touch the grid's edges and the leftover width is shared by the gaps, so
    // with two or more columns each gap is at least kMinColumnGap.
    grid.gap = grid.columns > 1 ? (grid.width - kTileW * double(grid.columns)) / double(grid.columns - 1) : 0;
    float rows = std::ceil(float(count) / float(grid.columns));
    // No tiles: no content, rather than a negative height.
    grid.contentHeight = std::max(0.0, double(rows) * (kTileH + kRowGap) - kRowGap);
    return grid;
}

Rect SkinViewController::Grid::tileFrame(int64_t index) const {
    // Tiles fill row by row: with 5 columns and a gap of 20.5, index 7 is row 1, column 2, at x =
    // 2*105 + 2*20.5 = 251 and y = 175 + 10 = 185.
    int64_t r = index / columns;
    int64_t c = index - r * columns;
    double x = kTileW * double(c) + (c > 0 ? gap * double(c) : 0);
    double y = kTileH * double(r) + (r > 0 ? kRowGap * double(r) : 0);
    return Rect{{x, y}, {kTileW, kTileH}};
}

void SkinViewController::setSkinViews() {
    auto scroll = scrollView();
    if (!scroll || !m_skinItemViewArr.empty()) return;  // built once per screen
    size_t count = ConfigHelper::showSKinAndMySkinArr().size();
    std::weak_ptr<SkinViewController> weak = std::static_pointer_cast<SkinViewController>(sharedController());
    for (size_t i = 0; i < count; ++i) {
        // The callbacks hold the controller weakly, so tiles kept by the scroll view do not keep a
        // closed shop alive.
        auto tile = SkinItemView::skinItemViewWithBuyCallback(
            [weak](int64_t skinId, int64_t cost, const std::string& name) {
                if (auto self = weak.lock()) self->buySkin(skinId, cost, name);
            },
            [weak](int64_t skinId) {
                auto self = weak.lock();
                if (!self) return;
                auto user = AccountManager::currentUser();
                if (!user) {
                    Log::warning("skin: no account to choose a skin for");
                    return;
                }
                // The choice is stored under the account's id, then reload moves the in-use mark;
                // the 0 a tile sends clears the choice.
                PrefUtils::setPrefWithKey(USE_SKIN_ID_KEY, skinId, user->userId());
                self->reload();
            });
        // A tile that cannot be loaded stops the loop, leaving fewer tiles than skins rather than
        // a hole in the grid.
        if (!tile) break;
        scroll->addSubview(tile);
        m_skinItemViewArr.push_back(tile);
    }
    scroll->setShowsVerticalScrollIndicator(false);
    // Only a scroll view the layout built as SkinGridScrollView reports resizes; any other keeps
    // the first layout.
    if (auto grid = std::dynamic_pointer_cast<SkinGridScrollView>(scroll)) {
        grid->onResize = [weak] {
            if (auto self = weak.lock()) self->layoutTiles();
        };
    }
    layoutTiles();
}

void SkinViewController::layoutTiles() {
    auto scroll = scrollView();
    if (!scroll) return;
    Grid grid = gridForScreenWidth(Screen::landscapeSize().width, m_skinItemViewArr.size());
    for (size_t i = 0; i < m_skinItemViewArr.size(); ++i) m_skinItemViewArr[i]->setFrame(grid.tileFrame(int64_t(i)));
    scroll->setContentSize({std::max(0.0, grid.width), grid.contentHeight});
}

void SkinViewController::reload() {
    auto list = ConfigHelper::showSKinAndMySkinArr();
    auto user = AccountManager::currentUser();
    std::vector<int64_t> owned = user ? user->skinIdArr() : std::vector<int64_t>{};
    int64_t used = user ? PrefUtils::integerPrefForKeyForAccount(USE_SKIN_ID_KEY, user->userId()) : 0;
    for (size_t i = 0; i < m_skinItemViewArr.size(); ++i) {
        auto& tile = m_skinItemViewArr[i];
        // Entries are matched by position, so tile i shows list[i]. A tile past the end of the
        // list, or one whose entry is null, is hidden and logged.
        if (i < list.size() && list[i]) {
            const auto& skin = list[i];
            bool have = std::find(owned.begin(), owned.end(), skin->skinId()) != owned.end();
            tile->configWithItem(skin, have, skin->skinId() == used);
            tile->setHidden(false);
        } else {
            tile->setHidden(true);
            Log::error("出错：不应该出现这种情况");
        }
    }
}

void SkinViewController::buySkin(int64_t skinId, int64_t cost, const std::string& name) {
    auto user = AccountManager::currentUser();
    auto host = view();
    if (!user || !host) return;
    std::weak_ptr<SkinViewController> weak = std::static_pointer_cast<SkinViewController>(sharedController());
    // A price below zero is a broken catalogue entry, not a gift: nothing is asked or sent.
    if (cost < 0) {
        Log::warning("skin: refusing to buy skin " + std::to_string(skinId) + " at the price " + std::to_string(cost));
        TipView::showInView(host, "该皮肤暂时无法购买");
        return;
    }
    // When coins are short, the alert offers the share popup instead, and no request is sent.
    if (user->coin() < cost) {
        ConfirmView::showInView(host, "金币不足，立即获取免费金币？", ConfirmViewTypeConfirmDeny,
                                std::string("免费金币"), std::string("不了"), std::nullopt, [weak](bool confirmed) {
                                    auto self = weak.lock();
                                    if (self && confirmed) self->share(nullptr);
                                });
        return;
    }
    std::string msg = "确定要花" + std::to_string(cost) + "金币购买" + name + "皮肤吗？";
    ConfirmView::showInView(host, msg, ConfirmViewTypeConfirmDeny, [weak, skinId, cost](bool confirmed) {
        auto self = weak.lock();
        if (!self || !confirmed) return;
        // One purchase at a time: a second confirmation (a double tap) sends nothing.
        if (self->m_buying) {
            Log::info("skin: a purchase is already on its way");
            return;
        }
        auto host = self->view();
        // The spinner is held weakly, so an answer dismisses it only if it is still shown. While
        // it is on top, Escape leaves the shop open.
        std::weak_ptr<ProgressView> spinner = ProgressView::showProgressInView(host);
        // The flag is set before the request and cleared by either answer, but only while the shop
        // is still alive.
        self->m_buying = true;
        std::string buyer = AccountManager::currentUserId().value_or("");
        SnakeAPI::skinApiBuySkinWithSkinId(
            skinId,
            [weak, spinner, skinId, cost, buyer](const nlohmann::json&) {
                if (auto s = spinner.lock()) s->dismiss();
                // The server has taken the coins: the account changes whether the shop is still
                // shown or not, but only the account that bought (another may have logged in since).
                auto user = AccountManager::currentUser();
                if (user && user->userId() == buyer) {
                    user->addSkinId(skinId);
                    // The local balance drops by the price instead of being fetched again: 100
                    // coins and a 30-coin skin leave 70.
                    user->setCoin(saturatingSubtract(user->coin(), cost));
                } else {
                    Log::info("skin: a purchase answered after its account was replaced");
                }
                auto self = weak.lock();
                if (!self) return;
                self->m_buying = false;
                TipView::showInView(self->view(), "恭喜你购买成功");
                self->setCoin();
                self->reload();
            },
            [weak, spinner](const Error& error) {
                if (auto s = spinner.lock()) s->dismiss();
                auto self = weak.lock();
                if (!self) return;
                self->m_buying = false;
                TipView::showInView(self->view(), error.description);
            });
    });
}

void SkinViewController::share(View*) {
    ShareTipView::showInView(view(), sharedController());
}

void SkinViewController::back(View*) {
    dismissViewController(true);
}

// Escape goes first to the popup on top: a spinner swallows it, the share popup closes and a toast
// is skipped over. Only with none of these on top is the shop dismissed.
bool SkinViewController::pressBegan(Press press) {
    return escapeClosesTopPopupOrScreen(*this, press);
}
