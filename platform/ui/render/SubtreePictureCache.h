#pragma once
// Kept pictures of subtrees that ask for it (View::setCachesDrawing: panels of text that change
// now and then over a scene that changes every frame). A subtree is described by a key (frames,
// alpha, colours, hidden views and each view's content, View::describeContent); while the key
// stays the same its picture is copied as it is, otherwise the subtree is drawn anew into it.
// A subtree that cannot be described, or that moves by itself, is drawn as usual.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/View.h"

struct SDL_Renderer;

namespace platform::graphics {

class SubtreePictureCache {
public:
    // A picture not shown for this many frames goes (so does one whose view is gone).
    static constexpr uint64_t kKeepFrames = 120;

    explicit SubtreePictureCache(SDL_Renderer* target);
    ~SubtreePictureCache();
    SubtreePictureCache(const SubtreePictureCache&) = delete;
    SubtreePictureCache& operator=(const SubtreePictureCache&) = delete;

    // Draws `view`'s subtree from its picture at `scale` pixels per point, every colour
    // multiplied by `shade`, the parent's content origin at (originX, originY) in target pixels,
    // within the target's current clip. False when it cannot be kept now: draw it as usual then.
    bool draw(ui::View& view, double scale, double shade, double originX, double originY);
    // Starts a frame: pictures of views gone or not shown lately go.
    void startFrame();
    void clear();
    size_t count() const { return m_entries.size(); }
    // Memory they hold: the pixels read back and the two copies SDL keeps.
    size_t bytes() const;
    // How many times a picture was drawn anew, since the start.
    uint64_t redraws() const { return m_redraws; }

private:
    struct Entry;
    SDL_Renderer* m_target;
    std::map<const ui::View*, std::unique_ptr<Entry>> m_entries;
    std::string m_key;  // scratch
    uint64_t m_frame = 0;
    uint64_t m_redraws = 0;
};

}  // namespace platform::graphics
