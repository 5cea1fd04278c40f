/*
 * Caches rounded, clipped and resampled copies of images, keyed by the image's address and the
 * drawing's geometry. A weak pointer tells the live image from a newer one at a reused address. On
 * a miss, get samples a new copy. Once the map outgrows kKeepCount, it first drops entries whose
 * image has gone or that sat unused past kKeepFrames. It then evicts the least lately used entries
 * until the new result fits m_maxBytes. m_bytes is the sum of the cached results' pixel bytes,
 * kept up to date by erase and clear.
 */
#include "platform/graphics/RoundedImageCache.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace platform::graphics {

namespace {

// Coverage of a pixel centre by a rounded rectangle, softened over one pixel.
float roundedPixelCoverage(float px, float py, float w, float h, float r) {
    float dx = 0, dy = 0;
    if (px < r)
        dx = r - px;
    else if (px > w - r)
        dx = px - (w - r);
    if (py < r)
        dy = r - py;
    else if (py > h - r)
        dy = py - (h - r);
    // Only a pixel in a corner square, past both straight edges, is cut, fading from 1 to 0 over
    // one pixel across the arc. With r = 8, a centre 8 from the corner's centre is half covered,
    // and the pixel at (0.5, 0.5) is not covered at all (d ≈ 10.6).
    if (dx <= 0 || dy <= 0) return 1.0f;
    float d = std::sqrt(dx * dx + dy * dy);
    return std::clamp(r - d + 0.5f, 0.0f, 1.0f);
}

// The nearest whole number to v in [0, 255], halves rounded up: std::lround's result, without
// its call for each channel of each pixel.
uint8_t roundedChannel(float v) {
    const int whole = int(v);
    // v is already clamped to [0, 255]: 127.5 gives 128 and 127.49 gives 127.
    return uint8_t(whole + (v - float(whole) >= 0.5f ? 1 : 0));
}

// Samples `src` stretched to dstW × dstH, over the clip rectangle, with bilinear filtering.
ImagePtr sampleRounded(const Image& src, int dstW, int dstH, int clipX, int clipY, int clipW, int clipH,
                       double radiusPx) {
    auto out = std::make_shared<Image>();
    out->width = clipW;
    out->height = clipH;
    out->rgba.assign(size_t(clipW) * clipH * 4, 0);
    const float r = float(radiusPx);
    // Where each column samples the source, the same on every row.
    struct Column {
        int x0, x1;
        float fx;
        bool inside;
    };
    std::vector<Column> columns(static_cast<size_t>(clipW));
    for (int x = 0; x < clipW; ++x) {
        // Centre-aligned mapping: a 100-pixel source stretched to 200 puts destination column 0 at
        // sx = -0.25, which clamps to source column 0 with fx 0.
        const float sx = ((clipX + x + 0.5f) / dstW) * src.width - 0.5f;
        const int x0 = std::clamp(int(std::floor(sx)), 0, src.width - 1);
        columns[size_t(x)] = Column{x0, std::min(x0 + 1, src.width - 1), std::clamp(sx - x0, 0.0f, 1.0f),
                                    !(sx < -0.5f || sx > src.width - 0.5f)};
    }
    for (int y = 0; y < clipH; ++y) {
        const float sy = ((clipY + y + 0.5f) / dstH) * src.height - 0.5f;
        if (sy < -0.5f || sy > src.height - 0.5f) continue;
        const int y0 = std::clamp(int(std::floor(sy)), 0, src.height - 1);
        const int y1 = std::min(y0 + 1, src.height - 1);
        const float fy = std::clamp(sy - y0, 0.0f, 1.0f);
        const uint8_t* row0 = &src.rgba[size_t(y0) * src.width * 4];
        const uint8_t* row1 = &src.rgba[size_t(y1) * src.width * 4];
        for (int x = 0; x < clipW; ++x) {
            const Column& c = columns[size_t(x)];
            // Pixels where the clip reaches past the stretched picture keep their zero
            // (transparent) bytes.
            if (!c.inside) continue;
            // The rounded corners are those of the clip rectangle, not of the whole dstW × dstH
            // picture.
            const float coverage = roundedPixelCoverage(x + 0.5f, y + 0.5f, float(clipW), float(clipH), r);
            if (coverage <= 0) continue;
            uint8_t* d = &out->rgba[(size_t(y) * clipW + x) * 4];
            const uint8_t* p00 = row0 + size_t(c.x0) * 4;
            const uint8_t* p10 = row0 + size_t(c.x1) * 4;
            const uint8_t* p01 = row1 + size_t(c.x0) * 4;
            const uint8_t* p11 = row1 + size_t(c.x1) * 4;
            for (int ch = 0; ch < 4; ++ch) {
                const float top = p00[ch] + (p10[ch] - p00[ch]) * c.fx;
                const float bottom = p01[ch] + (p11[ch] - p01[ch]) * c.fx;
                float v = top + (bottom - top) * fy;
                // Only alpha takes the coverage; the colour channels are interpolated as they are,
                // unpremultiplied.
                if (ch == 3) v *= coverage;
                d[ch] = roundedChannel(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
    return out;
}

}  // namespace

bool RoundedImageCache::Key::operator<(const Key& o) const {
    return std::tie(image, dstW, dstH, clipX, clipY, clipW, clipH, radius) <
           std::tie(o.image, o.dstW, o.dstH, o.clipX, o.clipY, o.clipW, o.clipH, o.radius);
}

ImagePtr RoundedImageCache::get(const ImagePtr& image, int dstW, int dstH, int clipX, int clipY, int clipW, int clipH,
                                double radiusPx) {
    if (!image || dstW <= 0 || dstH <= 0 || clipW <= 0 || clipH <= 0) return nullptr;
    // The radius counts in quarter pixels: 7.9 and 8.1 both give 32 and share one entry, sampled
    // at whichever radius came first.
    const Key key{image.get(), dstW, dstH, clipX, clipY, clipW, clipH, int(std::lround(radiusPx * 4))};
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        if (it->second.source.lock() == image) {
            it->second.lastUse = m_frame;
            return it->second.result;
        }
        erase(it);  // the address belongs to a newer image
    }
    ImagePtr out = sampleRounded(*image, dstW, dstH, clipX, clipY, clipW, clipH, radiusPx);
    if (m_entries.size() > kKeepCount)
        for (auto i = m_entries.begin(); i != m_entries.end();) {
            // The next iterator is taken before erase, which invalidates only the erased one.
            auto next = std::next(i);
            if (i->second.source.expired() || m_frame - i->second.lastUse > kKeepFrames) erase(i);
            i = next;
        }
    // A result larger than m_maxBytes on its own still goes in, into an emptied cache.
    while (!m_entries.empty() && m_bytes + out->rgba.size() > m_maxBytes)
        erase(std::min_element(m_entries.begin(), m_entries.end(),
                               [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; }));
    m_entries[key] = Entry{image, out, m_frame};
    m_bytes += out->rgba.size();
    return out;
}

void RoundedImageCache::erase(std::map<Key, Entry>::iterator it) {
    m_bytes -= it->second.result ? it->second.result->rgba.size() : 0;
    m_entries.erase(it);
}

void RoundedImageCache::clear() {
    m_entries.clear();
    m_bytes = 0;
}

}  // namespace platform::graphics
