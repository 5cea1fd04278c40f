// The activity popup against the local game server: its look per kind, what its button does,
// and the coin claim.
#include "screens/menu/ActivityView.h"

#include <gtest/gtest.h>

#include "platform/ui/Resources.h"
#include "tests/support/screens/ShopScreenFixture.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Each test gets a fresh 900 by 500 host added to the fixture's root view, so a popup that sized
// itself to the landscape screen instead of its host would show up as a different frame.
class Activity : public shoptest::ScreenTest {
protected:
    void SetUp() override {
        shoptest::ScreenTest::SetUp();
        host = make<View>(makeRect(0, 0, 900, 500));  // a host that is not the landscape screen
        root->view()->addSubview(host);
    }
    // Fetches the latest activity from the local server and waits for the answer; it uses EXPECT
    // rather than ASSERT because gtest's ASSERT macros only compile in functions returning void.
    std::shared_ptr<ActivityItem> latest() {
        nettest::Outcome o;
        SnakeAPI::activityApiGetLatestActivitySuccess(o.success(), o.failure());
        EXPECT_TRUE(o.wait());
        EXPECT_EQ(o.successes, 1) << o.error.description;
        return ActivityItem::itemFromDict(o.data);
    }
    // Tests treat an empty result as the popup having closed.
    std::shared_ptr<ActivityView> popup() { return topOf<ActivityView>(host); }

    ViewPtr host;
};

// The server's latest activity is expected to be type 1 and not yet received; the small view added
// first proves the popup goes on top rather than being the host's only child.
TEST_F(Activity, ShowsTheActivityOverItsHost) {
    auto item = latest();
    ASSERT_EQ(item->type(), 1);
    ASSERT_FALSE(item->coinReceived());
    host->addSubview(make<View>(makeRect(0, 0, 10, 10)));
    ActivityView::showInView(host, item);
    auto view = popup();
    ASSERT_TRUE(view);
    EXPECT_EQ(host->subviews().back(), view) << "top-most";
    EXPECT_EQ(view->frame(), makeRect(0, 0, 900, 500)) << "the host's bounds, not the landscape screen";
    EXPECT_EQ(view->titleLabel()->text(), item->title());
    EXPECT_EQ(view->confirmBtn()->currentTitle(), item->btnText());
    EXPECT_NE(view->confirmBtn()->currentBackgroundImage(), Resources::image("share_tip_text_bg"));
    EXPECT_TRUE(view->confirmBtn()->isUserInteractionEnabled());
    EXPECT_EQ(view->contentView()->cornerRadius(), 3);
    EXPECT_TRUE(view->contentView()->clipsToBounds());
    EXPECT_TRUE(view->containerView()->animationForKey("transform.scale")) << "pops in";
    ASSERT_TRUE(waitFor([&] { return view->contentImageView()->image() != nullptr; })) << "the picture arrives";
    // Lets the pop-in animation finish before the host is resized and the screenshot is taken.
    h.advance(0.2);
    host->setFrame(makeRect(0, 0, 1000, 560));
    EXPECT_EQ(view->frame(), makeRect(0, 0, 1000, 560)) << "follows a resized host";
    ASSERT_TRUE(shoot("activity.png"));
    press(view->closeBtn());
    EXPECT_FALSE(popup());

    // The same item marked as received is shown again only for a screenshot; nothing is asserted
    // about it.
    item->setCoinReceived(true);
    ActivityView::showInView(host, item);
    h.advance(0.2);
    shoot("activity-received.png");
}

