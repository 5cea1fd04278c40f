// Scroll views (drag versus tap, paging, bounce, end-of-drag callbacks) and table views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;

TEST(ScrollView, ADragTakesTheTouchFromAButtonInsideAndATapDoesNot) {
    uitest::Harness h;
    auto scroll = make<ScrollView>(makeRect(0, 0, 400, 300));
    // The content is wider than the 400-point frame but no taller, so this view scrolls only
    // sideways.
    scroll->setContentSize({1200, 300});
    auto button = make<Button>(makeRect(50, 50, 100, 100));
    scroll->addSubview(button);
    h.window->addSubview(scroll);
    std::vector<std::string> seen;
    button->addAction(TouchDown, [&](Control*) { seen.push_back("down"); });
    button->addAction(TouchUpInside, [&](Control*) { seen.push_back("up"); });
    button->addAction(TouchCancel, [&](Control*) { seen.push_back("cancel"); });

    // A tap without movement reaches the button as down then up and leaves the offset at 0.
    h.tap({100, 100});
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(scroll->contentOffset().x, 0);

    seen.clear();
    bool endedDrag = false;
    // Runs when the drag ends; the finger moved 130 points left, so the offset has passed 100.
    scroll->onEndDragging = [&](ScrollView& s, bool) {
        endedDrag = true;
        EXPECT_GT(s.contentOffset().x, 100);
    };
    // A 130-point horizontal drag is taken by the scroll view, so the button gets cancel instead
    // of up.
    h.drag({140, 100}, {10, 100});
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_TRUE(endedDrag);
    // A vertical drag does not move a horizontal-only scroll view, so the button keeps it.
    seen.clear();
    // Resets to the start so the vertical case begins from rest.
    scroll->setContentOffset({0, 0});
    h.window->touchDown(2, {100, 100});
    // 40 points down cannot scroll a view whose content height equals its frame, so the button
    // keeps the touch.
    h.window->touchMove(2, {100, 140});
    h.window->touchUp(2, {100, 140});
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));
}

TEST(ScrollView, PagingSettlesOnAPageAndWithoutBounceNeverPassesTheEdges) {
    uitest::Harness h;
    auto scroll = make<ScrollView>(makeRect(0, 0, 400, 300));
    scroll->setContentSize({1200, 300});
    scroll->setPagingEnabled(true);
    scroll->setBounces(false);
    h.window->addSubview(scroll);
    double pageAtEndOfDrag = -1;
    int decelerated = 0;
    // Records the offset as a fraction of a page at the moment the finger lifts.
    scroll->onEndDragging = [&](ScrollView& s, bool) { pageAtEndOfDrag = s.contentOffset().x / s.frame().size.width; };
    scroll->onEndDecelerating = [&](ScrollView&) { ++decelerated; };

    // 120 of 400 points over a full second is under half a page, so the view settles back on page
    // 0.
    h.drag({300, 100}, {180, 100}, 10, 1.0);  // slow: less than half a page
    h.advance(0.5);
    EXPECT_EQ(scroll->contentOffset().x, 0);
    // 290 of 400 points ends the drag at a fraction of about 0.725, past half a page, so the view
    // settles on page 1 at 400.
    h.drag({390, 100}, {100, 100}, 10, 1.0);  // slow, more than half a page
    EXPECT_GT(pageAtEndOfDrag, 0.5);
    EXPECT_LT(pageAtEndOfDrag, 1.0);
    h.advance(0.5);
    EXPECT_EQ(scroll->contentOffset().x, 400);
    // Each of the two drags ends in one deceleration callback, even the one that returned to 0.
    EXPECT_EQ(decelerated, 2);
    // 50 points in 0.05 s is fast enough to turn a page although it is short: 400 to 800.
    h.drag({390, 100}, {340, 100}, 5, 0.05);  // a quick flick goes on to the next page
    h.advance(0.5);
    EXPECT_EQ(scroll->contentOffset().x, 800);
    // 800 = 1200 − 400 is the last page; with bounces off, the offset stays there even during the
    // drag.
    h.drag({390, 100}, {10, 100}, 10, 1.0);  // past the end: held at the edge
    EXPECT_EQ(scroll->contentOffset().x, 800);
    h.advance(0.5);
    // 380 points back from the last page is over half a page, so the view settles on page 1 at
    // 400.
    h.drag({10, 100}, {390, 100}, 10, 1.0);
    h.advance(0.5);
    EXPECT_EQ(scroll->contentOffset().x, 400);
}

