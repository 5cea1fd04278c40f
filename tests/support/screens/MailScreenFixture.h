#pragma once
// The mailbox driven headless against the local game server: a window with a host screen that
// presents the mailbox, the unread counts it posts, and helpers to find its popups and wait for
// the server's answers.
#include <any>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/mail/AttachmentMailView.h"
#include "screens/mail/AttachmentResultView.h"
#include "screens/mail/MailViewCell.h"
#include "screens/mail/MailViewController.h"
#include "screens/mail/MessageMailView.h"
#include "services/util/NotificationNames.h"
#include "tests/support/platform/UiTestHarness.h"
#include "tests/support/screens/Subviews.h"
#include "tests/support/services/GameServerFixture.h"
#include "tests/support/services/MailTestSupport.h"

namespace mailtest {

class MailScreenTest : public nettest::GameServerTest {
protected:
    void SetUp() override {
        nettest::GameServerTest::SetUp();
        harness = std::make_unique<uitest::Harness>();
        host = std::make_shared<platform::ui::ViewController>();
        harness->window->setRootViewController(host);
        unreadToken = platform::NotificationCenter::defaultCenter().addObserver(
            NOTIFICATION_UPDATE_UNREAD_MAIL_COUNT,
            [this](const platform::Notification& n) { unreadCounts.push_back(std::any_cast<int64_t>(n.object)); });
    }
    void TearDown() override {
        screen.reset();
        host.reset();
        harness.reset();
        nettest::GameServerTest::TearDown();
    }

    // Presents a new mailbox and waits until its list has loaded (or failed).
    void openMailbox() {
        screen = std::make_shared<MailViewController>();
        screen->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
        ASSERT_TRUE(host->presentViewController(screen, true));
        harness->advance(0.4);
        ASSERT_TRUE(waitFor([this] { return !screen->indicator()->isAnimating(); }));
        harness->window->layoutTree();
    }
    // Runs the main queue (server answers) until `done`; false after 5 s.
    bool waitFor(const std::function<bool()>& done) {
        bool ok = platform::RunLoop::main().runUntil(done, 5.0);
        harness->drain();
        return ok;
    }

    // Two user mails beside the server's own: a message, and a gift of a coin, a diamond and a
    // skin box.
    void addMessageAndGiftMails(const std::string& uid) {
        server->addUserMail(uid, "系统通知", "你的昵称已通过审核，快去看看新名字吧。", nlohmann::json::array(),
                            server->nowMillis() + 1000);
        server->addUserMail(
            uid, "排行奖励", "恭喜你进入昨日长度榜前十名！",
            nlohmann::json::array({mailtest::coinJson(500), mailtest::diamondJson(20), {{"type", 3}, {"skin_id", 2}}}),
            server->nowMillis() + 2000);
    }

    template <typename T>
    std::vector<std::shared_ptr<T>> popups() const {
        return subviewsOf<T>(screen->view());
    }
    // Public and user mails count their ids apart: a mail is its id and its type.
    int64_t rowOf(uint64_t mailId, int64_t mailType = kPublicMailType) const {
        const auto& list = screen->mailList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->mailId() == mailId && list[i]->mailType() == mailType) return static_cast<int64_t>(i);
        return -1;
    }
    std::shared_ptr<MailItem> mailWithId(uint64_t mailId, int64_t mailType = kPublicMailType) const {
        int64_t row = rowOf(mailId, mailType);
        return row < 0 ? nullptr : screen->mailList()[size_t(row)];
    }
    void tapRow(int64_t row) {
        auto table = screen->tableView();
        table->scrollToRow(row, false);
        harness->window->layoutTree();
        auto r = table->rectForRow(row);
        auto p = table->convertPointToView({r.midX(), r.midY()}, nullptr);
        harness->tap(p);
        harness->drain();
    }
    void press(const std::shared_ptr<platform::ui::View>& button) {
        harness->window->layoutTree();
        auto r = button->convertRectToView(button->bounds(), nullptr);
        harness->tap({r.midX(), r.midY()});
        harness->drain();
    }
    // The first button inside `root` whose title is `title`.
    static std::shared_ptr<platform::ui::Button> buttonTitled(const platform::ui::ViewPtr& root,
                                                              const std::string& title) {
        if (auto b = std::dynamic_pointer_cast<platform::ui::Button>(root);
            b && b->titleForState(platform::ui::ControlState::Normal) == title)
            return b;
        for (const auto& v : root->subviews())
            if (auto found = buttonTitled(v, title)) return found;
        return nullptr;
    }

    std::unique_ptr<uitest::Harness> harness;
    std::shared_ptr<platform::ui::ViewController> host;
    std::shared_ptr<MailViewController> screen;
    std::vector<int64_t> unreadCounts;
    platform::ObserverToken unreadToken;
};

}  // namespace mailtest
