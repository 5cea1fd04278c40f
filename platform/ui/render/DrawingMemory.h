#pragma once
// What a view renderer lets go of when the drawing scale changes, and when (ResizeSettling).
// The kept subtree pictures, the layers, the rounded pictures and the scaled textures are drawn
// for one exact scale: they go at each change. The shared text cache's texts are rasterised for
// their pixel size, which nearby scales share: they go after a single change, or once a live
// resize has settled, and so does the heap's free memory, given back to the system (a large
// window's pictures are many MB). A sprite scene's renderer lets go of its own scaled pictures
// whenever its output size changes (SpriteRenderer).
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

private:
    Caches m_caches;
    ResizeSettling m_settling;
};

}  // namespace platform::graphics
