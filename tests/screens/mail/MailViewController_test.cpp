// The mailbox against the local game server: loading, reading, claiming one mail and all of
// them, deleting the read ones, and what survives a restart of the app.
#include <gtest/gtest.h>

#include "platform/foundation/Preferences.h"
#include "platform/ui/Resources.h"
#include "screens/kit/TipView.h"
#include "services/api/SnakeAPI.h"
#include "services/mail/TimeUtil.h"
#include "tests/support/screens/MailScreenFixture.h"

using namespace platform::ui;
using gameserver::GameServer;
using nlohmann::json;

namespace {

// One day in milliseconds (24 × 60 × 60 × 1000), the unit of the server's mail times as nowMillis
// gives them; four of these date a public mail well before the defaults.
constexpr int64_t kDay = 86400000;

// Builds an opaque colour with equal channels, so the cell checks can name a shade by one number:
// grey(0.2f) for an unread title, grey(0.6f) for an unread time or a read title.
platform::graphics::Color grey(float white) {
    return {white, white, white, 1};
}

// Every test starts with a visitor logged in; uid addresses user mails, coin balances and the
// account payload on the local server.
class MailboxTest : public mailtest::MailScreenTest {
protected:
    // The base SetUp runs first so the server and harness exist before the login; a failed ASSERT
    // here stops gtest from running the test body.
    void SetUp() override {
        MailScreenTest::SetUp();
        uid = loginVisitor();
        ASSERT_FALSE(uid.empty());
    }
    // A restart of the app: the process-wide cache is gone, the preferences are read again.
    void restartApp() {
        // The screen is closed before the cache is reset, then the preferences are read again, so
        // the next openMailbox sees only what the mail code wrote to the preferences.
        closeMailbox();
        MailHelper::resetForTesting();
        platform::Preferences::standard().reloadForTesting();
    }
    void closeMailbox() {
        // Does nothing when no mailbox is open, so restartApp and the loops can call it in any
        // state.
        if (!screen) return;
        screen->back(nullptr);
        // Gives the closing 0.4 s of simulated time before the screen pointer is dropped.
        harness->advance(0.4);
        screen.reset();
    }
    // Returns null when the mail is not in the list (rowOf gives -1); otherwise scrolls to the row
    // without animation and lays out the window before asking the table for its cell.
    std::shared_ptr<MailViewCell> cellOf(const MailItem& mail) {
        int64_t row = rowOf(mail.mailId(), mail.mailType());
        if (row < 0) return nullptr;
        screen->tableView()->scrollToRow(row, false);
        harness->window->layoutTree();
        return std::dynamic_pointer_cast<MailViewCell>(screen->tableView()->cellForRow(row));
    }
    // First mail in the screen's list with exactly this title, or null when none has it.
    std::shared_ptr<MailItem> mailTitled(const std::string& title) {
        for (const auto& m : screen->mailList())
            if (m->title() == title) return m;
        return nullptr;
    }
    // Looks in MailHelper's stored public list, the copy restartApp keeps, not in the screen's
    // list; user mails are never found here.
    bool inStore(uint64_t mailId) {
        for (const auto& m : MailHelper::localPublicMailList())
            if (m->mailId() == mailId) return true;
        return false;
    }
    // True once no progress spinner is shown anywhere; the claim tests wait on it to know every
    // reply has been handled.
    bool spinnerGone() { return ProgressView::shownSpinners().empty(); }
    // A full key stroke: the window gets both the press and its release.
    void escape() {
        harness->window->pressBegan(Press::Escape);
        harness->window->pressEnded(Press::Escape);
    }

    std::string uid;
};

}  // namespace

