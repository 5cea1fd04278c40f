// The rankings screen against the local game server: the four lists fetched once, switching
// mode and measure, medals and place numbers, and the avatar thumbnails.
#include "screens/rank/RankViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/ui/Resources.h"
#include "screens/rank/RankTableViewCell.h"
#include "tests/support/platform/ImageDownloaderServer.h"
#include "tests/support/platform/PixelProbe.h"
#include "tests/support/screens/ShopScreenFixture.h"

using namespace platform;
using namespace platform::ui;
using imagetest::solidImage;

namespace {

class Rankings : public shoptest::ScreenTest {
protected:
    // Presents a new screen and waits until its indicator hides, which these tests take as the
    // ranking reply having been handled. The layout pass afterwards makes the table build its
    // rows, so cellForRow can find them at once. The wait uses EXPECT rather than ASSERT, so a
    // timeout is reported and the test still goes on.
    std::shared_ptr<RankViewController> openRankings() {
        auto screen = std::make_shared<RankViewController>();
        present(screen);
        EXPECT_TRUE(waitFor([&] { return screen->indicator()->isHidden(); }));
        h.window->layoutTree();
        return screen;
    }
    // Lays out first so that rows for the current data and scroll offset exist. The cast yields
    // null whenever the table hands back no RankTableViewCell for row i, and callers assert on
    // that.
    std::shared_ptr<RankTableViewCell> row(RankViewController& screen, int64_t i) {
        h.window->layoutTree();
        return std::dynamic_pointer_cast<RankTableViewCell>(screen.tableView()->cellForRow(i));
    }
    // Every row in view shows its avatar.
    static bool avatarsShown(RankViewController& screen) {
        auto cells = screen.tableView()->visibleCells();
        for (auto& c : cells) {
            auto cell = std::dynamic_pointer_cast<RankTableViewCell>(c);
            // A visible cell that is not a rank cell, or whose avatar view has no image yet, makes
            // the whole answer false.
            if (!cell || !cell->rankHeadImage()->image()) return false;
        }
        // An empty table counts as false, so a wait on this cannot pass before any rows exist.
        return !cells.empty();
    }
    // Turns the mouse wheel over the table far enough to reach the end of the list.
    void wheelToTheEnd(RankViewController& screen) {
        auto table = screen.tableView();
        // Converting the table's bounds to the window (nullptr target) gives window points, so the
        // wheel event lands on the table's centre.
        Rect r = table->convertRectToView(table->bounds(), nullptr);
        // The vertical delta of 5000 is meant to carry a single event to the end. Callers check
        // afterwards that contentOffset equals maxContentOffset.
        h.window->scrollWheel({r.midX(), r.midY()}, 0, 5000);
        // Half a second on the clock lets the scroll settle before the layout pass builds rows at
        // the new offset.
        h.advance(0.5);
        h.window->layoutTree();
    }
};

TEST_F(Rankings, FetchesTheFourListsOnceAndSwitchesBetweenThemWithoutAsking) {
    // The delayed reply keeps the screen in its loading state long enough to see the indicator
    // spin and the table stay empty before any data arrives.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Delay, 1, 300);
    auto screen = std::make_shared<RankViewController>();
    present(screen);
    EXPECT_TRUE(screen->indicator()->isAnimating());
    EXPECT_FALSE(screen->indicator()->isHidden());
    EXPECT_EQ(screen->tableView()->numberOfRows(), 0) << "no rows before the reply";
    ASSERT_TRUE(waitFor([&] { return screen->indicator()->isHidden(); }));
    EXPECT_EQ(server->lastRequest()->path, "top_list_v2/get_top_list");
    // The count taken after the single fetch must still hold after every switch below, which shows
    // all four lists came from that one reply.
    const int64_t requests = server->requestCount();

    // The time-limited length list is the default. The length flag, the limit-mode flag, segment 0
    // and the row count all agree with it.
    ASSERT_TRUE(screen->limitLengthTopList().is_array());
    ASSERT_GE(screen->limitLengthTopList().size(), 4u);
    EXPECT_TRUE(screen->showLengthTopList());
    EXPECT_TRUE(screen->currentIsLimitMode());
    EXPECT_EQ(screen->tableView()->numberOfRows(), int64_t(screen->limitLengthTopList().size()));
    EXPECT_EQ(screen->rankName()->text(), "长度") << "the layout's text until the segment changes";
    EXPECT_EQ(screen->seg()->selectedSegmentIndex(), 0);

    // Each step works one control, a segment or a mode button, and names the list dataArr must
    // then be. Comparing addresses shows the screen switches to the stored list itself, not to a
    // copy. The steps go round all four lists: limit/kill, infinite/kill, infinite/length, and
    // back to limit/length.
    struct Step {
        std::function<void()> act;
        const nlohmann::json* expected;
        const char* rankName;
    } steps[] = {
        {[&] { screen->seg()->setSelectedSegmentIndex(1), screen->seg()->sendActions(ValueChanged); },
         &screen->limitKillTopList(), "击杀"},
        {[&] { press(screen->infiniteModeBtn()); }, &screen->infiniteKillTopList(), "击杀"},
        {[&] { screen->seg()->setSelectedSegmentIndex(0), screen->seg()->sendActions(ValueChanged); },
         &screen->infiniteLengthTopList(), "长度"},
        {[&] { press(screen->limitModeBtn()); }, &screen->limitLengthTopList(), "长度"},
    };
    for (auto& step : steps) {
        step.act();
        EXPECT_EQ(&screen->dataArr(), step.expected);
        EXPECT_EQ(screen->tableView()->numberOfRows(), int64_t(step.expected->size()));
        EXPECT_EQ(screen->rankName()->text(), step.rankName);
        auto first = row(*screen, 0);
        ASSERT_TRUE(first);
        // The first row mirrors the list's first entry, with the score printed as a plain integer.
        EXPECT_EQ(first->rankName()->text(), (*step.expected)[0]["nickname"].get<std::string>());
        EXPECT_EQ(first->rankScore()->text(), std::to_string((*step.expected)[0]["score"].get<int64_t>()));
    }
    // If two lists held equal entries, the row-content checks above could pass on a wrong switch.
    // The lists differing rules that out.
    EXPECT_NE(screen->limitKillTopList(), screen->limitLengthTopList());
    EXPECT_EQ(server->requestCount(), requests) << "switching asks the server nothing";

    // The mode buttons show the active mode by swapping their Normal-state image for its _selected
    // variant, and the other button drops back to the plain one.
    press(screen->infiniteModeBtn());
    EXPECT_EQ(screen->limitModeBtn()->imageForState(ControlState::Normal), Resources::image("rank_limitmode"));
    EXPECT_EQ(screen->infiniteModeBtn()->imageForState(ControlState::Normal),
              Resources::image("rank_infinitemode_selected"));
    press(screen->limitModeBtn());
    EXPECT_EQ(screen->limitModeBtn()->imageForState(ControlState::Normal), Resources::image("rank_limitmode_selected"));
    EXPECT_EQ(screen->infiniteModeBtn()->imageForState(ControlState::Normal), Resources::image("rank_infinitemode"));
}

TEST_F(Rankings, TheFirstThreeRowsShowMedalsAndTheRestTheirPlace) {
    auto screen = openRankings();
    const char* medals[] = {"rank_cell_first", "rank_cell_second", "rank_cell_third"};
    // Rows 0 to 2 show a medal picture with the place label hidden. Row 3 shows its place as text,
    // one more than its index, so it shows "4".
    for (int64_t i = 0; i < 4; ++i) {
        auto cell = row(*screen, i);
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->selectionStyle(), 0);
        if (i < 3) {
            EXPECT_FALSE(cell->rankImage()->isHidden()) << i;
            EXPECT_TRUE(cell->rankLabel()->isHidden()) << i;
            EXPECT_EQ(cell->rankImage()->image(), Resources::image(medals[i])) << i;
        } else {
            EXPECT_TRUE(cell->rankImage()->isHidden());
            EXPECT_FALSE(cell->rankLabel()->isHidden());
            EXPECT_EQ(cell->rankLabel()->text(), "4");
        }
        std::string avatar = screen->dataArr()[size_t(i)]["avatar"].get<std::string>();
        // The avatar URL gets an image-view query for a 52 by 52 thumbnail. That matches the
        // 52-point avatar view checked in the scaling and cache tests.
        EXPECT_EQ(cell->avatarUrl(), avatar + "?imageView2/1/w/52/h/52");
    }
    auto cell = row(*screen, 0);
    ASSERT_TRUE(waitFor([&] { return cell->rankHeadImage()->image() != nullptr; })) << "the avatar arrives";
    // Even after the avatar has loaded, the game server's last recorded request is still the
    // ranking fetch.
    EXPECT_EQ(server->lastRequest()->path, "top_list_v2/get_top_list") << "avatars are pictures, not endpoints";
}