namespace {

// Serves as both data source and delegate. count can change between reloads, made is increased
// only by factories that count cell creations, and selected records chosen rows in order.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    int64_t count = 20;
    int made = 0;
    std::vector<int64_t> selected;
    int64_t numberOfRows(TableView&) override { return count; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, int64_t row) override {
        // Returns a reused cell or a new one from the "Row" factory, which puts a label with tag 1
        // in it.
        auto cell = table.dequeueReusableCell("Row");
        auto label = std::dynamic_pointer_cast<Label>(cell->viewWithTag(1));
        label->setText("第" + std::to_string(row) + "行");
        return cell;
    }
    void didSelectRow(TableView&, int64_t row) override { selected.push_back(row); }
};

// A 400 x 300 table of `rows` in 70-point rows, each a label, in the harness's window.
std::shared_ptr<TableView> makeRowsTable(uitest::Harness& h, const std::shared_ptr<Rows>& rows) {
    auto table = make<TableView>(makeRect(0, 0, 400, 300));
    table->setRowHeight(70);
    table->registerFactory("Row", [] {
        auto cell = make<TableViewCell>();
        auto label = make<Label>(makeRect(10, 10, 300, 30));
        label->setTag(1);
        cell->addSubview(label);
        return cell;
    });
    // Only the data source is set, so taps in this table select nothing.
    table->setDataSource(rows);
    h.window->addSubview(table);
    table->reloadData();
    return table;
}

}  // namespace

TEST(TableView, ReusesCellsSelectsRowsAndReloads) {
    uitest::Harness h;
    auto table = make<TableView>(makeRect(0, 0, 400, 300));
    table->setRowHeight(70);
    auto rows = std::make_shared<Rows>();
    // Captures rows by reference to count how many cells the factory creates.
    table->registerFactory("Row", [&] {
        ++rows->made;
        auto cell = make<TableViewCell>();
        auto label = make<Label>(makeRect(10, 10, 300, 30));
        label->setTag(1);
        cell->addSubview(label);
        auto button = make<Button>(makeRect(320, 10, 60, 40));
        button->setTag(2);
        cell->addSubview(button);
        return cell;
    });
    table->setDataSource(rows);
    table->setDelegate(rows);
    h.window->addSubview(table);
    table->reloadData();
    // 20 rows × 70 points = 1400.
    EXPECT_EQ(table->contentSize().height, 20 * 70);
    // 300 / 70 ≈ 4.3, so rows 0 to 4 are at least partly visible.
    EXPECT_EQ(table->visibleCells().size(), 5u);  // 300 / 70 rounded up
    int madeAtStart = rows->made;

    // y = 100 lies in row 1, which spans 70 to 140.
    h.tap({100, 100});  // row 1
    EXPECT_EQ(rows->selected, (std::vector<int64_t>{1}));
    // (340, 30) falls on row 0's button, at 320–380 by 10–50; the button takes the tap and no row
    // is selected.
    h.tap({340, 30});  // the button of row 0 keeps its tap
    EXPECT_EQ(rows->selected.size(), 1u);

    // An offset of 700 = 10 × 70 puts row 10 at the top, so row 0 has left the screen.
    table->setContentOffset({0, 700});
    h.window->layoutTree();
    EXPECT_EQ(table->cellForRow(0), nullptr);
    ASSERT_NE(table->cellForRow(10), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(table->cellForRow(10)->viewWithTag(1))->text(), "第10行");
    // At most one new cell is made; the cells of rows that scrolled away serve the new rows.
    EXPECT_LE(rows->made, madeAtStart + 1) << "scrolled-away cells are reused";
    // y = 20 plus an offset of 700 is content y = 720, which is row 10.
    h.tap({100, 20});
    EXPECT_EQ(rows->selected.back(), 10);

    // Fewer rows than the list was scrolled past (read mails deleted): the list comes back
    // to its end instead of showing an empty stretch.
    rows->count = 2;
    // Two rows are 140 points, less than the 300-point frame, so the offset returns to 0 and two
    // cells show.
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(table->contentOffset().y, 0);
    h.window->layoutTree();
    EXPECT_EQ(table->visibleCells().size(), 2u);
    // Eight rows allow a maximum offset of 560 − 300 = 260.
    rows->count = 8;  // 560 points of rows in 300
    table->reloadData();
    table->setContentOffset({0, 260});
    rows->count = 6;
    // Six rows give 420 points and a maximum offset of 120, so 260 is pulled back to 120. Then 120
    // to 420 shows rows 1 to 5, five cells.
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, 6 * 70 - 300) << "held at the new end";
    EXPECT_EQ(table->visibleCells().size(), 5u);
    rows->count = 20;
    // Twenty rows raise the maximum to 1100, and 120 is still valid, so the offset stays.
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, 6 * 70 - 300) << "more rows leave the offset alone";
    // The data source is held weakly: a table outliving its screen shows nothing.
    rows.reset();
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 0);
}