TEST_F(MailboxTest, LoadsEveryMailNewestFirstAndPostsTheUnreadCount) {
    openMailbox();
    const auto& list = screen->mailList();
    // Four mails with the default server data: three public and the welcome mail.
    ASSERT_EQ(list.size(), 4u);  // three public mails and the welcome mail
    // Newest first, with equal times allowed in either order.
    for (size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1]->time(), list[i]->time());
    // The welcome mail is the newest, so it is row 0.
    EXPECT_FALSE(list[0]->isPublic());
    EXPECT_TRUE(screen->getAllBtn()->isEnabled());
    EXPECT_TRUE(screen->deleteAllBtn()->isEnabled());
    EXPECT_TRUE(screen->emptyLabel()->isHidden());
    EXPECT_TRUE(screen->indicator()->isHidden());
    // Opening the list posts the unread count exactly once, and all four start unread.
    EXPECT_EQ(unreadCounts, (std::vector<int64_t>{4}));
    EXPECT_EQ(screen->tableView()->numberOfRows(), 4);

    // The public mails are kept for the account, with the newest time as the next offset.
    EXPECT_EQ(MailHelper::localPublicMailList().size(), 3u);
    // Row 0 is the welcome mail, a user mail, so row 1 is the newest public one; its time becomes
    // the offset for the next load of public mails.
    EXPECT_EQ(MailHelper::localPublicMailListTime(), list[1]->time());

    auto message = mailTitled("新版本上线");
    ASSERT_NE(message, nullptr);
    auto cell = cellOf(*message);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->title()->text(), "新版本上线");
    // The label is built from seconds: a mail time of 1700000000123 ms is passed as 1700000000.
    EXPECT_EQ(cell->time()->text(), TimeUtil::descFromTimeStamp(int64_t(message->time() / 1000)));
    EXPECT_TRUE(cell->attachmentIcon()->isHidden());
    // An unread row: dark title, lighter time, dot shown, title indented 25 points and the unread
    // icon.
    EXPECT_EQ(cell->title()->textColor(), grey(0.2f));
    EXPECT_EQ(cell->time()->textColor(), grey(0.6f));
    EXPECT_FALSE(cell->dot()->isHidden());
    EXPECT_EQ(cell->titleLeading()->constant(), 25);
    EXPECT_EQ(cell->icon()->image(), Resources::image("mail_item_icon"));
    // The welcome mail carries an attachment, so its row shows the attachment icon.
    EXPECT_FALSE(cellOf(*list[0])->attachmentIcon()->isHidden());
}

TEST_F(MailboxTest, ReadingFollowsTheRulesOfEachKindAndSurvivesARestart) {
    // Four days old, this public mail is older than the one read below, so reading it sends no
    // request.
    uint64_t older = server->addPublicMail("旧公告", "很久以前的公告", json::array(), server->nowMillis() - 4 * kDay);
    // One second ahead of the server's now, the user notice is the newest mail in the list.
    uint64_t notice =
        server->addUserMail(uid, "系统通知", "你的昵称已通过审核", json::array(), server->nowMillis() + 1000);
    openMailbox();
    // Six: the four default mails plus the two added above.
    ASSERT_EQ(screen->mailList().size(), 6u);
    auto message = mailTitled("新版本上线");
    ASSERT_NE(message, nullptr);

    // A public message: the popup opens, the row greys and stays, the server hears of it once.
    tapRow(rowOf(message->mailId()));
    auto shown = popups<MessageMailView>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->titleLabel()->text(), "新版本上线");
    EXPECT_EQ(shown[0]->msgLabel()->text(), message->content().value_or(""));
    // A mail without attachments counts as read as soon as its popup opens.
    EXPECT_TRUE(message->haveRead());
    auto cell = cellOf(*message);
    ASSERT_NE(cell, nullptr);
    // A read row: title grey(0.6f), time 185/255 ≈ 0.725, no dot, title indent 10 and the read
    // icon.
    EXPECT_EQ(cell->title()->textColor(), grey(0.6f));
    EXPECT_EQ(cell->time()->textColor(), grey(185 / 255.0f));
    EXPECT_TRUE(cell->dot()->isHidden());
    EXPECT_EQ(cell->titleLeading()->constant(), 10);
    EXPECT_EQ(cell->icon()->image(), Resources::image("mail_item_icon_read"));
    // One read of six leaves five unread.
    EXPECT_EQ(unreadCounts.back(), 5);
    // The server's read offset moves to this mail's time only after the reply arrives, hence the
    // wait.
    ASSERT_TRUE(waitFor([&] { return MailHelper::serverPublicMailListTime() == message->time(); }));
    auto sent = server->lastRequest("inbox_api/mark_read");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.at("mail_id"), std::to_string(message->mailId()));
    // Type "1" is a public mail; the notice below is sent with "2".
    EXPECT_EQ(sent->params.at("mail_type"), "1");
    shown[0]->back(nullptr);
    EXPECT_TRUE(popups<MessageMailView>().empty());

    // An older public mail is marked locally only.
    int64_t requests = server->requestCount();
    tapRow(rowOf(older));
    nettest::runFor(0.2);
    EXPECT_EQ(server->requestCount(), requests);
    // Type 1 looks the mail up among the public mails.
    EXPECT_TRUE(mailWithId(older, 1)->haveRead());
    // A click on the popup closes it.
    harness->tap({20, 20});
    EXPECT_TRUE(popups<MessageMailView>().empty());

    // A user message leaves the list at once; the server is told.
    tapRow(rowOf(notice, 2));
    // The user message is gone the moment it is tapped, before the server replies.
    EXPECT_EQ(rowOf(notice, 2), -1);
    // Five unread, minus the older public mail, minus this notice, leaves three.
    EXPECT_EQ(unreadCounts.back(), 3);
    // The mark_read request is sent asynchronously; the wait also checks it names this notice and
    // not the earlier public message.
    ASSERT_TRUE(waitFor([&] {
        auto r = server->lastRequest("inbox_api/mark_read");
        return r && r->params.at("mail_id") == std::to_string(notice);
    }));
    EXPECT_EQ(server->lastRequest("inbox_api/mark_read")->params.at("mail_type"), "2");

    // After a restart the public mails come from the store with their read marks.
    restartApp();
    openMailbox();
    // Five: the six from before without the read user notice; the public mails keep their read
    // marks from the store.
    EXPECT_EQ(screen->mailList().size(), 5u);
    EXPECT_EQ(rowOf(notice, 2), -1);
    EXPECT_TRUE(mailWithId(message->mailId())->haveRead());
    EXPECT_TRUE(mailWithId(older, 1)->haveRead());
    // Three unread after the restart, the same as before it.
    EXPECT_EQ(unreadCounts.back(), 3);
}

