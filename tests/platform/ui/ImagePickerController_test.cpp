// The photo picker: which files it offers, thumbnails made off the main thread, what a pick
// and a cancel answer.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

#include "platform/foundation/Settings.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/platform/UiTestHarness.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::ui;
using platform::graphics::Image;

namespace {

// Fills every byte with 200, then sets the red byte of each row's first pixel to 0. A crop that
// drops the left column therefore starts with 200, while the whole image starts with 0.
void writePicture(const fs::path& path, int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(size_t(w) * h * 4, 200);
    // The left column dark, to tell a crop from the whole.
    for (int y = 0; y < h; ++y) image.rgba[size_t(y) * w * 4] = 0;
    // On failure this ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(graphics::savePng(image, path));
}

// Binary mode writes the bytes exactly as given.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets an environment variable for one test.
class ScopedEnv {
public:
    // Copies any previous value before setenv, since a pointer from getenv may not stay valid
    // after the variable changes. It then reloads so Settings sees the new value; the destructor
    // restores or unsets the variable and reloads again.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
        Settings::reload();
    }
    ~ScopedEnv() {
        m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name);
        Settings::reload();
    }

private:
    // Keeps the caller's pointer, so the name must outlive the object; every call here passes a
    // literal.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Each fixture points COILTREK_PHOTO_DIR at the photos folder in the test's temporary directory
// and records what the picker reports through its two callbacks.
struct Fixture {
    uitest::Harness h;
    fs::path folder = testenv::tempDir() / "photos";
    // Built in the constructor body, after the folder has been created.
    std::unique_ptr<ScopedEnv> photoDir;
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<ImagePickerController> picker = std::make_shared<ImagePickerController>();
    std::vector<ImagePickerMediaInfo> picked;
    int cancels = 0;

    Fixture() {
        fs::create_directories(folder);
        photoDir = std::make_unique<ScopedEnv>("COILTREK_PHOTO_DIR", folder.string());
        picker->didFinishPickingMedia = [this](ImagePickerController&, const ImagePickerMediaInfo& info) {
            picked.push_back(info);
        };
        picker->didCancel = [this](ImagePickerController&) { ++cancels; };
    }
    // Presents without animation, waits up to 10 s for every thumbnail to finish off the main
    // thread, then drains the queue so the results reach the cells.
    void open() {
        h.window->setRootViewController(root);
        root->presentViewController(picker, false);
        RunLoop::main().runUntil([&] { return picker->pendingThumbnails() == 0; }, 10);
        h.drain();
    }
    // Returns false if no pick arrives within 10 seconds.
    bool waitForPick() {
        return RunLoop::main().runUntil([&] { return !picked.empty(); }, 10);
    }
};

}  // namespace

// Of five entries, only the two visible files with picture names are listed; the hidden file, the
// text file and the directory named like a picture are left out. Names match regardless of case
// (NEW.JPG), and the list is ordered newest first by modification time.
TEST(ImagePickerController, OffersThePicturesOfTheFolderNewestFirst) {
    Fixture f;
    writePicture(f.folder / "old.png", 40, 30);
    writePicture(f.folder / "NEW.JPG", 40, 30);  // a PNG under a JPEG name still decodes
    writePicture(f.folder / ".hidden.png", 40, 30);
    writeFile(f.folder / "notes.txt", "not a picture");
    fs::create_directory(f.folder / "folder.png");
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(f.folder / "old.png", now - std::chrono::hours(48));
    fs::last_write_time(f.folder / "NEW.JPG", now);
    auto files = ImagePickerController::imageFiles(f.folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "NEW.JPG");
    EXPECT_EQ(files[1].filename(), "old.png");
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(ImagePickerController::imageFiles(f.folder / "missing").empty());
}

