// Laying out and drawing a typical screen with the software renderer: a table of 20 rows,
// each with a round avatar, a medal image and CJK text, under a title bar, at 1136 x 640.
#include <benchmark/benchmark.h>

#include "platform/graphics/SdlContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/ViewRenderer.h"
#include "tests/support/platform/PaintedImage.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Fills an RGBA image whose red channel ramps with x and blue with y, green fixed by the tint,
// fully opaque; for w = 48, pixel x = 24 gets red 24 * 255 / 48 = 127.
ImagePtr gradientImage(int w, int h, uint8_t tint) {
    return testimage::paintedPtr(w, h, [&](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x * 255 / w);
        p[1] = tint;
        p[2] = uint8_t(y * 255 / h);
        p[3] = 255;
    });
}

// The tag is how cellForRow finds this label again with viewWithTag, so it must match the number
// used there.
std::shared_ptr<Label> label(Rect frame, int64_t tag, double fontSize) {
    auto l = make<Label>(frame);
    l->setTag(tag);
    l->setFontSize(fontSize);
    return l;
}

// Reports 40 rows while the 600-point table at 30 points a row shows 20, so scrolling reuses
// cells. The avatars vector must be non-empty before the first cellForRow, because the row index
// is taken modulo its size.
class RankRows : public TableViewDataSource {
public:
    std::vector<ImagePtr> avatars;
    ImagePtr medal = gradientImage(48, 48, 200);
    int64_t numberOfRows(TableView&) override { return 40; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, int64_t row) override {
        // Relies on the "Rank" factory registered in Screen; the casts below assume tags 1 to 5
        // are the views that factory builds.
        auto cell = table.dequeueReusableCell("Rank");
        // Rows 0 to 2 get the medal; every other row sets nullptr so a reused cell drops a medal
        // left from an earlier row.
        std::dynamic_pointer_cast<ImageView>(cell->viewWithTag(1))->setImage(row < 3 ? medal : nullptr);
        std::dynamic_pointer_cast<Label>(cell->viewWithTag(2))->setText(std::to_string(row + 1));
        // Cycles through the avatars: with 8 of them, row 9 shows avatar 1.
        std::dynamic_pointer_cast<ImageView>(cell->viewWithTag(3))->setImage(avatars[size_t(row) % avatars.size()]);
        std::dynamic_pointer_cast<Label>(cell->viewWithTag(4))->setText("玩家昵称" + std::to_string(row) + " 蛇王");
        // Scores fall by 321 a row: row 39 shows 98765 - 12519 = 86246.
        std::dynamic_pointer_cast<Label>(cell->viewWithTag(5))->setText(std::to_string(98765 - row * 321));
        return cell;
    }
};

struct Screen {
    std::shared_ptr<Window> window = std::make_shared<Window>(Size{1136, 640}, 1.0);
    std::shared_ptr<TableView> table;
    std::shared_ptr<RankRows> rows = std::make_shared<RankRows>();

    Screen() {
        // Eight avatar tints, 0 to 210 in steps of 30, filled before reloadData asks for cells.
        for (int i = 0; i < 8; ++i) rows->avatars.push_back(gradientImage(104, 104, uint8_t(i * 30)));
        auto root = make<View>(makeRect(0, 0, 1136, 640));
        root->setBackgroundColor(Color::rgb(245, 238, 225));
        auto title = make<Label>(makeRect(0, 0, 1136, 40));
        title->setText("排行榜 · 长度");
        title->setFontSize(22);
        title->setAlignment(TextAlignment::Center);
        title->setBackgroundColor(Color::rgb(60, 140, 130));
        title->setTextColor(Color::white());
        root->addSubview(title);
        // Starts under the 40-point title and fills the remaining 600 points, so 20 rows of 30 are
        // visible.
        table = make<TableView>(makeRect(100, 40, 936, 600));
        table->setRowHeight(30);
        table->registerFactory("Rank", [] {
            auto cell = make<TableViewCell>();
            auto medal = make<ImageView>(makeRect(10, 3, 24, 24));
            medal->setTag(1);
            // Shares its spot with the medal at x = 10, so the place number and the medal overlap.
            auto place = label(makeRect(10, 0, 24, 30), 2, 14);
            auto avatar = make<ImageView>(makeRect(50, 2, 26, 26));
            avatar->setTag(3);
            // A radius of half the 26-point side, with clipping, makes the avatar round.
            avatar->setCornerRadius(13);
            avatar->setClipsToBounds(true);
            avatar->setBorderWidth(1);
            avatar->setBorderColor(Color::rgb(255, 87, 88));
            auto name = label(makeRect(90, 0, 500, 30), 4, 16);
            auto score = label(makeRect(700, 0, 200, 30), 5, 16);
            score->setAlignment(TextAlignment::Right);
            for (ViewPtr v : {ViewPtr(medal), ViewPtr(place), ViewPtr(avatar), ViewPtr(name), ViewPtr(score)})
                cell->addSubview(v);
            return cell;
        });
        table->setDataSource(rows);
        root->addSubview(table);
        window->addSubview(root);
        // Runs after the data source is set and the tree is attached to the window.
        table->reloadData();
    }
};