TEST_F(MailboxTest, ASingleClaimKeepsTheMailOnlyWhenTheFailureIsTheClients) {
    struct Case {
        const char* name;
        GameServer::Misbehave how;
        bool removed;
    };
    // A mail leaves the list both on success and on a server refusal; transport and parse failures
    // keep it in the list and the store, so the claim can be tried again.
    const Case cases[] = {
        {"success", GameServer::Misbehave::None, true},
        {"transport failure (1001)", GameServer::Misbehave::Http500, false},
        {"body that is no JSON (1001)", GameServer::Misbehave::NotJson, false},
        {"reply that is no object (1002)", GameServer::Misbehave::JsonArray, false},
        {"code that is no number (500)", GameServer::Misbehave::CodeAsString, false},
        {"server refusal", GameServer::Misbehave::Refused, true},
    };
    // The counter gives every round a unique title and a time i seconds ahead, making each new
    // gift the newest mail.
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++i;
        uint64_t id = server->addPublicMail(std::string("礼包") + std::to_string(i), "收下吧",
                                            json::array({mailtest::coinJson(7), mailtest::diamondJson(3)}),
                                            server->nowMillis() + 1000 * i);
        // Each round opens a fresh mailbox and closes it at the end.
        openMailbox();
        auto mail = mailWithId(id);
        ASSERT_NE(mail, nullptr);
        // Read before the claim so the check below sees only this claim's coins.
        int64_t coinsBefore = *server->coins(uid);

        tapRow(rowOf(id));
        auto shown = popups<AttachmentMailView>();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->coinLabel()->text(), "7");
        EXPECT_EQ(shown[0]->diamondLabel()->text(), "3");
        // Coins and diamonds only, so the skin box stays hidden.
        EXPECT_TRUE(shown[0]->skinView()->isHidden());
        // Unlike a plain message, a mail with attachments stays unread until claimed.
        EXPECT_FALSE(mail->haveRead());  // opening a mail with attachments does not read it

        // Only the next request misbehaves; later rounds start with a normal server.
        server->misbehaveNext(c.how);
        press(buttonTitled(shown[0], "领取"));
        // The popup closes on the press, before any reply.
        EXPECT_TRUE(popups<AttachmentMailView>().empty());
        ASSERT_TRUE(waitFor([&] { return spinnerGone(); }));

        // The row and the stored copy agree: when one is gone the other is too.
        EXPECT_EQ(rowOf(id) == -1, c.removed);
        EXPECT_EQ(inStore(id), !c.removed);
        bool succeeded = c.how == GameServer::Misbehave::None;
        // Only a success shows the result popup and pays the seven coins; every failure, refusal
        // included, shows a ConfirmView.
        EXPECT_EQ(popups<AttachmentResultView>().size(), succeeded ? 1u : 0u);
        EXPECT_EQ(popups<ConfirmView>().size(), succeeded ? 0u : 1u);
        EXPECT_EQ(*server->coins(uid), coinsBefore + (succeeded ? 7 : 0));
        if (succeeded) {
            EXPECT_EQ(popups<AttachmentResultView>()[0]->titleLabel()->text(), "领取成功");
            // A claimed public mail moves the server offset to its own time.
            EXPECT_EQ(MailHelper::serverPublicMailListTime(), mail->time());
        }
        closeMailbox();
    }
}