// Each row gives a kind and received state, and what the button should look like and do; for
// example {2, false} keeps the normal button, closes the popup and sends exactly one request,
// while {1, true} greys the button, leaves the popup open and sends nothing.
TEST_F(Activity, TheButtonClosesDoesNothingOrClaimsByKindAndReceivedState) {
    struct Case {
        int64_t type;
        bool received;
        bool greyButton;  // "share_tip_text_bg" and no touches
        bool closes;      // the button closes the popup
        bool claims;      // the button sends a claim
    } cases[] = {
        {0, false, false, true, false}, {0, true, false, true, false},  // type 0 only closes, whatever was received
        {1, true, true, false, false},  {2, true, false, false, false}, {2, false, false, true, true},
    };
    for (const auto& c : cases) {
        auto item = latest();
        item->setType(c.type);
        item->setCoinReceived(c.received);
        ActivityView::showInView(host, item);
        auto view = popup();
        ASSERT_TRUE(view);
        auto button = view->confirmBtn();
        EXPECT_EQ(button->backgroundImageForState(ControlState::Normal) == Resources::image("share_tip_text_bg"),
                  c.greyButton)
            << c.type << c.received;
        EXPECT_EQ(button->isUserInteractionEnabled(), !c.greyButton);
        // The request count is read just before the press, so the difference afterwards is the
        // claim alone.
        int64_t before = server->requestCount();
        // Calls the action directly instead of tapping, so even a greyed button's action runs and
        // must still do nothing.
        view->confirmPressed(button.get());
        EXPECT_EQ(popup() == nullptr, c.closes) << c.type << c.received;
        if (c.claims) {
            // The claim's answer dialog is removed so that the next row's wait for a ConfirmView
            // is not satisfied by a leftover one.
            ASSERT_TRUE(waitFor([&] { return topOf<ConfirmView>(host) != nullptr; }));
            topOf<ConfirmView>(host)->removeFromSuperview();
        }
        EXPECT_EQ(server->requestCount(), before + (c.claims ? 1 : 0)) << c.type << c.received;
        // Closes any popup still open, so the next row's popup() finds only the new one.
        if (auto left = popup()) left->back(nullptr);
    }
}

// Starting from 10 coins, a successful claim is expected to leave 110, which matches the 100 in
// the success message.
TEST_F(Activity, AClaimClosesThePopupFirstThenShowsTheServersAnswer) {
    server->setCoins(uid, 10);
    ActivityView::showInView(host, latest());
    h.advance(0.2);
    // Delays the answer to the next request so there is time to see that the popup is gone while
    // the spinner is up.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Delay, 1, 300);
    press(popup()->confirmBtn());
    EXPECT_FALSE(popup()) << "closed before the spinner shows";
    auto spinner = topOf<ProgressView>(host);
    ASSERT_TRUE(spinner);
    ASSERT_TRUE(waitFor([&] { return topOf<ConfirmView>(host) != nullptr; }));
    EXPECT_FALSE(topOf<ProgressView>(host));
    EXPECT_EQ(topOf<ConfirmView>(host)->msgLabel()->text(), "领取成功，获得100金币");
    EXPECT_EQ(server->coins(uid), 110);
    topOf<ConfirmView>(host)->removeFromSuperview();

    // Claimed today: the next fetch says so, and a claim anyway is refused with the server's text.
    auto again = latest();
    EXPECT_TRUE(again->coinReceived());
    // Clearing the received flag locally keeps the button live, so the second claim reaches the
    // server and is refused there; the balance stays at 110.
    again->setCoinReceived(false);
    ActivityView::showInView(host, again);
    press(popup()->confirmBtn());
    ASSERT_TRUE(waitFor([&] { return topOf<ConfirmView>(host) != nullptr; }));
    EXPECT_EQ(topOf<ConfirmView>(host)->msgLabel()->text(), "您今天已经领取过该活动的金币");
    EXPECT_FALSE(popup()) << "not reopened";
    EXPECT_EQ(server->coins(uid), 110);
}

// With a 401 neither the success block nor the failure block runs, so the spinner stays up until
// something outside the popup dismisses it.
TEST_F(Activity, AClaimAnsweredWith401LeavesItsSpinnerForTheRelogin) {
    ActivityView::showInView(host, latest());
    server->misbehaveNext(gameserver::GameServer::Misbehave::Unauthorized);
    popup()->confirmPressed(nullptr);
    // Checks that a spinner is up before time passes, so that the later check shows it was not
    // removed.
    int before = int(ProgressView::shownSpinners().size());
    ASSERT_GE(before, 1);
    nettest::runFor(0.3);
    EXPECT_TRUE(topOf<ProgressView>(host)) << "neither block ran";
    EXPECT_FALSE(topOf<ConfirmView>(host));
    ProgressView::dismissAll();  // what the re-login does
    EXPECT_FALSE(topOf<ProgressView>(host));
}

}  // namespace