namespace {

// Cell class the loader builds for "class": "RankCell". rankName reads the label bound by the
// layout file, and reused counts calls to prepareForReuse.
class RankCell : public TableViewCell {
public:
    int reused = 0;
    std::shared_ptr<Label> rankName() const { return outlet<Label>("rankName"); }
    void prepareForReuse() override { ++reused; }
};

class LayoutRows : public TableViewDataSource {
public:
    // 30 rows of 50 points, more than the 200-point table shows.
    int64_t numberOfRows(TableView&) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, int64_t row) override {
        // The cast is checked, so a cell of another class gets no text.
        auto cell = std::dynamic_pointer_cast<RankCell>(table.dequeueReusableCell("RankCell"));
        if (cell) cell->rankName()->setText("玩家" + std::to_string(row));
        return cell;
    }
};

}  // namespace

TEST(TableView, CellsComeFromTheirLayoutFileAndAreReused) {
    // Writes the cell layout into a temporary resources folder. The environment variable and
    // Settings::reload make LayoutLoader find layouts/RankCell.json there.
    auto dir = testenv::tempDir() / "resources";
    std::filesystem::create_directories(dir / "layouts");
    ASSERT_TRUE(writeFileAtomically(dir / "layouts" / "RankCell.json",
                                    R"({"objects": [{"class": "RankCell", "frame": [0, 0, 400, 50],
                                        "subviews": [{"class": "Label", "outlet": "rankName", "frame": [60, 0, 300, 50]}]}]})",
                                    0644));
    setenv("COILTREK_RESOURCES_DIR", dir.c_str(), 1);
    Settings::reload();
    // Lets the loader build a RankCell when a layout file names that class.
    LayoutLoader::registerClass("RankCell", [] { return make<RankCell>(); });

    uitest::Harness h;
    auto table = make<TableView>(makeRect(0, 0, 400, 200));
    table->setRowHeight(50);
    auto rows = std::make_shared<LayoutRows>();
    // Cells with this reuse identifier are built from the RankCell layout file.
    table->registerLayout("RankCell", "RankCell");
    table->setDataSource(rows);
    h.window->addSubview(table);
    table->reloadData();
    // 200 / 50 = 4 rows visible.
    ASSERT_EQ(table->visibleCells().size(), 4u);
    auto first = std::dynamic_pointer_cast<RankCell>(table->cellForRow(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rankName()->text(), "玩家0");
    EXPECT_EQ(first->reuseIdentifier(), "RankCell");
    // An offset of 500 puts row 10 at the top, so the cells of rows 0 to 3 are recycled and their
    // prepareForReuse runs.
    table->setContentOffset({0, 500});
    h.window->layoutTree();
    EXPECT_EQ(std::dynamic_pointer_cast<RankCell>(table->cellForRow(10))->rankName()->text(), "玩家10");
    EXPECT_GT(first->reused, 0) << "the first cell came back for another row";

    // Restores the environment and settings, so later tests read the default resources.
    unsetenv("COILTREK_RESOURCES_DIR");
    Settings::reload();
}