TEST_F(MailboxTest, ClaimAllClaimsInParallelAndShowsTheResultsOneAfterAnother) {
    openMailbox();
    auto gift = mailTitled("开服礼包");
    auto skin = mailTitled("珊瑚皮肤限时赠送");
    // Row 0 is the welcome mail, the newest.
    auto welcome = screen->mailList()[0];
    auto message = mailTitled("新版本上线");
    ASSERT_TRUE(gift && skin && message);
    // The gift is claimed elsewhere meanwhile: the server refuses it.
    nettest::Outcome direct;
    // Claimed directly with type 1, the gift is already taken when the mailbox claims it, so the
    // server refuses it.
    SnakeAPI::inboxApiGetRewardWithMailType(1, gift->mailId(), direct.success(), direct.failure());
    ASSERT_TRUE(direct.wait());
    // Read after the direct claim, so the gift's own coins are not in the expected total.
    int64_t coinsBefore = *server->coins(uid);

    press(screen->getAllBtn());
    ASSERT_TRUE(waitFor([&] { return spinnerGone(); }));

    // The welcome, skin and refused gift mails all leave; only the plain message stays, the same
    // object as before.
    EXPECT_EQ(screen->mailList().size(), 1u);
    EXPECT_EQ(screen->mailList()[0].get(), message.get());
    EXPECT_FALSE(inStore(gift->mailId()));
    EXPECT_FALSE(inStore(skin->mailId()));
    // The offset is the newest of the two public mails claimed here.
    EXPECT_EQ(MailHelper::serverPublicMailListTime(), std::max(gift->time(), skin->time()));
    EXPECT_EQ(unreadCounts.back(), 1);
    // The 100 coins come from the mails claimed by this press; the gift's were paid before.
    EXPECT_EQ(*server->coins(uid), coinsBefore + 100);
    auto owned = server->userPayload(uid)["skin"];
    // Skin 9 is now among the account's skins in the server payload.
    EXPECT_NE(std::find(owned.begin(), owned.end(), json(9)), owned.end());

    // Two results, one after another: the refused gift shows none.
    auto first = popups<AttachmentResultView>();
    // Only one result shows at a time; its button brings up the next.
    ASSERT_EQ(first.size(), 1u);
    press(buttonTitled(first[0], "确定"));
    auto second = popups<AttachmentResultView>();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].get(), first[0].get());
    // The skin box shows on one of the two results, in whichever order they come.
    bool skinShown = !second[0]->skinView()->isHidden() || !first[0]->skinView()->isHidden();
    EXPECT_TRUE(skinShown);
    press(buttonTitled(second[0], "确定"));
    EXPECT_TRUE(popups<AttachmentResultView>().empty());

    // Nothing left to claim: no spinner, nothing shown.
    press(screen->getAllBtn());
    // With nothing left to claim the press shows no spinner at all.
    EXPECT_TRUE(spinnerGone());
    EXPECT_TRUE(popups<AttachmentResultView>().empty());

    // Reading the last mail and deleting the read ones empties the table: the empty text shows
    // at once, and the buttons go as on an empty mailbox.
    tapRow(0);
    popups<MessageMailView>()[0]->back(nullptr);
    EXPECT_TRUE(screen->emptyLabel()->isHidden()) << "a read public mail stays in the list";
    // Deleting the read mails removes the last one.
    press(screen->deleteAllBtn());
    EXPECT_TRUE(screen->mailList().empty());
    EXPECT_EQ(screen->tableView()->numberOfRows(), 0);
    EXPECT_FALSE(screen->emptyLabel()->isHidden());
    EXPECT_FALSE(screen->getAllBtn()->isEnabled());
    EXPECT_FALSE(screen->deleteAllBtn()->isEnabled());
    // The store is emptied too, so the restart below finds nothing.
    EXPECT_TRUE(MailHelper::localPublicMailList().empty());
    EXPECT_EQ(unreadCounts.back(), 0);

    // Claims and deletions hold after a restart.
    restartApp();
    openMailbox();
    EXPECT_TRUE(screen->mailList().empty());
    EXPECT_FALSE(screen->emptyLabel()->isHidden());
}

