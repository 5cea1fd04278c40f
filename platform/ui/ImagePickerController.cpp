/*
 * A modal photo picker: it lists the PNG and JPEG files of a pictures folder, newest first, and
 * shows them as a grid of buttons in a scroll view, making cells only for the rows in or near
 * view. Each new cell starts a background thumbnail job, and thumbnailArrived accepts a result
 * only when it carries the entry's current job number, so results for cells dropped meanwhile are
 * ignored. An unreadable file loses its slot and the grid is laid out again. A click reads the
 * full picture on a worker and answers through didFinishPickingMedia, while Cancel or Escape
 * answer through didCancel; m_answered lets only the first answer through. Callbacks hold the
 * controller weakly, so they do nothing once it is gone.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <SDL.h>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageResample.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace fs = std::filesystem;

namespace platform::ui {

namespace {

const Color kBarColor = Color::rgb(34, 38, 46);
const Color kGridColor = Color::rgb(22, 24, 30);
const Color kCellColor = Color::rgb(52, 56, 66);

// The screen's root: lays the grid out again whenever its size changes.
class PickerRootView : public View {
public:
    using View::View;
    std::function<void()> onLayout;
    void layoutSubviews() override {
        View::layoutSubviews();
        // Runs after View's own layout, so the grid reads the root's settled bounds.
        if (onLayout) onLayout();
    }
};

// In points: thumbnails are drawn at twice the points, so roundCorners gets kCellRadius * 2
// pixels.
constexpr double kCellRadius = 4;

// Clears the corners outside a rounded outline of `radius` pixels, with a soft edge. The cells
// show their thumbnails with rounded corners this way: a cell that clipped its image to
// rounded corners would have the renderer make a rounded copy of every thumbnail.
void roundCorners(graphics::Image& image, double radius) {
    const int r = int(std::ceil(radius));
    for (int y = 0; y < std::min(r, image.height); ++y)
        for (int x = 0; x < std::min(r, image.width); ++x) {
            const double dx = radius - (x + 0.5), dy = radius - (y + 0.5);
            // Coverage is how far the pixel centre lies inside the corner circle, plus half a
            // pixel. With radius 8, pixel (0,0) has dx = dy = 7.5 and a distance of about 10.61,
            // so it gets 8 - 10.61 + 0.5 (clamped to 0) and is cleared. Pixel (7,7) lies 0.71
            // inside, gets 1 and is skipped.
            const double coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            if (coverage >= 1) continue;
            // The same offset is mirrored to all four corners. Alpha is scaled, not set, so pixels
            // that were already transparent stay so.
            for (auto [cx, cy] :
                 {std::pair{x, y}, std::pair{image.width - 1 - x, y}, std::pair{x, image.height - 1 - y},
                  std::pair{image.width - 1 - x, image.height - 1 - y}}) {
                // Four bytes per pixel in rows of `width` pixels, with alpha at offset 3.
                uint8_t& alpha = image.rgba[(size_t(cy) * image.width + cx) * 4 + 3];
                alpha = uint8_t(std::lround(alpha * coverage));
            }
        }
}

std::string lower(std::string s) {
    // Going through unsigned char keeps std::tolower defined for bytes above 127. Only single-byte
    // letters change.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// XDG_PICTURES_DIR from user-dirs.dirs: a line XDG_PICTURES_DIR="$HOME/Pictures" (the only
// form the file uses: an absolute path or one starting with $HOME/).
fs::path xdgPicturesDir(const fs::path& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset.
    fs::path config = configHome && *configHome ? fs::path(configHome) : home / ".config";
    // A hand-edited file of a few lines; a larger one is no such file and names no folder.
    std::string text;
    if (!readFile(config / "user-dirs.dirs", text, 64 * 1024)) return {};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        // A prefix test: a line that is indented, commented out or quoted otherwise never matches.
        if (line.rfind(key, 0) != 0) continue;
        size_t end = line.find('"', key.size());
        if (end == std::string::npos) return {};
        std::string value = line.substr(key.size(), end - key.size());
        // "$HOME/Pictures" gives home / "Pictures" (substr(6) drops "$HOME/").
        if (value.rfind("$HOME/", 0) == 0) return home / value.substr(6);
        if (value == "$HOME") return {};  // the home folder itself is no pictures folder
        if (!value.empty() && value[0] == '/') return fs::path(value);
        // A relative path or another variable gives nothing. The first XDG_PICTURES_DIR line
        // decides in every case, and later ones are not read.
        return {};
    }
    return {};
}

}  // namespace

ImagePickerController::ImagePickerController() {
    setModalTransitionStyle(ModalTransitionStyle::CoverVertical);
}

ImagePickerController::~ImagePickerController() {
    // Thumbnails still waiting for a worker are no longer wanted.
    for (auto& [index, cell] : m_cells) cell.dropped->store(true);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    // Only the photo library is offered as a source.
    return type == ImagePickerSourceType::PhotoLibrary;
}

fs::path ImagePickerController::picturesFolder() {
    // The photo_dir setting is taken as it is, without checking that it exists. The XDG folder is
    // taken only when it is a directory. Otherwise home/Pictures is returned even when missing,
    // and imageFiles then logs and finds nothing.
    std::string configured = Settings::string("photo_dir", "");
    if (!configured.empty()) return fs::path(configured);
    const char* homeEnv = std::getenv("HOME");
    // With HOME unset or empty the fallback becomes /Pictures.
    fs::path home = homeEnv && *homeEnv ? fs::path(homeEnv) : fs::path("/");
    fs::path xdg = xdgPicturesDir(home);
    std::error_code ec;
    if (!xdg.empty() && fs::is_directory(xdg, ec)) return xdg;
    return home / "Pictures";
}

std::vector<fs::path> ImagePickerController::imageFiles(const fs::path& folder) {
    struct Found {
        fs::path path;
        fs::file_time_type time;
    };
    std::vector<Found> found;
    std::error_code ec;
    // With skip_permission_denied, a folder that may not be read gives an empty listing and no
    // error, so nothing is logged.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        Log::info(format("photo picker: cannot list %s: %s", folder.c_str(), ec.message().c_str()));
        return {};
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An error while stepping ends the listing, and the files found so far are kept.
        if (ec) break;
        const fs::path& p = it->path();
        std::string name = p.filename().string();
        // Hidden files are skipped. The extension test ignores case, so "IMG.JPG" counts.
        if (name.empty() || name[0] == '.') continue;
        std::string ext = lower(p.extension().string());
        if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") continue;
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        // If the time cannot be read, the error overload returns file_time_type::min(), so that
        // file sorts last.
        found.push_back({p, it->last_write_time(fileEc)});
    }
    // Newest first; equal times are ordered by file name, so the grid's order does not depend on
    // the directory's.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.time != b.time) return a.time > b.time;
        return a.path.filename() < b.path.filename();
    });
    std::vector<fs::path> files;
    for (auto& f : found) files.push_back(std::move(f.path));
    return files;
}

graphics::ImagePtr ImagePickerController::readPicture(const fs::path& path) {
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        Log::info(format("photo picker: skipping %s: %s", path.c_str(), ec.message().c_str()));
        return nullptr;
    }
    // The size is checked before reading, so an oversized file is skipped without being read.
    if (size > kMaxFileBytes) {
        Log::info(format("photo picker: skipping %s: %ju bytes is too large", path.c_str(), size));
        return nullptr;
    }
    std::string bytes;
    if (!readFile(path, bytes, kMaxFileBytes)) {
        Log::info(format("photo picker: skipping %s: cannot be read", path.c_str()));
        return nullptr;
    }
    auto image = graphics::decodeImage(bytes, kMaxPixels);
    // The decoder keeps its error texts per thread; a worker gives them back here.
    if (!RunLoop::main().isMainThread()) SDL_TLSCleanup();
    // A null image or one with no pixels (including one over kMaxPixels) is skipped.
    if (!image || image->width <= 0 || image->height <= 0) {
        Log::info(format("photo picker: skipping %s: not a picture, or more than %lld pixels", path.c_str(),
                         static_cast<long long>(kMaxPixels)));
        return nullptr;
    }
    return image;
}

graphics::ImagePtr ImagePickerController::squareCrop(const graphics::ImagePtr& image) {
    if (!image || image->width <= 0 || image->height <= 0) return nullptr;
    // Takes the centred square whose side is the shorter edge. For a 1200x800 picture, side is 800
    // with x0 = 200 and y0 = 0; each of the 800 rows copies 800 * 4 bytes starting at column 200.
    // The scale is kept.
    int side = std::min(image->width, image->height);
    int x0 = (image->width - side) / 2, y0 = (image->height - side) / 2;
    auto out = std::make_shared<graphics::Image>();
    out->width = out->height = side;
    out->scale = image->scale;
    out->rgba.resize(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        auto from = image->rgba.begin() + ((static_cast<ptrdiff_t>(y0) + y) * image->width + x0) * 4;
        std::copy(from, from + static_cast<ptrdiff_t>(side) * 4,
                  out->rgba.begin() + static_cast<ptrdiff_t>(y) * side * 4);
    }
    return out;
}

void ImagePickerController::loadView() {
    // A starting frame only: layoutGrid works from whatever bounds the root has when it is laid
    // out.
    auto root = make<PickerRootView>(makeRect(0, 0, 1136, 640));
    root->setBackgroundColor(kGridColor);
    // The views' closures hold the controller weakly, so views owned by the controller do not keep
    // it alive.
    std::weak_ptr<ViewController> weak = sharedController();
    root->onLayout = [weak] {
        if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock())) self->layoutGrid();
    };

    m_grid = make<ScrollView>();
    m_grid->setBackgroundColor(kGridColor);
    m_grid->setShowsHorizontalScrollIndicator(false);
    m_grid->onScroll = [weak](ScrollView&) {
        if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock())) self->updateVisibleCells();
    };
    root->addSubview(m_grid);

    auto bar = make<View>();
    // The tag is how layoutGrid finds the bar again, since no member holds it.
    bar->setTag(1);
    bar->setBackgroundColor(kBarColor);
    root->addSubview(bar);

    m_titleLabel = make<Label>();
    m_titleLabel->setText("照片");
    m_titleLabel->setFontSize(20);
    m_titleLabel->setBold(true);
    m_titleLabel->setTextColor(Color::white());
    m_titleLabel->setAlignment(TextAlignment::Center);
    bar->addSubview(m_titleLabel);

    m_cancelButton = make<Button>();
    m_cancelButton->setTitle("取消");
    m_cancelButton->setTitleColor(Color::rgb(255, 196, 92));
    m_cancelButton->setFontSize(18);
    m_cancelButton->addAction(TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock())) self->cancel();
    });
    bar->addSubview(m_cancelButton);

    m_emptyLabel = make<Label>();
    m_emptyLabel->setTextColor(Color::rgb(190, 194, 204));
    m_emptyLabel->setFontSize(18);
    m_emptyLabel->setAlignment(TextAlignment::Center);
    // Unlimited lines let the folder path wrap below the message.
    m_emptyLabel->setNumberOfLines(0);
    // Stays hidden until viewDidLoad knows whether any picture was found.
    m_emptyLabel->setHidden(true);
    root->addSubview(m_emptyLabel);

    setView(root);
}

void ImagePickerController::viewDidLoad() {
    ViewController::viewDidLoad();
    fs::path folder = picturesFolder();
    m_files = imageFiles(folder);
    Log::info(format("photo picker: %zu pictures in %s", m_files.size(), folder.c_str()));
    m_emptyLabel->setText("没有找到图片\n" + folder.string());
    m_emptyLabel->setHidden(!m_files.empty());
    m_entries.clear();
    m_slots.clear();
    // m_entries has one entry per file. m_slots holds the entry indices in grid order, ascending,
    // and stays ascending when an index is removed; updateVisibleCells' lower_bound relies on
    // that.
    for (size_t i = 0; i < m_files.size(); ++i) {
        m_entries.push_back(Entry{m_files[i]});
        m_slots.push_back(i);
    }
    layoutGrid();
}

std::shared_ptr<Button> ImagePickerController::makeCell(size_t index) {
    auto cell = make<Button>();
    cell->setBackgroundColor(kCellColor);
    cell->setCornerRadius(kCellRadius);
    std::weak_ptr<ViewController> weak = sharedController();
    // The path is copied into the action, so a click picks this file even after slots move.
    fs::path path = m_entries[index].path;
    cell->addAction(TouchUpInside, [weak, path](Control*) {
        if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock())) self->pickFile(path);
    });
    m_grid->addSubview(cell);
    return cell;
}

void ImagePickerController::startThumbnail(size_t index, LiveCell& cell) {
    std::weak_ptr<ViewController> weak = sharedController();
    // Job numbers start at 1, so a job of 0 in an Entry means no thumbnail is awaited.
    const uint64_t job = ++m_lastJob;
    m_entries[index].job = job;
    // Whichever of dropCell or thumbnailArrived clears the job first is the one that decrements
    // m_pending, so each job is counted off once.
    ++m_pending;
    fs::path path = m_entries[index].path;
    auto dropped = cell.dropped;
    // Drawn at twice kThumbSide in pixels with a scale of 2, so a thumbnail fills kThumbSide
    // points.
    const double px = kThumbSide * 2;
    runInBackground<graphics::ImagePtr>(
        [path, px, dropped]() -> graphics::ImagePtr {
            // Scrolled past before a worker got to it: nothing to do.
            if (dropped->load()) return nullptr;
            auto image = readPicture(path);
            if (!image || dropped->load()) return nullptr;
            // Cover the square thumbnail and cut what overflows, centred.
            double factor = std::max(px / image->width, px / image->height);
            double w = image->width * factor, h = image->height * factor;
            auto drawn = graphics::drawImageInto(*image, int(px), int(px), (px - w) / 2, (px - h) / 2, w, h, 2.0, true);
            if (!drawn) return nullptr;
            // roundCorners works on this copy, not on what drawImageInto returned.
            auto thumb = std::make_shared<graphics::Image>(*drawn);
            roundCorners(*thumb, kCellRadius * 2);
            return thumb;
        },
        [weak, index, job](graphics::ImagePtr thumb) {
            if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock()))
                self->thumbnailArrived(index, job, std::move(thumb));
        });
}

void ImagePickerController::dropCell(size_t index) {
    auto it = m_cells.find(index);
    if (it == m_cells.end()) return;
    // The flag makes a waiting worker skip the read. Clearing the job makes a result that still
    // arrives fail thumbnailArrived's check.
    it->second.dropped->store(true);
    it->second.button->removeFromSuperview();
    m_cells.erase(it);
    if (m_entries[index].job != 0) {
        m_entries[index].job = 0;
        if (m_pending > 0) --m_pending;
    }
}

void ImagePickerController::thumbnailArrived(size_t index, uint64_t job, graphics::ImagePtr thumb) {
    // A cell that was dropped and made again gets a new job, so a result from the earlier job is
    // discarded here.
    if (index >= m_entries.size() || job == 0 || m_entries[index].job != job) return;  // dropped meanwhile
    Entry& entry = m_entries[index];
    entry.job = 0;
    if (m_pending > 0) --m_pending;
    if (thumb) {
        if (auto it = m_cells.find(index); it != m_cells.end()) it->second.button->setBackgroundImage(thumb);
        return;
    }
    // Unreadable: left out, and the cells after it move up.
    entry.failed = true;
    dropCell(index);
    // Removing the index moves every later slot one place earlier; layoutGrid then moves their
    // cells.
    m_slots.erase(std::remove(m_slots.begin(), m_slots.end(), index), m_slots.end());
    // The empty message comes back once no picture is left.
    if (m_slots.empty()) m_emptyLabel->setHidden(false);
    layoutGrid();
}

void ImagePickerController::layoutGrid() {
    if (!isViewLoaded()) return;
    Size size = view()->bounds().size;
    if (auto bar = view()->viewWithTag(1)) bar->setFrame(makeRect(0, 0, size.width, kBarHeight));
    // Leaves 120 points on each side, clear of the cancel button at 8 to 104.
    m_titleLabel->setFrame(makeRect(120, 0, std::max(0.0, size.width - 240), kBarHeight));
    m_cancelButton->setFrame(makeRect(8, 6, 96, kBarHeight - 12));
    m_emptyLabel->setFrame(makeRect(40, kBarHeight, std::max(0.0, size.width - 80), size.height - kBarHeight));
    m_grid->setFrame(makeRect(0, kBarHeight, size.width, std::max(0.0, size.height - kBarHeight)));

    const double step = kThumbSide + kSpacing;
    // If kThumbSide were 100 and kSpacing 8, the step would be 108, and a width of 1000 would give
    // floor(992 / 108) = 9 columns. There is at least one column, however narrow the view.
    m_columns = std::max(1, static_cast<int>((size.width - kSpacing) / step));
    // Centre the columns in the width.
    m_left = std::max(kSpacing, (size.width - (m_columns * step - kSpacing)) / 2);
    // Rounds up, so a partly filled last row still counts. The content height is the top spacing
    // plus one step per row.
    size_t rows = (m_slots.size() + m_columns - 1) / m_columns;
    m_grid->setContentSize({size.width, kSpacing + double(rows) * step});
    updateVisibleCells();
}

void ImagePickerController::updateVisibleCells() {
    if (!m_grid) return;
    const double step = kThumbSide + kSpacing;
    const double top = m_grid->contentOffset().y, height = m_grid->bounds().size.height;
    // Row r starts at kSpacing + r * step. The first and last rows near the view each widen by
    // kMarginRows, with the first clamped to 0. A last row of -1 means no slots.
    const long firstRow = std::max(0L, long(std::floor((top - kSpacing) / step)) - kMarginRows);
    const long lastRow = std::max(-1L, long(std::floor((top + height) / step)) + kMarginRows);
    // [first, last) is the slot range kept alive, clamped to the number of slots.
    const size_t first = std::min(m_slots.size(), size_t(firstRow) * m_columns);
    const size_t last = std::min(m_slots.size(), size_t(lastRow + 1) * m_columns);

    // Drop the cells that left the rows near the view.
    std::vector<size_t> leaving;
    for (auto& [index, cell] : m_cells) {
        // Finds the cell's current slot from its entry index; this needs m_slots to be ascending.
        auto slot = std::lower_bound(m_slots.begin(), m_slots.end(), index);
        size_t s = size_t(slot - m_slots.begin());
        if (s < first || s >= last) leaving.push_back(index);
    }
    for (size_t index : leaving) dropCell(index);

    // The rows in view first, then the margins below and above, so the screen fills first.
    const size_t shownFirst =
        std::clamp(size_t(std::max(0.0, std::floor((top - kSpacing) / step))) * m_columns, first, last);
    std::vector<size_t> order;
    for (size_t s = shownFirst; s < last; ++s) order.push_back(s);
    for (size_t s = first; s < shownFirst; ++s) order.push_back(s);
    for (size_t s : order) {
        const size_t index = m_slots[s];
        // Existing cells are only moved. A new cell gets its button, a fresh flag and a thumbnail
        // job, in the order built above, so rows in view are asked first.
        auto [it, added] = m_cells.try_emplace(index);
        LiveCell& cell = it->second;
        if (added) {
            cell.button = makeCell(index);
            cell.dropped = std::make_shared<std::atomic<bool>>(false);
            startThumbnail(index, cell);
        }
        const size_t row = s / m_columns, col = s % m_columns;
        // Frames are set on every pass, since slots shift after a removal and the column count
        // changes with the width.
        cell.button->setFrame(
            makeRect(m_left + double(col) * step, kSpacing + double(row) * step, kThumbSide, kThumbSide));
    }
}

std::vector<fs::path> ImagePickerController::shownFiles() const {
    std::vector<fs::path> shown;
    for (auto& [index, cell] : m_cells)
        if (cell.button->currentBackgroundImage()) shown.push_back(m_entries[index].path);
    return shown;
}

std::shared_ptr<Button> ImagePickerController::cellForFile(const fs::path& path) const {
    for (auto& [index, cell] : m_cells)
        if (m_entries[index].path == path) return cell.button;
    return nullptr;
}

void ImagePickerController::pickFile(const fs::path& path) {
    // One pick at a time, and none after an answer: a second click while the first picture
    // is read does nothing.
    if (m_answered || m_picking) return;
    m_picking = true;
    std::weak_ptr<ViewController> weak = sharedController();
    // Read now, so a change made while the picture is read does not affect this pick.
    bool editing = m_allowsEditing;
    runInBackground<ImagePickerMediaInfo>(
        [path, editing] {
            ImagePickerMediaInfo info;
            info.path = path;
            info.originalImage = readPicture(path);
            if (info.originalImage && editing) info.editedImage = squareCrop(info.originalImage);
            return info;
        },
        [weak](ImagePickerMediaInfo info) {
            auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
            // After a cancel, the pick's result is discarded and m_picking stays set.
            if (!self || self->m_answered) return;
            self->m_picking = false;
            if (!info.originalImage) return;  // the file went away or changed: the grid stays
            // Set before the callback, so a cancel from inside it does nothing.
            self->m_answered = true;
            if (self->didFinishPickingMedia) self->didFinishPickingMedia(*self, info);
        });
}

bool ImagePickerController::pressBegan(Press press) {
    // Other presses are left unhandled (false).
    if (press != Press::Escape) return false;
    cancel();
    return true;
}

void ImagePickerController::cancel() {
    // A second cancel, or a cancel after a pick has answered, does nothing.
    if (m_answered) return;
    m_answered = true;
    if (didCancel) didCancel(*this);
}

}  // namespace platform::ui
