// The mail popups and the row on their own, without a server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/ui/LayoutLoader.h"
#include "platform/ui/Resources.h"
#include "screens/mail/AttachmentMailView.h"
#include "screens/mail/AttachmentResultView.h"
#include "screens/mail/MailViewCell.h"
#include "screens/mail/MessageMailView.h"
#include "tests/support/platform/UiTestHarness.h"
#include "tests/support/screens/Subviews.h"
#include "tests/support/services/MailTestSupport.h"

using namespace platform::ui;
using nlohmann::json;

namespace {

// Each test gets its own harness and a 1136 by 640 host on the window; popups lists the host's
// subviews of one type.
struct Fixture {
    uitest::Harness h;
    ViewPtr host = make<View>(platform::makeRect(0, 0, 1136, 640));
    Fixture() { h.window->addSubview(host); }

    template <typename T>
    std::vector<std::shared_ptr<T>> popups() const {
        return mailtest::subviewsOf<T>(host);
    }
};

// The centre offsets of the visible boxes, in the order coin, diamond, skin.
std::vector<double> visibleOffsets(const AttachmentView& v) {
    // Offsets follow the order coin, diamond, skin, whatever order the attachments came in, and
    // hidden boxes are left out.
    std::vector<double> out;
    if (!v.coinView()->isHidden()) out.push_back(v.coinViewXConstraint()->constant());
    if (!v.diamondView()->isHidden()) out.push_back(v.diamondViewXConstraint()->constant());
    if (!v.skinView()->isHidden()) out.push_back(v.skinViewXConstraint()->constant());
    return out;
}

}  // namespace

TEST(AttachmentView, PlacesTheVisibleBoxesByTheirNumberInAFixedOrder) {
    struct Case {
        const char* name;
        json attachments;
        std::vector<double> offsets;
    };
    // One box is centred at 0, two sit at -55 and 55, three at -88, 0 and 88, and an unknown type
    // 7 shows no box.
    const Case cases[] = {
        {"coin only", {mailtest::coinJson(5)}, {0}},
        {"skin and coin", {{{"type", 3}, {"name", "竹"}}, mailtest::coinJson(5)}, {-55, 55}},
        {"all three, any order",
         {{{"type", 3}, {"name", "竹"}}, mailtest::diamondJson(2), mailtest::coinJson(5)},
         {-88, 0, 88}},
        {"none of the kinds", {{{"type", 7}}}, {}},
    };
    Fixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each popup is removed before the next case, so every case starts on an empty host.
        auto popup = AttachmentResultView::showInView(f.host, mailtest::mail(1, 1, 0, false, c.attachments));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(visibleOffsets(*popup), c.offsets);
        popup->removeFromSuperview();
    }
    // A second attachment of a kind overwrites the first one's text.
    auto popup = AttachmentResultView::showInView(
        f.host, mailtest::mail(1, 1, 0, false,
                               {mailtest::coinJson(5), mailtest::coinJson(12), mailtest::skinJson("珊瑚", "")}));
    // The second coin attachment, 12, replaced the first one's 5.
    EXPECT_EQ(popup->coinLabel()->text(), "12");
    EXPECT_EQ(popup->skinNameLabel()->text(), "珊瑚");
    EXPECT_EQ(popup->titleLabel()->text(), "领取成功");
}

TEST(AttachmentResultView, TheChainOpensEachResultWhenThePreviousCloses) {
    Fixture f;
    // Shown as a list, the three claimed mails are expected to open one result at a time, coins 1,
    // 2 and 3.
    MailList claimed{mailtest::mail(1, 1, 0, false, {mailtest::coinJson(1)}),
                     mailtest::mail(2, 2, 0, false, {mailtest::coinJson(2)}),
                     mailtest::mail(3, 1, 0, false, {mailtest::coinJson(3)})};
    AttachmentResultView::showInView(f.host, claimed);
    for (const char* coins : {"1", "2", "3"}) {
        auto shown = f.popups<AttachmentResultView>();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->coinLabel()->text(), coins);
        // Closing the current result is expected to open the next one, so each pass sees exactly
        // one.
        shown[0]->back(nullptr);
    }
    EXPECT_TRUE(f.popups<AttachmentResultView>().empty());

    int calls = 0;
    // The close callback must run once, even when back is pressed twice.
    auto popup = AttachmentResultView::showInView(f.host, claimed[0], [&] { ++calls; });
    popup->back(nullptr);
    popup->back(nullptr);
    EXPECT_EQ(calls, 1);
    // A start index of 3 equals the list's size, so nothing is shown.
    AttachmentResultView::showInView(f.host, claimed, 3);
    EXPECT_TRUE(f.popups<AttachmentResultView>().empty());
}

TEST(MailPopups, OpenWithTheMailsTextsAndCloseByTouch) {
    Fixture f;
    auto message = mailtest::mail(4, 2, 0, false, json::array(), "通知");
    auto shown = MessageMailView::showInView(f.host, *message);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->titleLabel()->text(), "通知");
    // The text is the content mailtest::mail gives mail 4.
    EXPECT_EQ(shown->msgLabel()->text(), "content of 4");
    EXPECT_EQ(shown->containerView()->cornerRadius(), 4);
    EXPECT_TRUE(shown->containerView()->clipsToBounds());
    // A tap at (10, 10) is expected to close the popup.
    f.h.tap({10, 10});
    EXPECT_TRUE(f.popups<MessageMailView>().empty());

    auto gift = mailtest::mail(5, 1, 0, false, {mailtest::coinJson(9)}, "礼物");
    auto popup = AttachmentMailView::showInView(f.host, gift, {});
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->titleLabel()->text(), "礼物");
    EXPECT_EQ(popup->showView(), f.host);
    EXPECT_EQ(popup->containerView()->cornerRadius(), 4);
    // The popup follows the window's size.
    f.h.window->resize({1400, 800});
    f.host->setFrame(platform::makeRect(0, 0, 1400, 800));
    f.h.window->layoutTree();
    f.h.tap({10, 10});
    EXPECT_TRUE(f.popups<AttachmentMailView>().empty());
}

TEST(MailViewCell, ShowsTheDateOfTheWholeSecond) {
    // TZ is saved and set to UTC so the date text does not depend on the machine's zone; the saved
    // value, or its absence, is restored at the end.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    // The class is registered so LayoutLoader can build a MailViewCell by name.
    MailViewCell::registerClass();
    auto cell = std::dynamic_pointer_cast<MailViewCell>(LayoutLoader::load("MailViewCell", nullptr));
    ASSERT_NE(cell, nullptr);
    cell->setWithMailItem(*mailtest::mail(1, 1, 59999, true));
    EXPECT_EQ(cell->time()->text(), "70/01/01 00:00");  // 59.999 s is still minute 0
    // 60000 ms is exactly one minute, so the text moves to 00:01.
    cell->setWithMailItem(*mailtest::mail(1, 1, 60000, false, {mailtest::coinJson(1)}));
    EXPECT_EQ(cell->time()->text(), "70/01/01 00:01");
    // With an attachment the icon shows, and with the fourth argument false the dot shows.
    EXPECT_FALSE(cell->attachmentIcon()->isHidden());
    EXPECT_FALSE(cell->dot()->isHidden());
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
