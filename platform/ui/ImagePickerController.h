#pragma once
// The photo picker: a screen with the pictures of the user's pictures folder as a grid of
// thumbnails. A tap picks one; the answer holds the original image and, when editing is
// allowed, its centred square ("edited") crop. There is no camera on this desktop.
//
// The folder is the setting "photo_dir" when set, else the user's XDG pictures folder
// (XDG_PICTURES_DIR in user-dirs.dirs), else ~/Pictures. Thumbnails and the picked image are
// decoded on worker threads; files that cannot be read, are not images, or are too large are
// left out with a log line (the cells after them move up when that is found out).
//
// A folder may hold tens of thousands of pictures: only the rows in view and kMarginRows
// around them have cells and thumbnails; the others are made when scrolled to and dropped
// when scrolled away from, so memory follows the size of the window, not of the folder.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class Button;
class Label;
class ScrollView;

enum class ImagePickerSourceType { PhotoLibrary, Camera };

struct ImagePickerMediaInfo {
    graphics::ImagePtr originalImage;
    graphics::ImagePtr editedImage;  // set only when editing is allowed
    std::filesystem::path path;
};

class ImagePickerController : public ViewController {
public:
    using FinishHandler = std::function<void(ImagePickerController& picker, const ImagePickerMediaInfo& info)>;
    using CancelHandler = std::function<void(ImagePickerController& picker)>;

    ImagePickerController();
    ~ImagePickerController() override;

    // The photo library is always there; a camera never is.
    static bool isSourceTypeAvailable(ImagePickerSourceType type);

    ImagePickerSourceType sourceType() const { return m_sourceType; }
    void setSourceType(ImagePickerSourceType type) { m_sourceType = type; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }

    // The delegate: one of the two runs once, on the main thread. The picker does not close
    // itself; the delegate dismisses it.
    FinishHandler didFinishPickingMedia;
    CancelHandler didCancel;

    // Where the pictures are looked for.
    static std::filesystem::path picturesFolder();
    // The picture files of a folder (PNG and JPEG by their extension, regular files only, not
    // hidden), newest first; names break ties.
    static std::vector<std::filesystem::path> imageFiles(const std::filesystem::path& folder);
    // Reads and decodes a picture within the limits below; nullptr (and a log line) otherwise.
    static graphics::ImagePtr readPicture(const std::filesystem::path& path);
    // The centred square of the image, at its full resolution.
    static graphics::ImagePtr squareCrop(const graphics::ImagePtr& image);

    static constexpr uintmax_t kMaxFileBytes = 40u * 1024u * 1024u;
    static constexpr int64_t kMaxPixels = 24LL * 1000 * 1000;
    static constexpr double kThumbSide = 128;  // points; drawn at 2x
    static constexpr double kSpacing = 8;
    static constexpr double kBarHeight = 56;
    // Rows above and below the visible ones that get their cells and thumbnails ahead.
    static constexpr int kMarginRows = 2;

    void loadView() override;
    void viewDidLoad() override;
    // Escape cancels, as the cancel button does.
    bool pressBegan(Press press) override;

    // The files found, and the ones whose thumbnail is shown now (in the same order).
    const std::vector<std::filesystem::path>& files() const { return m_files; }
    std::vector<std::filesystem::path> shownFiles() const;
    // Thumbnail jobs for the cells near the screen not answered yet.
    size_t pendingThumbnails() const { return m_pending; }
    // The file's cell while it is in or near view (without its thumbnail until that arrived);
    // nullptr otherwise.
    std::shared_ptr<Button> cellForFile(const std::filesystem::path& path) const;
    std::shared_ptr<Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<Label> emptyLabel() const { return m_emptyLabel; }
    std::shared_ptr<ScrollView> gridView() const { return m_grid; }

    // What the buttons do: pick a file (read on a worker thread, then the delegate), or cancel.
    void pickFile(const std::filesystem::path& path);
    void cancel();

private:
    struct Entry {
        std::filesystem::path path;
        bool failed = false;  // unreadable: left out of the grid
        uint64_t job = 0;     // the thumbnail job on its way, 0 for none
    };
    // A cell near the screen; the job's flag tells the worker the cell was dropped meanwhile.
    struct LiveCell {
        std::shared_ptr<Button> button;
        std::shared_ptr<std::atomic<bool>> dropped;
    };
    std::shared_ptr<Button> makeCell(size_t index);
    void startThumbnail(size_t index, LiveCell& cell);
    void dropCell(size_t index);
    void thumbnailArrived(size_t index, uint64_t job, graphics::ImagePtr thumb);
    void layoutGrid();
    // Makes the cells of the rows near the view and drops the others.
    void updateVisibleCells();

    ImagePickerSourceType m_sourceType = ImagePickerSourceType::PhotoLibrary;
    bool m_allowsEditing = false;
    bool m_answered = false;
    bool m_picking = false;
    std::vector<std::filesystem::path> m_files;
    std::vector<Entry> m_entries;
    std::vector<size_t> m_slots;         // the entries in the grid, in order (all but the failed)
    std::map<size_t, LiveCell> m_cells;  // by entry index
    size_t m_pending = 0;
    uint64_t m_lastJob = 0;
    int m_columns = 1;
    double m_left = kSpacing;
    std::shared_ptr<ScrollView> m_grid;
    std::shared_ptr<Button> m_cancelButton;
    std::shared_ptr<Label> m_emptyLabel;
    std::shared_ptr<Label> m_titleLabel;
};

}  // namespace platform::ui