TEST_F(Rankings, AFailedRequestShowsItsErrorAndAnEmptyTable) {
    // A refused connection still ends the loading, so openRankings returns, and the error is shown
    // in a ConfirmView over the screen.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    auto screen = openRankings();
    auto alert = topOf<ConfirmView>(screen->view());
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->msgLabel()->text().empty());
    EXPECT_FALSE(alert->okBtn()->isHidden()) << "a one-button alert";
    EXPECT_EQ(screen->tableView()->numberOfRows(), 0);
    // Switching mode after a failure keeps the table empty, since no list was stored.
    press(screen->infiniteModeBtn());
    EXPECT_EQ(screen->tableView()->numberOfRows(), 0);
    h.window->pressBegan(Press::Escape);  // Escape takes the alert first, then the screen
    h.window->pressEnded(Press::Escape);
    EXPECT_FALSE(topOf<ConfirmView>(screen->view()));
    // The first Escape removes only the alert; the rankings screen is still the presented one.
    EXPECT_EQ(root->presentedViewController(), screen);
    h.window->pressBegan(Press::Escape);
    h.window->pressEnded(Press::Escape);
    // 0.4 seconds lets the dismissal animation finish before checking that nothing is presented.
    h.advance(0.4);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(Rankings, AReplyWithoutListsShowsEmptyTables) {
    // A reply with no lists raises no alert. Both modes' length lists stay JSON null rather than
    // empty arrays, and the table has zero rows. The second press comes while the screen is
    // already in infinite mode.
    server->misbehaveNext(gameserver::GameServer::Misbehave::NoData);
    auto screen = openRankings();
    EXPECT_FALSE(topOf<ConfirmView>(screen->view()));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(screen->dataArr().is_null());
        EXPECT_EQ(screen->tableView()->numberOfRows(), 0);
        press(screen->infiniteModeBtn());
    }
}

