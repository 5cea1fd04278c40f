// Every popup covers the view it is shown in, whatever the window's size, and follows that view
// when it is resized or scrolled: a popup shown in a part of a screen stays on that part.
#include <gtest/gtest.h>

#include "screens/account/ChooseHeadView.h"
#include "screens/game/GameEndView.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/TipView.h"
#include "screens/mail/AttachmentMailView.h"
#include "screens/mail/AttachmentResultView.h"
#include "screens/mail/MessageMailView.h"
#include "screens/menu/AboutView.h"
#include "screens/menu/ActivityView.h"
#include "screens/share/SharePasteTipView.h"
#include "screens/share/SharePlatformView.h"
#include "screens/share/ShareTipView.h"
#include "services/models/ActivityItem.h"
#include "tests/screens/layout/LayoutCheck.h"
#include "tests/support/screens/ShopScreenFixture.h"
#include "tests/support/services/MailTestSupport.h"

namespace popup_host_test {

using namespace platform;
using namespace platform::ui;

class PopupHost : public shoptest::ScreenTest {};

TEST_F(PopupHost, EveryPopupCoversItsHostAndFollowsItsSize) {
    // The gift has a coin and a diamond attachment and the message has none; both, like the
    // activity, are built once and shared by the cases.
    const auto gift = mailtest::mail(
        7, 2, 1000, false, nlohmann::json::array({mailtest::coinJson(500), mailtest::diamondJson(20)}), "奖励");
    const auto message = mailtest::mail(8, 1, 2000, false, nlohmann::json::array(), "通知");
    const auto activity = ActivityItem::itemFromDict(
        {{"activity", {{"id", 1}, {"title", "每日签到"}, {"type", 1}, {"btn_text", "领取100金币"}, {"coin", 100}}}});
    // show returns the popup; for the popups whose show returns nothing, the lambda takes the
    // host's last subview, which the show has just added.
    struct Case {
        const char* popup;
        std::function<ViewPtr(const ViewPtr& host)> show;
    } cases[] = {
        {"ConfirmView",
         [](auto& host) {
             ConfirmView::showInView(host, "好的");
             return host->subviews().back();
         }},
        {"TipView",
         [](auto& host) {
             TipView::showInView(host, "复制成功");
             return host->subviews().back();
         }},
        {"ProgressView", [](auto& host) { return ProgressView::showProgressInView(host); }},
        {"GameEndView", [](auto& host) { return GameEndView::showInView(host, 120, 3, nullptr); }},
        {"ShareTipView", [&](auto& host) { return ShareTipView::showInView(host, root); }},
        {"SharePasteTipView",
         [](auto& host) {
             return SharePasteTipView::showInView(host, "蛇行记 http://x/share", "去微信分享", nullptr);
         }},
        {"SharePlatformView",
         [](auto& host) {
             return SharePlatformView::showInView(host, {"wxtimeline", "qq", "sina"}, nullptr);
         }},
        {"MessageMailView", [&](auto& host) { return MessageMailView::showInView(host, *message); }},
        {"AttachmentMailView", [&](auto& host) { return AttachmentMailView::showInView(host, gift, {}); }},
        {"AttachmentResultView", [&](auto& host) { return AttachmentResultView::showInView(host, gift); }},
        {"ChooseHeadView", [](auto& host) { return ChooseHeadView::showInView(host, nullptr); }},
        {"AboutView",
         [](auto& host) {
             AboutView::showInView(host);
             return host->subviews().back();
         }},
        {"ActivityView",
         [&](auto& host) {
             ActivityView::showInView(host, activity);
             return host->subviews().back();
         }},
    };
    for (const auto& c : cases) {
        // A part of the screen, away from the window's corner, with its content scrolled a little.
        auto host = make<View>(makeRect(60, 40, 900, 500));
        root->view()->addSubview(host);
        host->setBoundsOrigin({0, 30});
        ViewPtr popup = c.show(host);
        ASSERT_TRUE(popup) << c.popup;
        // The popup must be a direct child of the host, not of the window or the root view.
        ASSERT_EQ(popup->superview(), host) << c.popup;
        h.advance(0.2);
        h.window->layoutTree();
        // Frames are compared as text: the popup must equal the host's bounds, here [0, 30, 900 x
        // 500].
        EXPECT_EQ(layoutcheck::rectText(popup->frame()), layoutcheck::rectText(host->bounds()))
            << c.popup << " covers its host";
        // After this resize, the popup must become [0, 30, 1000 x 580].
        host->setFrame(makeRect(40, 20, 1000, 580));
        h.window->layoutTree();
        EXPECT_EQ(layoutcheck::rectText(popup->frame()), layoutcheck::rectText(host->bounds()))
            << c.popup << " follows its host";
        // The host scrolls back (a screen the keyboard had lifted): the popup still covers it.
        host->setBoundsOrigin({0, 0});
        h.window->layoutTree();
        // With the origin back at 0, the popup must become [0, 0, 1000 x 580].
        EXPECT_EQ(layoutcheck::rectText(popup->frame()), layoutcheck::rectText(host->bounds()))
            << c.popup << " follows its host's scrolling";
        // What it shows lies within the host.
        for (const auto& e : layoutcheck::visibleEntries(*h.window)) {
            // Only shown views inside the popup are checked, not the popup itself, each against
            // the host's bounds converted with no target view, with a tolerance of 0.5.
            if (e.shown && e.view->isDescendantOf(popup.get()) && e.view != popup) {
                EXPECT_TRUE(layoutcheck::inside(e.visible, host->convertRectToView(host->bounds(), nullptr), 0.5))
                    << c.popup << ": " << layoutcheck::describe(*e.view, 1.0);
            }
        }
        // Spinners are dismissed and the host removed; advancing 1 s lets timed work from this
        // case run before the next host is made.
        ProgressView::dismissAll();
        host->removeFromSuperview();
        h.advance(1.0);
    }
}

}  // namespace popup_host_test
