// The photo picker over a folder of 10,000 small pictures, drawn at 2x with the software
// renderer: how long until the first screen of thumbnails shows, and how much resident memory
// it adds while the player scrolls through the whole folder a screen at a time. One iteration;
// the figures are the counters (first_page_ms, rss_peak_mb and rss_end_mb above the memory
// before the picker opened, pictures_decoded per second of scrolling).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/SdlContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/ViewRenderer.h"
#include "tests/support/platform/PaintedImage.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::ui;

namespace {

constexpr int kPictures = 10000;

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 10,000 pictures of 160 x 120, made once per run (one encoded, the rest copied).
fs::path pictureFolder() {
    static const fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / ("coiltrek-picker-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        graphics::Image image = testimage::painted(160, 120, [](int x, int y, uint8_t* p) {
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 90;
            p[3] = 255;
        });
        graphics::savePng(image, dir / "picture0.png");
        for (int i = 1; i < kPictures; ++i)
            fs::copy_file(dir / "picture0.png", dir / ("picture" + std::to_string(i) + ".png"));
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() / ("coiltrek-picker-bench-" + std::to_string(::getpid())));
        });
        return dir;
    }();
    return folder;
}

// Whether every cell in view has its thumbnail.
bool screenFilled(ImagePickerController& picker) {
    auto grid = picker.gridView();
    Rect shown = grid->bounds();
    const auto& files = picker.files();
    const double step = ImagePickerController::kThumbSide + ImagePickerController::kSpacing;
    const int columns = std::max(1, int((grid->frame().size.width - ImagePickerController::kSpacing) / step));
    const size_t first = size_t(std::max(0.0, shown.minY() / step)) * columns;
    const size_t last = std::min(files.size(), size_t(shown.maxY() / step + 1) * columns);
    for (size_t i = first; i < last; ++i) {
        auto cell = picker.cellForFile(files[i]);
        if (!cell || !cell->currentBackgroundImage()) return false;
    }
    return true;
}

void BM_PhotoPickerBigFolder(benchmark::State& state) {
    if (!graphics::ensureSdlVideo()) {
        state.SkipWithError("no SDL video");
        return;
    }
    const fs::path folder = pictureFolder();
    ::setenv("COILTREK_PHOTO_DIR", folder.c_str(), 1);
    Settings::reload();
    const double scale = 2.0;
    for (auto _ : state) {
        auto window = std::make_shared<Window>(Size{1136, 640}, 1.0);
        window->makeKeyAndVisible();
        auto root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        graphics::OffscreenTarget target(int(1136 * scale), int(640 * scale));
        graphics::ViewRenderer renderer(target.renderer());
        renderer.render(*window, scale);
        const double base = residentMb();
        double peak = base;

        auto start = std::chrono::steady_clock::now();
        auto picker = std::make_shared<ImagePickerController>();
        root->presentViewController(picker, false);
        renderer.render(*window, scale);
        RunLoop::main().runUntil([&] { return screenFilled(*picker); }, 60);
        renderer.render(*window, scale);
        state.counters["first_page_ms"] = secondsSince(start) * 1000;
        state.counters["pictures"] = double(picker->files().size());

        // A screen at a time to the end, each drawn once its thumbnails are there.
        auto grid = picker->gridView();
        start = std::chrono::steady_clock::now();
        int screens = 0;
        for (double y = 0;; y += grid->bounds().size.height) {
            grid->setContentOffset({0, std::min(y, grid->maxContentOffset().y)});
            RunLoop::main().runUntil([&] { return screenFilled(*picker); }, 60);
            renderer.render(*window, scale);
            peak = std::max(peak, residentMb());
            ++screens;
            if (y >= grid->maxContentOffset().y) break;
        }
        state.counters["scroll_screens_per_s"] = screens / secondsSince(start);
        state.counters["rss_base_mb"] = base;
        state.counters["rss_peak_mb"] = peak - base;
        state.counters["rss_end_mb"] = residentMb() - base;
        root->dismissViewController(false);
        RunLoop::main().runUntil([&] { return picker->pendingThumbnails() == 0; }, 60);
    }
}
BENCHMARK(BM_PhotoPickerBigFolder)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