TEST_F(Rankings, OnlyAnAvatarMoreThanThreeTimesTooWideIsScaledAndOnlyForTheRowThatAskedForIt) {
    auto screen = openRankings();
    auto cell = row(*screen, 0);
    ASSERT_TRUE(cell);
    // The avatar view is 52 points wide. The cases below use 156 pixels (exactly three times that)
    // and 157 pixels (just over).
    ASSERT_EQ(cell->rankHeadImage()->frame().size.width, 52);
    const std::string url = cell->avatarUrl();
    // Let the real avatar land first, so it cannot overwrite what the cases set.
    ASSERT_TRUE(waitFor([&] { return cell->rankHeadImage()->image() != nullptr; }));

    // 156 / 52 = 3, which is not more than three times, so the image is set unchanged and
    // synchronously.
    auto asItCame = solidImage(156, 156, 200, 0, 0);
    cell->avatarLoaded(asItCame, url);
    EXPECT_EQ(cell->rankHeadImage()->image(), asItCame) << "not more than three times wider: set at once";

    // 157 / 52 ≈ 3.02 > 3, so the cell keeps its previous image while a thumbnail is made on
    // another thread.
    cell->avatarLoaded(solidImage(157, 157, 0, 200, 0), url);
    EXPECT_EQ(cell->rankHeadImage()->image(), asItCame) << "a wide one is scaled off the main thread first";
    ASSERT_TRUE(waitFor([&] { return cell->rankHeadImage()->image() != asItCame; }));
    auto scaled = cell->rankHeadImage()->image();
    ASSERT_TRUE(scaled);
    // The thumbnail is 104 pixels square, twice the view's 52-point width.
    EXPECT_EQ(scaled->width, 104);
    EXPECT_EQ(scaled->height, 104);
    // rgba[1] is the first pixel's green channel, showing that the green source, not the red one,
    // was scaled.
    EXPECT_EQ(scaled->rgba[1], 200);

    cell->avatarLoaded(nullptr, url);
    EXPECT_FALSE(cell->rankHeadImage()->image()) << "a failed load empties the avatar";

    // The row is reused for another player while a thumbnail is being made for the first one.
    cell->avatarLoaded(solidImage(400, 400, 0, 0, 200), url);
    cell->setWithRankInfo({{"avatar", server->baseUrl() + "res/no-such-avatar.png"}, {"nickname", "x"}, {"score", 1}},
                          5);
    EXPECT_NE(cell->avatarUrl(), url);
    // 0.3 seconds gives the background scale time to finish. A blue channel of 200 would mean the
    // stale thumbnail landed.
    nettest::runFor(0.3);
    auto shown = cell->rankHeadImage()->image();
    EXPECT_TRUE(!shown || shown->rgba[2] != 200) << "the first player's thumbnail never lands on the reused row";
    // The place label is the given index plus one, so index 5 shows "6".
    EXPECT_EQ(cell->rankLabel()->text(), "6");
}

