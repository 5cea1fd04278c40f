#include "platform/ui/render/SubtreePictureCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/SdlContext.h"
#include "platform/graphics/SdlHandles.h"
#include "platform/ui/render/ViewRenderer.h"

namespace platform::graphics {

namespace {

template <typename T>
void appendKeyBytes(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Appends the subtree's key and widens `box` (target pixels) by what it covers; false when some
// view in it cannot be described or moves by itself.
bool describeSubtree(const ui::View& view, double scale, double originX, double originY, std::string& key,
                     float box[4]) {
    appendKeyBytes(key, &view);
    appendKeyBytes(key, char(view.isHidden()));
    if (view.isHidden()) return true;
    if (view.hasAnimations() || view.isAnimatingContent()) return false;
    if (std::fabs(view.presentationScale() - 1) > 1e-6) return false;
    const Rect f = view.presentationFrame();
    const Point bo = view.presentationBoundsOrigin();
    appendKeyBytes(key, f);
    appendKeyBytes(key, bo);
    appendKeyBytes(key, view.presentationAlpha());
    appendKeyBytes(key, view.backgroundColor());
    appendKeyBytes(key, view.cornerRadius());
    appendKeyBytes(key, char(view.clipsToBounds()));
    appendKeyBytes(key, view.borderWidth());
    appendKeyBytes(key, view.borderColor());
    appendKeyBytes(key, view.subviews().size());
    if (!view.describeContent(key)) return false;
    const double px = originX + f.origin.x * scale, py = originY + f.origin.y * scale;
    box[0] = std::min(box[0], float(px));
    box[1] = std::min(box[1], float(py));
    box[2] = std::max(box[2], float(px + f.size.width * scale));
    box[3] = std::max(box[3], float(py + f.size.height * scale));
    for (const auto& sub : view.subviews())
        if (!describeSubtree(*sub, scale, px - bo.x * scale, py - bo.y * scale, key, box)) return false;
    return true;
}

// Blending onto a clear target leaves colours multiplied by their coverage; the picture is
// blended once more when shown, so it keeps plain colours. Beneath a translucent black it is
// kept darker (it is shown as often as it is drawn anew when the black comes or goes).
void unpremultiplyAndShade(std::vector<uint8_t>& px, double shade) {
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        if (a == 0 || a == 255) continue;
        for (int k = 0; k < 3; ++k) px[i + k] = uint8_t(std::min(255u, (px[i + k] * 255u + a / 2) / a));
    }
    if (shade < 1) {
        const unsigned s = unsigned(std::lround(shade * 255));
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            for (int k = 0; k < 3; ++k) px[i + k] = uint8_t(px[i + k] * s / 255);
    }
}

}  // namespace

// A subtree's picture: drawn by a renderer of its own into memory, turned into plain colours
// and uploaded to a texture of the target's renderer.
struct SubtreePictureCache::Entry {
    std::weak_ptr<const ui::View> view;
    std::string key;
    int w = 0, h = 0;
    std::unique_ptr<OffscreenTarget> target;
    std::unique_ptr<ViewRenderer> renderer;  // goes before its target
    UniqueTexture texture;
    uint32_t format = 0;  // the texture's
    std::vector<uint8_t> pixels;
    uint64_t lastUse = 0;
};

SubtreePictureCache::SubtreePictureCache(SDL_Renderer* target) : m_target(target) {}
SubtreePictureCache::~SubtreePictureCache() = default;

void SubtreePictureCache::startFrame() {
    ++m_frame;
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second->view.expired() || m_frame - it->second->lastUse > kKeepFrames ? m_entries.erase(it)
                                                                                       : std::next(it);
}

void SubtreePictureCache::clear() {
    m_entries.clear();
}

size_t SubtreePictureCache::bytes() const {
    size_t bytes = 0;
    for (const auto& [view, c] : m_entries) bytes += c->pixels.capacity() + 2 * size_t(c->w) * c->h * 4;
    return bytes;
}

bool SubtreePictureCache::draw(ui::View& view, double scale, double shade, double originX, double originY) {
    // Positions are kept relative to whole pixels, so the picture lands on the same pixel grid
    // as drawing the views directly would.
    const double baseX = std::floor(originX), baseY = std::floor(originY);
    const double fracX = originX - baseX, fracY = originY - baseY;
    m_key.clear();
    appendKeyBytes(m_key, scale);
    appendKeyBytes(m_key, shade);
    appendKeyBytes(m_key, fracX);
    appendKeyBytes(m_key, fracY);
    float box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    if (!describeSubtree(view, scale, fracX, fracY, m_key, box)) return false;
    if (!(box[2] > box[0] && box[3] > box[1])) return true;  // nothing to show
    const int x0 = int(std::floor(box[0])), y0 = int(std::floor(box[1]));
    const int w = int(std::ceil(box[2])) - x0, h = int(std::ceil(box[3])) - y0;
    if (w > 8192 || h > 8192) return false;

    auto& entry = m_entries[&view];
    if (!entry || entry->view.lock().get() != &view) {
        entry = std::make_unique<Entry>();
        entry->view = std::static_pointer_cast<const ui::View>(view.sharedFromThis());
    }
    Entry& c = *entry;
    c.lastUse = m_frame;
    if (!c.texture || c.key != m_key || c.w != w || c.h != h) {
        if (!c.target || c.w != w || c.h != h) {
            c.renderer.reset();
            c.target = std::make_unique<OffscreenTarget>(w, h);
            if (!c.target->valid()) {
                c.target.reset();
                return false;
            }
            c.renderer = std::make_unique<ViewRenderer>(c.target->renderer(), ViewRenderer::Pictures::Off);
            c.texture.reset();
            // In the layout of the window's pixels, where SDL's software renderer has a fast
            // blend; any other texture is converted pixel by pixel at each copy.
            c.format = SDL_PIXELFORMAT_RGBA32;
            if (SDL_Window* window = SDL_RenderGetWindow(m_target); window && !SDL_GetRenderTarget(m_target)) {
                const Uint32 f = SDL_GetWindowPixelFormat(window);
                if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) c.format = SDL_PIXELFORMAT_ARGB8888;
                if (f == SDL_PIXELFORMAT_BGR888 || f == SDL_PIXELFORMAT_ABGR8888) c.format = SDL_PIXELFORMAT_ABGR8888;
            }
            c.texture.reset(SDL_CreateTexture(m_target, c.format, SDL_TEXTUREACCESS_STATIC, w, h));
            if (!c.texture) {
                c.format = SDL_PIXELFORMAT_RGBA32;
                c.texture.reset(SDL_CreateTexture(m_target, c.format, SDL_TEXTUREACCESS_STATIC, w, h));
            }
            if (!c.texture) return false;
            SDL_SetTextureBlendMode(c.texture.get(), SDL_BLENDMODE_BLEND);
        }
        SDL_Renderer* sub = c.target->renderer();
        SDL_SetRenderTarget(sub, nullptr);
        SDL_RenderSetClipRect(sub, nullptr);
        SDL_SetRenderDrawBlendMode(sub, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sub, 0, 0, 0, 0);
        SDL_RenderClear(sub);
        c.renderer->drawSubtree(view, scale, Point{fracX - x0, fracY - y0});
        SDL_RenderSetClipRect(sub, nullptr);
        auto& px = c.pixels;
        px.resize(size_t(w) * h * 4);
        if (SDL_RenderReadPixels(sub, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0) return false;
        unpremultiplyAndShade(px, shade);
        if (c.format != SDL_PIXELFORMAT_RGBA32)
            SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4, c.format, px.data(), w * 4);
        SDL_UpdateTexture(c.texture.get(), nullptr, px.data(), w * 4);
        c.key = m_key;
        c.w = w, c.h = h;
        ++m_redraws;
    }
    SDL_SetTextureColorMod(c.texture.get(), 255, 255, 255);
    SDL_SetTextureAlphaMod(c.texture.get(), 255);
    const SDL_Rect dst{int(baseX) + x0, int(baseY) + y0, w, h};
    SDL_RenderCopy(m_target, c.texture.get(), nullptr, &dst);
    return true;
}

}  // namespace platform::graphics
