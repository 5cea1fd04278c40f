// The mailbox and its popups drawn with the software renderer against the local game server.
// The images are also written to <build>/ui-shots/ for a look by eye.
#include <gtest/gtest.h>

#include "platform/graphics/ImageCodec.h"
#include "platform/ui/render/ViewRenderer.h"
#include "services/api/SnakeAPI.h"
#include "tests/support/platform/PixelProbe.h"
#include "tests/support/platform/UiShots.h"
#include "tests/support/screens/MailScreenFixture.h"

using namespace platform;
using namespace platform::ui;
using nlohmann::json;

namespace {

using uitest::at;
using uitest::Pixel;

// The darkest channel sum inside a rectangle (points): how dark the ink of its text is.
int darkest(const graphics::Image& image, Rect r) {
    int best = 255 * 3;
    for (double y = r.minY(); y < r.maxY(); y += 1)
        for (double x = r.minX(); x < r.maxX(); x += 1) {
            Pixel p = at(image, x, y);
            best = std::min(best, p.r + p.g + p.b);
        }
    return best;
}

class MailRendering : public mailtest::MailScreenTest {
protected:
    ImagePtr shoot(const char* name) {
        harness->advance(0.3);
        harness->window->layoutTree();
        return uitest::shoot(*harness->window, name);
    }
    Rect windowRectOfRow(int64_t row) {
        auto table = screen->tableView();
        return table->convertRectToView(table->rectForRow(row), nullptr);
    }
};

}  // namespace

TEST_F(MailRendering, TheListAndEveryPopup) {
    std::string uid = loginVisitor();
    addMessageAndGiftMails(uid);
    openMailbox();
    ASSERT_EQ(screen->mailList().size(), 6u);

    // Read the oldest public message so that read and unread rows show together.
    int64_t messageRow = -1;
    for (size_t i = 0; i < screen->mailList().size(); ++i)
        if (screen->mailList()[i]->title() == "新版本上线") messageRow = int64_t(i);
    ASSERT_GE(messageRow, 0);
    screen->didSelectRow(*screen->tableView(), messageRow);
    auto message = popups<MessageMailView>();
    ASSERT_EQ(message.size(), 1u);
    ImagePtr shot = shoot("mail_message.png");
    ASSERT_TRUE(shot);
    EXPECT_LT(at(*shot, 20, 20).r, 40) << "the screen is dimmed behind the popup";
    message[0]->back(nullptr);

    ImagePtr list = shoot("mail_list.png");
    ASSERT_TRUE(list);
    Rect unread = windowRectOfRow(0), read = windowRectOfRow(messageRow);
    int unreadInk = darkest(*list, Rect{{unread.minX() + 80, unread.minY() + 10}, {300, 50}});
    int readInk = darkest(*list, Rect{{read.minX() + 80, read.minY() + 10}, {300, 50}});
    EXPECT_LT(unreadInk, readInk) << "an unread title is darker than a read one";

    // The three-box mail, with the skin's picture downloaded.
    screen->didSelectRow(*screen->tableView(), 0);
    auto gift = popups<AttachmentMailView>();
    ASSERT_EQ(gift.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return gift[0]->skinImageView()->image() != nullptr; }));
    ImagePtr giftShot = shoot("mail_attachment.png");
    ASSERT_TRUE(giftShot);
    Rect coinBox = gift[0]->coinView()->convertRectToView(gift[0]->coinView()->bounds(), nullptr);
    EXPECT_NEAR(coinBox.midX(), 1136 / 2.0 - 88, 1);

    press(buttonTitled(gift[0], "领取"));
    ASSERT_TRUE(waitFor([&] { return !popups<AttachmentResultView>().empty(); }));
    auto result = popups<AttachmentResultView>()[0];
    ASSERT_TRUE(waitFor([&] { return result->skinImageView()->image() != nullptr; }));
    ASSERT_TRUE(shoot("mail_result.png"));
    result->back(nullptr);

    // A larger window: the list and the buttons follow it.
    harness->window->resize({1400, 800});
    screen->didSelectRow(*screen->tableView(), 1);
    ImagePtr large = shoot("mail_large_window.png");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 1400);
    auto popup = popups<AttachmentMailView>();
    ASSERT_EQ(popup.size(), 1u);
    EXPECT_EQ(popup[0]->frame().size.width, 1400);
}

TEST_F(MailRendering, AnEmptyMailbox) {
    std::string uid = loginVisitor();
    // Every public mail already received and the welcome mail claimed.
    MailHelper::setLocalPublicMailListTime(static_cast<uint64_t>(server->nowMillis()));
    nettest::Outcome claim;
    SnakeAPI::inboxApiGetRewardWithMailType(2, 1, claim.success(), claim.failure());
    ASSERT_TRUE(claim.wait());
    openMailbox();
    EXPECT_TRUE(screen->mailList().empty());
    EXPECT_FALSE(screen->emptyLabel()->isHidden());
    EXPECT_FALSE(screen->getAllBtn()->isEnabled());
    ASSERT_TRUE(shoot("mail_empty.png"));
}