TEST_F(MailboxTest, EveryWayOfEmptyingTheListShowsTheEmptyTextAtOnce) {
    struct Case {
        const char* name;
        json attachments;
        // Each action must empty a list holding one mail of the case's kind.
        std::function<void()> empty;
    };
    const Case cases[] = {
        {"reading the last user message", json::array(),
         [&] {
             tapRow(0);
             // Removing the user message is immediate; the wait lets its mark_read request reach
             // the server before the round ends.
             ASSERT_TRUE(waitFor([&] { return server->lastRequest("inbox_api/mark_read").has_value(); }));
         }},
        {"claiming the last mail", json::array({mailtest::coinJson(5)}),
         [&] {
             tapRow(0);
             // The attachment popup is the only one open, hence at(0).
             press(buttonTitled(popups<AttachmentMailView>().at(0), "领取"));
         }},
        {"claiming all", json::array({mailtest::coinJson(5)}), [&] { press(screen->getAllBtn()); }},
        // Last: the server keeps a mail whose claim it refused.
        {"a refused claim of the last mail", json::array({mailtest::coinJson(5)}),
         [&] {
             // This case runs last because the refused mail stays on the server and would make the
             // next round load two mails.
             tapRow(0);
             server->misbehaveNext(GameServer::Misbehave::Refused);
             press(buttonTitled(popups<AttachmentMailView>().at(0), "领取"));
         }},
    };
    // Every public mail already received and the welcome mail claimed: one mail of each case's
    // kind is the whole list.
    MailHelper::setLocalPublicMailListTime(static_cast<uint64_t>(server->nowMillis()));
    nettest::Outcome welcome;
    // Claims the welcome mail, type 2 id 1, so it no longer appears in the list.
    SnakeAPI::inboxApiGetRewardWithMailType(2, 1, welcome.success(), welcome.failure());
    ASSERT_TRUE(welcome.wait());
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pre-increment makes each round's mail one more second ahead of now.
        server->addUserMail(uid, "通知", "内容", c.attachments, server->nowMillis() + 1000 * ++i);
        openMailbox();
        // Earlier rounds' mails were read or claimed, so only this round's mail is listed.
        ASSERT_EQ(screen->mailList().size(), 1u);
        EXPECT_TRUE(screen->emptyLabel()->isHidden());
        c.empty();
        ASSERT_TRUE(waitFor([&] { return spinnerGone(); }));
        EXPECT_TRUE(screen->mailList().empty());
        EXPECT_FALSE(screen->emptyLabel()->isHidden());
        EXPECT_FALSE(screen->getAllBtn()->isEnabled());
        EXPECT_FALSE(screen->deleteAllBtn()->isEnabled());
        closeMailbox();
    }
}

TEST_F(MailboxTest, ClaimAllWithEveryReplyLostKeepsTheList) {
    openMailbox();
    auto before = screen->mailList();
    // Ten failures in a row cover every claim request that the claim-all press sends.
    server->misbehaveNext(GameServer::Misbehave::Http500, 10);
    press(screen->getAllBtn());
    ASSERT_TRUE(waitFor([&] { return spinnerGone(); }));
    // Restores normal replies for whatever runs after this test.
    server->misbehaveNext(GameServer::Misbehave::None);
    // The same list, mail for mail, when every claim fails.
    EXPECT_EQ(screen->mailList(), before);
    EXPECT_EQ(MailHelper::localPublicMailList().size(), 3u);
    // Unlike a failed single claim, lost replies here show neither a result nor an alert.
    EXPECT_TRUE(popups<AttachmentResultView>().empty());
    EXPECT_TRUE(popups<ConfirmView>().empty());
}