bool sdlReady(benchmark::State& state) {
    if (graphics::ensureSdlVideo()) return true;
    state.SkipWithError("no SDL video");
    return false;
}

void BM_DrawTableScreen(benchmark::State& state) {
    if (!sdlReady(state)) return;
    Screen screen;
    // Argument 1 or 2; at 2 the target is 2272 x 1280 pixels.
    double scale = double(state.range(0));  // 2: a high-density window
    graphics::OffscreenTarget target(int(1136 * scale), int(640 * scale));
    graphics::ViewRenderer renderer(target.renderer());
    renderer.render(*screen.window, scale);  // warm the text and texture caches, as a running app has
    for (auto _ : state) {
        // Marking both dirty makes every iteration pay for layout as well as drawing.
        screen.window->setNeedsLayout();
        screen.table->setNeedsLayout();
        renderer.render(*screen.window, scale);
    }
}
BENCHMARK(BM_DrawTableScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same screen while the list scrolls: cells are reused and refilled every frame.
void BM_DrawScrollingTable(benchmark::State& state) {
    if (!sdlReady(state)) return;
    Screen screen;
    graphics::OffscreenTarget target(1136, 640);
    graphics::ViewRenderer renderer(target.renderer());
    double offset = 0;
    for (auto _ : state) {
        // Steps 7 points a frame: from 595 it goes to 602, then back to 0, so a cycle is 87
        // frames.
        offset = offset >= 600 ? 0 : offset + 7;
        screen.table->setContentOffset({0, offset});
        // There is no warm-up render here, so the first iterations also fill the caches.
        renderer.render(*screen.window, 1.0);
    }
}
BENCHMARK(BM_DrawScrollingTable)->Unit(benchmark::kMillisecond);

// A mail list's title label (one line, 560 x 30 points at 2x) drawn from scratch, and its own
// size (one line, unwrapped) measured, with an ordinary title and with one of 1 MiB: the cost
// follows what the label shows.
std::shared_ptr<Label> mailTitle(size_t bytes) {
    std::string title = "系统邮件：新赛季奖励已发放 Season rewards";
    while (title.size() < bytes) title += " 很长的标题 a very long title";
    auto label = make<Label>(makeRect(0, 0, 560, 30));
    label->setFontSize(20);
    label->setText(title);
    return label;
}

void BM_DrawMailTitle(benchmark::State& state) {
    auto label = mailTitle(size_t(state.range(0)));
    for (auto _ : state) {
        // Clearing the shared cache makes each iteration rasterise the text from scratch rather
        // than reuse it.
        graphics::TextRasterizer::shared().clearCache();
        benchmark::DoNotOptimize(label->drawnText(2.0).image);
    }
}
// Argument 0 keeps the ordinary title; 1 << 20 asks for 1048576 bytes.
BENCHMARK(BM_DrawMailTitle)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_MeasureMailTitle(benchmark::State& state) {
    auto label = mailTitle(size_t(state.range(0)));
    for (auto _ : state) {
        graphics::TextRasterizer::shared().clearCache();
        // Measures the label's own size only, without drawing.
        benchmark::DoNotOptimize(label->intrinsicContentSize());
    }
}
BENCHMARK(BM_MeasureMailTitle)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which parses the benchmark flags and runs every registered case.
BENCHMARK_MAIN();