TEST(ImagePickerController, FindsThePicturesFolder) {
    fs::path home = testenv::tempDir() / "home";
    fs::create_directories(home / "Bilder");
    fs::create_directories(home / ".config");
    ScopedEnv homeEnv("HOME", home.string());
    ScopedEnv configEnv("XDG_CONFIG_HOME", (home / ".config").string());
    // An empty value counts as not set.
    ScopedEnv noSetting("COILTREK_PHOTO_DIR", "");
    EXPECT_EQ(ImagePickerController::picturesFolder(), home / "Pictures");
    writeFile(home / ".config" / "user-dirs.dirs", "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(ImagePickerController::picturesFolder(), home / "Bilder");
    ScopedEnv setting("COILTREK_PHOTO_DIR", "/srv/photos");
    EXPECT_EQ(ImagePickerController::picturesFolder(), fs::path("/srv/photos"));
}

// All three files are listed, but only the one that decodes is shown: the file with a PNG
// signature followed by other bytes fails, and the one over kMaxFileBytes is skipped.
TEST(ImagePickerController, SkipsUnreadableAndHugeFiles) {
    Fixture f;
    writePicture(f.folder / "good.png", 64, 48);
    writeFile(f.folder / "broken.png", "\x89PNG but not really");
    // Larger than the picker reads, without writing its bytes.
    { std::ofstream(f.folder / "huge.jpg").close(); }
    fs::resize_file(f.folder / "huge.jpg", ImagePickerController::kMaxFileBytes + 1);
    f.open();
    EXPECT_EQ(f.picker->files().size(), 3u);
    ASSERT_EQ(f.picker->shownFiles().size(), 1u);
    EXPECT_EQ(f.picker->shownFiles()[0].filename(), "good.png");
    auto thumb = f.picker->cellForFile(f.folder / "good.png")->currentBackgroundImage();
    ASSERT_TRUE(thumb);
    // The thumbnail is 256 square whatever the source size, here 64×48.
    EXPECT_EQ(thumb->width, 256);
    EXPECT_EQ(thumb->height, 256);
    EXPECT_TRUE(f.picker->emptyLabel()->isHidden());
}

TEST(ImagePickerController, AnEmptyFolderSaysSo) {
    Fixture f;
    f.open();
    EXPECT_FALSE(f.picker->emptyLabel()->isHidden());
    // The empty label names the folder that was searched.
    EXPECT_NE(f.picker->emptyLabel()->text().find(f.folder.string()), std::string::npos);
}

TEST(ImagePickerController, APickAnswersOnceWithTheOriginalAndItsSquare) {
    // Runs once with editing and once without. Either way a pick answers once and carries the
    // original; with editing it also carries the centred square crop.
    for (bool editing : {true, false}) {
        Fixture f;
        writePicture(f.folder / "wide.png", 120, 80);
        f.picker->setAllowsEditing(editing);
        f.open();
        auto cell = f.picker->cellForFile(f.folder / "wide.png");
        ASSERT_TRUE(cell);
        f.h.window->layoutTree();
        Rect r = cell->convertRectToView(cell->bounds(), nullptr);
        f.h.tap({r.midX(), r.midY()});
        f.h.tap({r.midX(), r.midY()});  // a second click while the first is read
        ASSERT_TRUE(f.waitForPick());
        // The condition never holds, so this simply runs the loop for 0.05 s to give a second
        // answer time to arrive.
        RunLoop::main().runUntil([] { return false; }, 0.05);
        ASSERT_EQ(f.picked.size(), 1u);
        auto& info = f.picked[0];
        ASSERT_TRUE(info.originalImage);
        EXPECT_EQ(info.originalImage->width, 120);
        EXPECT_EQ(info.path, f.folder / "wide.png");
        if (editing) {
            ASSERT_TRUE(info.editedImage);
            // A 120×80 picture gives an 80×80 square from x 20 to 100, so the dark column at x 0
            // is left out.
            EXPECT_EQ(info.editedImage->width, 80);
            EXPECT_EQ(info.editedImage->height, 80);
            EXPECT_EQ(info.editedImage->rgba[0], 200) << "the centred square leaves the dark left column out";
        } else {
            EXPECT_FALSE(info.editedImage);
        }
        // A cancel after a pick must not be reported.
        f.picker->cancel();
        EXPECT_EQ(f.cancels, 0) << "no cancel after a pick";
    }
}

TEST(ImagePickerController, CancelAnswersOnceAndTheCameraIsMissing) {
    Fixture f;
    writePicture(f.folder / "a.png", 10, 10);
    f.open();
    f.h.window->layoutTree();
    Rect r = f.picker->cancelButton()->convertRectToView(f.picker->cancelButton()->bounds(), nullptr);
    // The tap on Cancel reports once. The later cancel() and pickFile are ignored, and the wait
    // below gives any stray answer 0.1 s to show up.
    f.h.tap({r.midX(), r.midY()});
    f.picker->cancel();
    f.picker->pickFile(f.folder / "a.png");
    RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(f.cancels, 1);
    EXPECT_TRUE(f.picked.empty());
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
}

TEST(ImagePickerController, TheGridFollowsTheWindowsWidth) {
    Fixture f;
    for (int i = 0; i < 12; ++i) writePicture(f.folder / ("p" + std::to_string(i) + ".png"), 20, 20);
    f.open();
    // Counts the distinct x origins of the shown cells after layout, which is the number of
    // columns.
    auto columns = [&] {
        f.h.window->layoutTree();
        std::set<double> xs;
        for (auto& p : f.picker->shownFiles()) xs.insert(f.picker->cellForFile(p)->frame().origin.x);
        return xs.size();
    };
    EXPECT_EQ(columns(), 8u);  // (1136 - 8) / 136
    f.h.window->resize({600, 800});
    // At 600 wide, (600 − 8) / 136 = 4.35, so 4 columns.
    EXPECT_EQ(columns(), 4u);
    // Twelve files in 4 columns make 3 rows, 3 × 136 = 408 tall.
    EXPECT_GT(f.picker->gridView()->contentSize().height, 400);
}

// A folder far larger than a screen: only the cells on screen and a little around them hold a
// thumbnail, whatever the folder holds, and every cell scrolled to gets its thumbnail.
TEST(ImagePickerController, ABigFolderKeepsFewThumbnailsAndFillsTheCellsScrolledTo) {
    Fixture f;
    const int kFiles = 2000;
    writePicture(f.folder / "p0.png", 4, 3);
    // Copies one small picture so that 2000 identical files are made quickly.
    for (int i = 1; i < kFiles; ++i) fs::copy_file(f.folder / "p0.png", f.folder / ("p" + std::to_string(i) + ".png"));
    f.h.window->setRootViewController(f.root);
    f.root->presentViewController(f.picker, false);
    // Caps both the queued thumbnail work and the thumbnails alive at any one time.
    const size_t kBound = 200;  // a tenth of the folder, a few screens of cells
    EXPECT_LE(f.picker->pendingThumbnails(), kBound) << "thumbnails are made for the cells near the screen only";

    // Every thumbnail ever shown, to count the ones still alive anywhere.
    std::set<std::weak_ptr<const Image>, std::owner_less<>> seen;
    auto live = [&] { return std::count_if(seen.begin(), seen.end(), [](auto& w) { return !w.expired(); }); };
    auto grid = f.picker->gridView();
    const auto& files = f.picker->files();
    ASSERT_EQ(files.size(), size_t(kFiles));
    const double step = ImagePickerController::kThumbSide + ImagePickerController::kSpacing;
    const int columns = 8;  // (1136 - 8) / 136
    // Scrolls to `y`, waits for the thumbnails and checks the cells in view.
    auto scrollTo = [&](double y) {
        // Reads the offset back after layout, because the grid may clamp it. Then every cell in
        // the visible rows must have a thumbnail and sit at kSpacing + row × step.
        grid->setContentOffset({0, y});
        f.h.window->layoutTree();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return f.picker->pendingThumbnails() == 0; }, 20));
        f.h.drain();
        f.h.window->layoutTree();
        y = grid->contentOffset().y;
        // With a step of 136, an offset of 1360 gives 1360 / 136 = 10 as the first row.
        const int firstRow = int(y / step), lastRow = int((y + grid->bounds().size.height) / step);
        for (int row = firstRow; row <= lastRow; ++row)
            for (int col = 0; col < columns; ++col) {
                // Files fill the grid row by row, so row 10, column 3 is file 83.
                size_t i = size_t(row) * columns + col;
                if (i >= files.size()) continue;
                auto cell = f.picker->cellForFile(files[i]);
                ASSERT_TRUE(cell && cell->currentBackgroundImage()) << "no thumbnail for the file at " << i;
                EXPECT_DOUBLE_EQ(cell->frame().origin.y, ImagePickerController::kSpacing + row * step);
            }
        for (auto& p : f.picker->shownFiles()) seen.insert(f.picker->cellForFile(p)->currentBackgroundImage());
        EXPECT_LE(size_t(live()), kBound) << "at " << y;
    };
    scrollTo(0);
    const double end = grid->maxContentOffset().y;
    // 2000 files in 8 columns make 250 rows, so the last offset must lie past 245 rows.
    EXPECT_GT(end, (kFiles / columns - 5) * step);
    for (double y : {end * 0.37, end}) scrollTo(y);
    // A quick sweep over the whole folder without waiting leaves little work behind.
    for (double y = 0; y < end; y += step) grid->setContentOffset({0, y});
    EXPECT_LE(f.picker->pendingThumbnails(), kBound);
    // Landing after the sweep must still fill every cell in view.
    scrollTo(end * 0.63);
}