TEST_F(Rankings, EntriesOfTheWrongShapeStillFillARow) {
    auto screen = openRankings();
    auto cell = row(*screen, 0);
    // A number given as nickname is shown as its decimal text, and a score given as a string
    // passes through unchanged.
    cell->setWithRankInfo({{"nickname", 42}, {"score", "318"}}, 3);
    EXPECT_EQ(cell->rankName()->text(), "42");
    EXPECT_EQ(cell->rankScore()->text(), "318");
    // An array in place of an entry object yields an empty name and a score of "0".
    cell->setWithRankInfo(nlohmann::json::array(), 0);
    EXPECT_EQ(cell->rankName()->text(), "");
    EXPECT_EQ(cell->rankScore()->text(), "0");
}

TEST_F(Rankings, DrawsTheListWithMedalsAndAvatars) {
    auto screen = openRankings();
    // Every visible row must have its avatar before the first shot, so the picture does not depend
    // on download timing.
    ASSERT_TRUE(waitFor([&] {
        for (auto& c : screen->tableView()->visibleCells()) {
            auto cell = std::dynamic_pointer_cast<RankTableViewCell>(c);
            if (!cell || !cell->rankHeadImage()->image()) return false;
        }
        return true;
    }));
    ASSERT_TRUE(shoot("rankings.png"));
    press(screen->infiniteModeBtn());
    screen->seg()->setSelectedSegmentIndex(1);
    screen->seg()->sendActions(ValueChanged);
    // This wait's result is ignored; the endless-mode kills shot is taken whether or not the first
    // avatar arrived.
    waitFor([&] {
        auto cell = row(*screen, 0);
        return cell && cell->rankHeadImage()->image() != nullptr;
    });
    shoot("rankings-endless-kills.png");
    // The same screen at 800 by 600 checks the layout in a smaller window.
    h.window->resize({800, 600});
    shoot("rankings-narrow.png");
}

