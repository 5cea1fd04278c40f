#pragma once
// Draws a sprite tree with SDL. The scene's own coordinate space (its size, y upward) is
// mapped onto the output rectangle by aspect fill: scaled uniformly until it covers the
// output, centred, the overflow cut off. What lies over what is decided by the global z of
// each drawn node alone; nodes of equal z keep their tree order. Nodes wholly outside the
// output are skipped.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/PrescaledCopies.h"
#include "platform/graphics/SdlTextureCache.h"
#include "platform/sprite/Scene.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Color;

namespace platform::graphics {

class SpriteRenderer {
public:
    explicit SpriteRenderer(SDL_Renderer* renderer);
    ~SpriteRenderer();
    SpriteRenderer(const SpriteRenderer&) = delete;
    SpriteRenderer& operator=(const SpriteRenderer&) = delete;

    // An output rectangle in pixels; an empty one means the renderer's whole output.
    struct Viewport {
        int x, y, width, height;
    };
    // Fills the viewport with the scene's background colour and draws the tree over it, every
    // colour multiplied by `shade` (below 1: darker, as a translucent black over the scene would
    // leave it, without blending one). Pictures scaled for one output size are let go when the
    // scene is shown at another.
    void render(const sprite::Scene& scene, Viewport viewport = Viewport{0, 0, 0, 0}, double shade = 1);

    struct Stats {
        int drawn = 0;   // quads sent to SDL
        int culled = 0;  // drawable nodes skipped as outside the output
        int batches = 0;
        bool backgroundFilled = false;  // false when opaque pictures covered the whole output
    };
    const Stats& lastStats() const { return m_stats; }
    // How many scaled pictures are kept (scaled once, then copied as they are).
    size_t scaledCount() const;

    // Where a point of the last drawn scene lands in output pixels (y downward).
    Point pixelForScenePoint(Point scenePoint) const;

    // Draws the scene offscreen at the given pixel size and returns or saves the picture.
    static ImagePtr snapshot(const sprite::Scene& scene, int width, int height);
    static bool saveSnapshot(const sprite::Scene& scene, int width, int height, const std::filesystem::path& path);

private:
    struct Frame;
    bool isOpaque(const ImagePtr& image);
    // Whether the opaque upright pictures and rectangles of the frame being drawn cover `area`.
    bool opaqueItemsCover(const SDL_Rect& area) const;
    SDL_Renderer* m_renderer;
    SdlTextureCache m_textures;
    PrescaledCopies m_prescaled;
    std::unique_ptr<Frame> m_frame;  // buffers reused from frame to frame
    Stats m_stats;
    double m_lastScale = 1, m_lastOriginX = 0, m_lastOriginY = 0;
};

}  // namespace platform::graphics