TEST_F(MailboxTest, DeleteReadKeepsTheUnreadMailsAndTellsNoServer) {
    openMailbox();
    auto message = mailTitled("新版本上线");
    tapRow(rowOf(message->mailId()));
    popups<MessageMailView>()[0]->back(nullptr);
    // The read is finished on the server before the request count is taken.
    ASSERT_TRUE(waitFor([&] { return server->lastRequest("inbox_api/mark_read").has_value(); }));
    int64_t requests = server->requestCount();

    press(screen->deleteAllBtn());
    // Three of four left: only the read public message goes.
    EXPECT_EQ(screen->mailList().size(), 3u);
    EXPECT_EQ(rowOf(message->mailId()), -1);
    // It is removed from the store as well, leaving two stored public mails.
    EXPECT_FALSE(inStore(message->mailId()));
    EXPECT_EQ(MailHelper::localPublicMailList().size(), 2u);
    nettest::runFor(0.1);
    // Deleting sends no request, even after 0.1 s.
    EXPECT_EQ(server->requestCount(), requests);
}

TEST_F(MailboxTest, AFailedLoadShowsAToastAndLeavesTheLayoutsState) {
    // Only the list request fails.
    server->misbehaveNext(GameServer::Misbehave::Http500);
    openMailbox();
    EXPECT_TRUE(screen->mailList().empty());
    EXPECT_FALSE(screen->getAllBtn()->isEnabled());
    // The empty text stays hidden, since an empty list here means a failed load, not an empty
    // mailbox.
    EXPECT_TRUE(screen->emptyLabel()->isHidden());
    EXPECT_EQ(popups<TipView>().size(), 1u);
    // No unread count is posted when the load fails.
    EXPECT_TRUE(unreadCounts.empty());
}

TEST_F(MailboxTest, BackAndEscapeCloseTheTopPopupThenTheMailbox) {
    openMailbox();
    tapRow(0);
    // Row 0, the welcome mail, has an attachment, so it opens the attachment popup.
    ASSERT_EQ(popups<AttachmentMailView>().size(), 1u);
    escape();
    EXPECT_TRUE(popups<AttachmentMailView>().empty());
    // Escape closed only the popup; the mailbox stays presented.
    EXPECT_EQ(host->presentedViewController(), screen);

    // One result per mail in the list: with four mails, four escapes in all take them away.
    AttachmentResultView::showInView(screen->view(), screen->mailList());
    escape();  // the first result goes on to the second
    EXPECT_EQ(popups<AttachmentResultView>().size(), 1u);
    escape();
    escape();
    escape();
    EXPECT_TRUE(popups<AttachmentResultView>().empty());
    EXPECT_EQ(host->presentedViewController(), screen);

    // With no popup left, escape closes the mailbox itself once 0.4 s of closing time has run.
    escape();
    harness->advance(0.4);
    EXPECT_EQ(host->presentedViewController(), nullptr);

    openMailbox();
    // The back: action closes the mailbox the same way.
    screen->performAction("back:", nullptr);
    harness->advance(0.4);
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(MailboxTest, ALongListScrollsByWheelAndARowStillOpensItsMail) {
    // Twelve user mails, each a second newer than the last, on top of the four defaults.
    for (int i = 0; i < 12; ++i)
        server->addUserMail(uid, "通知" + std::to_string(i), "第" + std::to_string(i) + "条", json::array(),
                            server->nowMillis() + 1000 * (i + 1));
    openMailbox();
    ASSERT_EQ(screen->mailList().size(), 16u);
    auto table = screen->tableView();
    auto centre = table->convertPointToView({table->bounds().size.width / 2, table->bounds().size.height / 2}, nullptr);
    // A wheel scroll of 2000 at the table's centre, in window points.
    harness->window->scrollWheel(centre, 0, 2000);
    harness->advance(1.0);
    EXPECT_GT(table->contentOffset().y, 0);

    // The last row is in view now; a click on it opens the oldest mail.
    auto last = screen->mailList().back();
    // Row 15 is the last of sixteen: the oldest mail.
    auto r = table->convertRectToView(table->rectForRow(15), nullptr);
    harness->tap({r.midX(), r.midY()});
    // Runs everything pending so the tap's popup is in place before it is looked for.
    harness->drain();
    auto shown = popups<MessageMailView>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->titleLabel()->text(), last->title().value_or(""));
}