TEST(TableView, ATableThatChangesSizeKeepsItsRowsWithinReach) {
    uitest::Harness h;
    auto rows = std::make_shared<Rows>();  // 20 rows: 1400 points
    auto table = makeRowsTable(h, rows);
    // The maximum offset is 1400 − 300 = 1100.
    table->setContentOffset(table->maxContentOffset());
    ASSERT_EQ(table->contentOffset().y, 1100);

    // Taller (a window made larger): the list comes back to its new end, rows to the top.
    table->setFrame(makeRect(0, 0, 400, 1000));
    EXPECT_EQ(table->contentOffset().y, 400);
    // 1600 is taller than the 1400 points of rows, so the maximum and the offset are both 0 and
    // row 0 starts at y 0.
    table->setFrame(makeRect(0, 0, 400, 1600));
    EXPECT_EQ(table->contentOffset().y, 0);
    h.window->layoutTree();
    ASSERT_NE(table->cellForRow(0), nullptr);
    EXPECT_EQ(table->cellForRow(0)->frame().minY(), 0);

    // Narrower: the rows narrow with it, and the table never scrolls sideways.
    table->setFrame(makeRect(0, 0, 200, 300));
    EXPECT_EQ(table->contentSize().width, 200);
    EXPECT_EQ(table->maxContentOffset().x, 0);
    EXPECT_FALSE(table->scrollWheel(120, 0));
    h.window->layoutTree();
    // The next layout pass resizes the cells to the new width.
    EXPECT_EQ(table->cellForRow(0)->frame().size.width, 200);
}

TEST(ScrollView, TheWheelMovesAListThreeRowsANotchAsADragWouldAndStopsAtTheEnds) {
    uitest::Harness h;
    auto rows = std::make_shared<Rows>();
    auto table = makeRowsTable(h, rows);
    auto plain = make<ScrollView>(makeRect(500, 0, 400, 300));
    plain->setContentSize({400, 2000});
    h.window->addSubview(plain);
    int scrolled = 0;
    table->onScroll = [&](ScrollView&) { ++scrolled; };

    // Notches down (positive) and up, a touchpad's fractions among them; rows of 70 points, the
    // end at 20 × 70 − 300.
    struct Step {
        double notches;
        double offset;
    } steps[] = {{1, 210}, {0.5, 315}, {0.1, 336}, {100, 1100}, {1, 1100}, {-1, 890}, {-100, 0}, {-1, 0}};
    // A notch is three 70-point rows, 210 points; fractions move in proportion: 0.5 → 315 and 0.1
    // → 336. 100 notches stop at 1400 − 300 = 1100, and one more stays there. −1 gives 890, −100
    // stops at 0, and −1 more stays at 0.
    for (const auto& step : steps) {
        // (200, 150) lies over the table (x 0–400), not over the plain view (x 500–900).
        h.window->scrollWheel({200, 150}, 0, step.notches);
        EXPECT_DOUBLE_EQ(table->contentOffset().y, step.offset) << "after " << step.notches << " notches";
    }
    EXPECT_GT(scrolled, 0) << "the table hears of it as of a drag";
    EXPECT_EQ(plain->contentOffset().y, 0) << "only the view under the pointer scrolls";
    h.window->layoutTree();
    h.window->scrollWheel({700, 150}, 0, 1);
    // A plain scroll view moves 3 × kWheelLine per notch instead of three table rows.
    EXPECT_EQ(plain->contentOffset().y, 3 * ScrollView::kWheelLine) << "three lines of a list a notch";
    EXPECT_EQ(table->contentOffset().y, 0);
    // false means the horizontal step was not taken and is left for the view beneath.
    EXPECT_FALSE(table->scrollWheel(1, 0)) << "a list that cannot move sideways leaves it to what is under it";
}

TEST(ScrollView, TheWheelTurnsPagesOneANotchAndATouchpadsStepsAddUp) {
    uitest::Harness h;
    auto pages = make<ScrollView>(makeRect(0, 0, 400, 300));
    pages->setContentSize({1200, 300});
    pages->setPagingEnabled(true);
    pages->setBounces(false);
    h.window->addSubview(pages);
    // Only sideways: the vertical wheel turns the pages.
    struct Step {
        double notchesX, notchesY;
        double page;
    } steps[] = {{0, 1, 1},  {0, 0.4, 1}, {0, 0.4, 1}, {0, 0.4, 2}, {0, -0.4, 2},
                 {0, -1, 1}, {-1, 0, 0},  {0, -1, 0},  {0, 5, 2}};
    // Vertical notches also turn these horizontal pages. Fractions add up: three steps of 0.4 turn
    // one page, taking page 1 to 2. Sideways −1 turns back too, and five notches stop at the last
    // page, page 2. y stays 0.
    for (const auto& step : steps) {
        h.window->scrollWheel({200, 150}, step.notchesX, step.notchesY);
        h.advance(0.5);
        EXPECT_EQ(pages->contentOffset().x, step.page * 400) << step.notchesX << ", " << step.notchesY;
        EXPECT_EQ(pages->contentOffset().y, 0);
    }
}