TEST_F(Rankings, RowsScrolledToTheEndStayInsideTheTable) {
    auto screen = openRankings();
    ASSERT_TRUE(waitFor([&] { return avatarsShown(*screen); }));
    auto table = screen->tableView();
    auto panel = table->superview();
    // The band of the panel above the table, in window points: the segments and the column heads.
    Rect heads = panel->convertRectToView(Rect{{0, 0}, {panel->bounds().size.width, table->frame().minY()}}, nullptr);
    Rect tableRect = table->convertRectToView(table->bounds(), nullptr);
    auto atTop = shoot("rankings-top.png");
    ASSERT_TRUE(atTop);
    // The last row in view is cut by the table's bottom edge: nothing of it shows in the
    // panel's margin under the table (its rounded corners left out).
    Rect panelRect = panel->convertRectToView(panel->bounds(), nullptr);
    Color fill = panel->backgroundColor();
    int drawnBelow = 0;
    // The scan runs from the table's bottom edge to one point above the panel's bottom, leaving
    // out cornerRadius at each side. A pixel counts as drawn when any channel differs by more than
    // 2 from the panel background, whose colour is scaled from 0–1 to 0–255.
    for (double y = tableRect.maxY(); y < panelRect.maxY() - 1; y += 1)
        for (double x = panelRect.minX() + panel->cornerRadius(); x < panelRect.maxX() - panel->cornerRadius();
             x += 1) {
            auto p = uitest::at(*atTop, x, y);
            drawnBelow += std::abs(p.r - int(fill.r * 255)) > 2 || std::abs(p.g - int(fill.g * 255)) > 2 ||
                          std::abs(p.b - int(fill.b * 255)) > 2;
        }
    EXPECT_EQ(drawnBelow, 0) << "a row draws under the table";

    wheelToTheEnd(*screen);
    // The offset must be positive and at its maximum, so that rows really moved past the table's
    // top before the heads are compared.
    ASSERT_GT(table->contentOffset().y, 0);
    ASSERT_EQ(table->contentOffset().y, table->maxContentOffset().y);
    ASSERT_TRUE(waitFor([&] { return avatarsShown(*screen); }));
    auto atEnd = shoot("rankings-end.png");
    ASSERT_TRUE(atEnd);
    int changed = 0;
    // Compares the heads band pixel for pixel between the top and end shots. Any difference means
    // a row spilled above the table.
    for (double y = heads.minY(); y < heads.maxY(); y += 1)
        for (double x = heads.minX(); x < heads.maxX(); x += 1) {
            auto a = uitest::at(*atTop, x, y), b = uitest::at(*atEnd, x, y);
            changed += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(changed, 0) << "rows scrolled past the top draw over the column heads";
}

TEST_F(Rankings, ASecondVisitShowsEveryAvatarFromTheCache) {
    int scaleLines = 0;
    // Counts log lines reporting a failed scale. The sink is cleared again after the visits.
    Log::setSink([&](LogLevel, const std::string& line) {
        if (line.find("could not scale image") != std::string::npos) ++scaleLines;
    });
    // Three visits. The first one downloads the avatars; later ones must show every avatar within
    // 2 seconds at the same 52-point width, without any scale failure.
    for (int visit = 1; visit <= 3; ++visit) {
        auto screen = openRankings();
        EXPECT_TRUE(waitFor([&] { return avatarsShown(*screen); }, 2.0)) << "visit " << visit;
        for (auto& c : screen->tableView()->visibleCells()) {
            auto cell = std::dynamic_pointer_cast<RankTableViewCell>(c);
            EXPECT_EQ(cell->rankHeadImage()->frame().size.width, 52);
        }
        screen->back(nullptr);
        // back dismisses the screen, and 0.4 seconds lets that finish so the next visit presents a
        // fresh one.
        h.advance(0.4);
        EXPECT_FALSE(root->presentedViewController());
    }
    Log::setSink({});
    EXPECT_EQ(scaleLines, 0);
}

TEST_F(Rankings, EverySwitchOfListStartsAtTheTop) {
    auto screen = openRankings();
    auto table = screen->tableView();
    struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"to kills", [&] { screen->seg()->setSelectedSegmentIndex(1), screen->seg()->sendActions(ValueChanged); }},
        {"to the endless mode", [&] { press(screen->infiniteModeBtn()); }},
        {"to length", [&] { screen->seg()->setSelectedSegmentIndex(0), screen->seg()->sendActions(ValueChanged); }},
        {"to the time-limited mode", [&] { press(screen->limitModeBtn()); }},
    };
    // Each step first scrolls to the end so that a kept offset would show. After the switch the
    // offset must be back at 0, and the first row must show the new list's first nickname.
    for (auto& step : steps) {
        wheelToTheEnd(*screen);
        ASSERT_GT(table->contentOffset().y, 0) << step.name;
        step.act();
        h.advance(0.5);
        EXPECT_EQ(table->contentOffset().y, 0) << step.name;
        auto first = row(*screen, 0);
        ASSERT_TRUE(first) << step.name;
        EXPECT_EQ(first->rankName()->text(), screen->dataArr()[0]["nickname"].get<std::string>()) << step.name;
    }
}

TEST_F(Rankings, AWindowGrownPastTheListShowsItFromTheFirstRow) {
    auto screen = openRankings();
    auto table = screen->tableView();
    wheelToTheEnd(*screen);
    ASSERT_GT(table->contentOffset().y, 0);
    // The larger window makes the table taller than its content, which the next assertion
    // confirms. The offset must then reset to 0, with the first row at the table's top edge, y 0
    // in table coordinates.
    h.window->resize({1600, 1200});  // room for every row
    h.window->layoutTree();
    ASSERT_LE(table->contentSize().height, table->frame().size.height);
    EXPECT_EQ(table->contentOffset().y, 0);
    auto first = row(*screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->convertRectToView(first->bounds(), table.get()).minY(), 0);
}

}  // namespace
