// The layout check of the mailbox, full and empty, and of each of its popups.
#include <gtest/gtest.h>

#include "services/api/SnakeAPI.h"
#include "services/mail/MailHelper.h"
#include "tests/screens/layout/LayoutCheck.h"
#include "tests/support/screens/MailScreenFixture.h"

namespace mail_layout_test {

using nlohmann::json;

class MailLayout : public mailtest::MailScreenTest {
protected:
    void SetUp() override {
        mailtest::MailScreenTest::SetUp();
        uid = loginVisitor();
    }
    // Mails of every kind: the public ones, the welcome mail, a message and a three-box gift.
    void addMails() { addMessageAndGiftMails(uid); }
    void open() {
        openMailbox();
        harness->advance(0.3);
    }
    void close() {
        host->dismissViewController(false);
        harness->advance(0.1);
    }
    int64_t rowTitled(const std::string& title) {
        for (size_t i = 0; i < screen->mailList().size(); ++i)
            if (screen->mailList()[i]->title() == title) return int64_t(i);
        return -1;
    }
    // Opens the mail of that title as a player does.
    void openMail(const std::string& title) {
        open();
        int64_t row = rowTitled(title);
        ASSERT_GE(row, 0) << title;
        tapRow(row);
        harness->advance(0.3);
    }
    // Waits for the skin's picture of the top popup of type T.
    template <typename T>
    void waitForSkinPicture() {
        auto list = popups<T>();
        ASSERT_FALSE(list.empty());
        auto popup = list.back();
        ASSERT_TRUE(waitFor([&] { return popup->skinImageView()->image() != nullptr; }));
        harness->advance(0.1);
    }

    std::string uid;
};

TEST_F(MailLayout, MailboxWithRows) {
    addMails();
    layoutcheck::checkScreen(
        "mailbox", *harness->window, [&] { open(); }, [&] { close(); });
}

TEST_F(MailLayout, EmptyMailbox) {
    // Every public mail already received and the welcome mail claimed.
    MailHelper::setLocalPublicMailListTime(static_cast<uint64_t>(server->nowMillis()));
    nettest::Outcome claim;
    SnakeAPI::inboxApiGetRewardWithMailType(2, 1, claim.success(), claim.failure());
    ASSERT_TRUE(claim.wait());
    layoutcheck::checkScreen(
        "mailbox-empty", *harness->window, [&] { open(); }, [&] { close(); });
}

TEST_F(MailLayout, MessageMail) {
    addMails();
    layoutcheck::checkScreen(
        "mail-message", *harness->window,
        [&] {
            openMail("新版本上线");
            ASSERT_EQ(popups<MessageMailView>().size(), 1u);
        },
        [&] { close(); });
}

TEST_F(MailLayout, AttachmentMail) {
    addMails();
    layoutcheck::checkScreen(
        "mail-attachment", *harness->window,
        [&] {
            openMail("排行奖励");
            ASSERT_EQ(popups<AttachmentMailView>().size(), 1u);
            waitForSkinPicture<AttachmentMailView>();
        },
        [&] { close(); });
}

TEST_F(MailLayout, AttachmentResult) {
    addMails();
    std::shared_ptr<MailItem> gift;
    layoutcheck::checkScreen(
        "mail-result", *harness->window,
        [&] {
            // The gift is claimed once; when shown afresh, its result opens again.
            if (!gift) {
                openMail("排行奖励");
                gift = screen->mailList()[size_t(rowTitled("排行奖励"))];
                auto popup = popups<AttachmentMailView>();
                ASSERT_EQ(popup.size(), 1u);
                press(buttonTitled(popup[0], "领取"));
                ASSERT_TRUE(waitFor([&] { return !popups<AttachmentResultView>().empty(); }));
            } else {
                open();
                AttachmentResultView::showInView(screen->view(), gift);
            }
            ASSERT_EQ(popups<AttachmentResultView>().size(), 1u);
            waitForSkinPicture<AttachmentResultView>();
        },
        [&] { close(); });
}

}  // namespace mail_layout_test