// Only a step that would carry a paging view past the end it rests at answers as a drag there
// (what starts the game from the guide's last page). A touchpad's small steps turn no page until
// they add up to one, and a step back from an end moves nothing at first: neither is a drag.
TEST(ScrollView, OnlyAWheelStepPastTheEndAPagingViewRestsAtActsAsADragThere) {
    uitest::Harness h;
    auto pages = make<ScrollView>(makeRect(0, 0, 400, 300));
    pages->setContentSize({1200, 300});
    pages->setPagingEnabled(true);
    pages->setBounces(false);
    h.window->addSubview(pages);
    int begins = 0, ends = 0;
    // Begin and end are counted apart; each step that counts as a drag must raise both together.
    pages->onBeginDragging = [&](ScrollView&) { ++begins; };
    pages->onEndDragging = [&](ScrollView&, bool) { ++ends; };
    struct Step {
        const char* what;
        double notchesX, notchesY;
        double page;
        int drags;  // so far
    } steps[] = {
        {"a small step against the first page", 0, -0.25, 0, 0},
        {"another, still under a notch", 0, -0.25, 0, 0},
        {"a small step away from the first page", 0, 0.25, 0, 0},
        {"a notch against the first page", 0, -1, 0, 1},
        {"a notch on", 0, 1, 1, 1},
        {"to the last page", 0, 1, 2, 1},
        {"half a notch against the last page", 0, 0.5, 2, 1},
        {"half a notch back", 0, -0.5, 2, 1},
        {"half a notch on again", 0, 0.5, 2, 1},
        {"the half that makes a page past the last", 0, 0.5, 2, 2},
        {"a slight scroll back from the last page", 0, -0.4, 2, 2},
        {"a notch back", 0, -1, 1, 2},
        {"sideways back to the first page", -1, 0, 0, 2},
        {"sideways, a small step against it", -0.5, 0, 0, 2},
        {"sideways, the step that makes a page past it", -0.5, 0, 0, 3},
    };
    // Drags counted so far rise only at three steps. The first is a full notch against page 0 (1).
    // The second is the second 0.5 on the last page, adding up to a page past it (2). The third is
    // the second sideways −0.5 at page 0 (3). Smaller sums and steps back from an end leave the
    // count alone.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        h.window->scrollWheel({200, 150}, step.notchesX, step.notchesY);
        h.advance(0.5);
        EXPECT_EQ(pages->contentOffset().x, step.page * 400);
        EXPECT_EQ(begins, step.drags);
        EXPECT_EQ(ends, step.drags);
    }
}

TEST(ScrollView, PagesTurnBySlowDragsPastHalfAPageAndByQuickFlicksWhateverTheDistance) {
    uitest::Harness h;
    auto pages = make<ScrollView>(makeRect(0, 0, 1136, 640));
    pages->setContentSize({3 * 1136, 640});
    pages->setPagingEnabled(true);
    pages->setBounces(false);
    pages->setShowsHorizontalScrollIndicator(false);
    h.window->addSubview(pages);
    // Mouse drags come as a few coarse moves as often as many fine ones.
    struct Case {
        const char* what;
        double fromPage;
        double fromX, toX;
        int moves;
        double seconds;
        double page;
    } cases[] = {
        {"slow, 600 of 1136 in eight moves", 0, 900, 300, 8, 1.0, 1},
        {"slow, 600 of 1136 in sixty moves", 0, 900, 300, 60, 1.0, 1},
        {"slow, 600 back in eight moves", 1, 300, 900, 8, 1.0, 0},
        {"slow, 500 of 1136", 0, 900, 400, 50, 1.0, 0},
        {"slow, 560 of 1136 in eight moves", 0, 900, 340, 8, 1.2, 0},
        {"quick flick of 40", 0, 600, 560, 4, 0.04, 1},
        {"quick flick of 60 back", 2, 560, 620, 3, 0.05, 1},
    };
    // Half of 1136 is 568. 600 points over a second turns a page, in 8 moves or in 60. 500 or 560
    // points slowly stays put. Flicks of 40 points in 0.04 s and 60 points in 0.05 s turn a page.
    for (const auto& c : cases) {
        // Each case starts at rest on its starting page.
        pages->setContentOffset({c.fromPage * 1136, 0});
        h.drag({c.fromX, 320}, {c.toX, 320}, c.moves, c.seconds);
        h.advance(0.5);
        EXPECT_EQ(pages->contentOffset().x, c.page * 1136) << c.what;
    }
}
