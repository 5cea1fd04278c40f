#pragma once
// What a view renderer lets go of when the drawing scale changes, and when (ResizeSettling):
// the kept subtree pictures, the layers, the rounded pictures and the scaled textures are all
// drawn for one scale, and so are the shared text cache's texts; once the size has settled the
// heap's free memory is given back to the system (a large window's pictures are many MB).
#include <cstdint>

#include "platform/graphics/ResizeSettling.h"

namespace platform::graphics {

class LayerPool;
class RoundedImageCache;
class SdlTextureCache;
class SubtreePictureCache;

class DrawingMemory {
public:
    struct Caches {
        SubtreePictureCache& pictures;
        LayerPool& layers;
        RoundedImageCache& rounded;
        SdlTextureCache& textures;
    };
    explicit DrawingMemory(Caches caches) : m_caches(caches) {}

    // Called before each frame is drawn, at `scale` pixels per point.
    void startFrame(double scale);
    // How many times what was kept for a scale was let go, since the start.
    uint64_t letGoCount() const { return m_letGo; }

private:
    void letGo();
    Caches m_caches;
    ResizeSettling m_settling;
    uint64_t m_letGo = 0;
};

}  // namespace platform::graphics
