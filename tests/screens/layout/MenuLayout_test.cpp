// The layout check of the menu, the guide, and the activity and settings panels over the menu.
#include <gtest/gtest.h>

#include "platform/ui/AlertView.h"
#include "screens/app/RatingPrompt.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/TipView.h"
#include "screens/menu/AboutView.h"
#include "screens/menu/ActivityView.h"
#include "screens/menu/HelpViewController.h"
#include "screens/menu/StartViewController.h"
#include "screens/share/ShareTipView.h"
#include "services/prefs/PrefUtils.h"
#include "tests/screens/layout/LayoutCheck.h"
#include "tests/support/screens/AppFixture.h"

namespace menu_layout_test {

using apptest::popupsOn;

// Each test logs in as a visitor and shows the menu, whose activity panel appears once it has
// loaded.
class MenuLayout : public apptest::AppTest {
protected:
    void SetUp() override {
        apptest::AppTest::SetUp();
        loginVisitor();
    }
    // The menu as a player meets it: the latest activity pops up over it once it has loaded.
    void openMenu() {
        menu = showAsRoot(std::make_shared<StartViewController>());
        // The menu is not ready until an ActivityView is on its view; the extra 0.3 s lets it
        // settle.
        ASSERT_TRUE(pumpUntil([&] { return !popupsOn<ActivityView>(menu->view()).empty(); }));
        pumpFor(0.3);
    }
    void closeMenu() {
        // A presented controller such as the guide is dismissed first, then the root is cleared
        // and the pointer reset, so the next show starts from an empty window.
        if (menu && menu->presentedViewController()) menu->dismissViewController(false);
        ui.window->setRootViewController(nullptr);
        menu.reset();
        pumpFor(0.1);
    }
    void closeActivity() {
        // Removing every activity panel leaves the menu alone or ready for another panel.
        for (auto& panel : popupsOn<ActivityView>(menu->view())) panel->removeFromSuperview();
    }

    std::shared_ptr<StartViewController> menu;
};

TEST_F(MenuLayout, Menu) {
    layoutcheck::checkScreen(
        "menu", *ui.window,
        [&] {
            openMenu();
            closeActivity();
        },
        [&] { closeMenu(); });
}

// The activity panel is left up, so this screen is the menu with the panel over it.
TEST_F(MenuLayout, ActivityPanel) {
    layoutcheck::checkScreen(
        "activity", *ui.window, [&] { openMenu(); }, [&] { closeMenu(); });
}

TEST_F(MenuLayout, SettingsPanel) {
    layoutcheck::checkScreen(
        "settings", *ui.window,
        [&] {
            openMenu();
            closeActivity();
            AboutView::showInView(menu->view());
            pumpFor(0.3);
        },
        [&] { closeMenu(); });
}

TEST_F(MenuLayout, Guide) {
    layoutcheck::checkScreen(
        "guide", *ui.window,
        [&] {
            openMenu();
            closeActivity();
            auto help = std::make_shared<HelpViewController>();
            // False marks the guide as entered from the menu rather than before a first game.
            help->setEnterFromStart(false);
            ASSERT_TRUE(menu->presentViewController(help, true));
            pumpFor(0.5);
        },
        [&] { closeMenu(); });
}

// The guide's last page, where it says how the guide is left: from the rules button (the back
// button) and before a first game (swiping on).
TEST_F(MenuLayout, GuideLastPage) {
    // Both ways of leaving the guide are checked under separate names, one run each.
    for (bool fromStart : {false, true})
        layoutcheck::checkScreen(
            fromStart ? "guide-last-game" : "guide-last-rules", *ui.window,
            [&] {
                openMenu();
                closeActivity();
                auto help = std::make_shared<HelpViewController>();
                help->setEnterFromStart(fromStart);
                help->setMode(fromStart ? 1 : 0);
                ASSERT_TRUE(menu->presentViewController(help, true));
                pumpFor(0.5);
                auto scroll = help->scrollView();
                // Moving by two widths of the scroll view shows its third page; a 1136-wide scroll
                // view moves to x 2272.
                scroll->setContentOffset({2 * scroll->frame().size.width, 0});
            },
            [&] { closeMenu(); });
}

TEST_F(MenuLayout, SharePopup) {
    layoutcheck::checkScreen(
        "share-popup", *ui.window,
        [&] {
            openMenu();
            closeActivity();
            auto popup = ShareTipView::showInView(menu->view(), menu);
            ASSERT_TRUE(popup);
            // The popup is checked only once its share link has been set.
            ASSERT_TRUE(pumpUntil([&] { return popup->shareUrl().has_value(); }));
            pumpFor(0.3);
        },
        [&] { closeMenu(); });
}

// The popup kit over the menu: alerts of both types, a toast and the spinners; and the rating
// prompt's alert, whose three stacked buttons have a divider between each two at every size.
TEST_F(MenuLayout, KitPopups) {
    // The rating prompt must be the only alert on the menu and have three buttons; dividerFaults
    // is then run on each adjacent pair, buttons 0 and 1 and then 1 and 2.
    const layoutcheck::PixelCheck promptDividers = [this](const platform::graphics::Image& image, double scale) {
        auto alerts = popupsOn<platform::ui::AlertView>(menu->view());
        if (alerts.size() != 1 || alerts[0]->buttons().size() != 3) return std::vector<std::string>{"no prompt"};
        const auto& buttons = alerts[0]->buttons();
        std::vector<std::string> faults;
        for (size_t i = 0; i + 1 < buttons.size(); ++i)
            for (auto& fault : layoutcheck::dividerFaults(image, scale, *buttons[i], *buttons[i + 1]))
                faults.push_back(fault);
        return faults;
    };
    struct Case {
        const char* screen;
        std::function<void(const platform::ui::ViewPtr&)> show;
        // Seconds pumped after the show; the delayed spinner gets 0.6 so it has time to appear.
        double settle;
        layoutcheck::PixelCheck pixels = nullptr;  // a look at the pixels, where one is needed
    } cases[] = {
        {"alert-ok", [](auto& host) { ConfirmView::showInView(host, "您的帐号已在其他设备上登录，已切换到游客帐号"); },
         0.3},
        {"alert-confirm",
         [](auto& host) { ConfirmView::showInView(host, "是否继承游客数据？", ConfirmViewTypeConfirmDeny, nullptr); },
         0.3},
        {"toast", [](auto& host) { TipView::showInView(host, "网络无法连接，请检查网络设置"); }, 0.2},
        {"spinner", [](auto& host) { ProgressView::showProgressInView(host); }, 0.2},
        {"spinner-delayed", [](auto& host) { ProgressView::showDelayedProgressInView(host); }, 0.6},
        {"rating-prompt",
         [](auto& host) {
             // Setting the stored use count to the configured threshold lets showIfNeeded raise
             // the prompt at once.
             PrefUtils::setPrefWithKey(RatingPrompt::kUsesKey, RatingPrompt::config().usesUntilPrompt);
             RatingPrompt::showIfNeeded(host);
             ASSERT_EQ(popupsOn<platform::ui::AlertView>(host).size(), 1u);
         },
         0.3, promptDividers},
    };
    for (const auto& c : cases)
        layoutcheck::checkScreen(
            c.screen, *ui.window,
            [&] {
                openMenu();
                closeActivity();
                c.show(menu->view());
                pumpFor(c.settle);
            },
            [&] {
                // Spinners are dismissed before the menu is closed so none stays on for the next
                // case.
                ProgressView::dismissAll();
                closeMenu();
            },
            c.pixels);
}

}  // namespace menu_layout_test
