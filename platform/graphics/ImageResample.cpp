#include "platform/graphics/ImageResample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::graphics {

namespace {

struct Tap {
    int index;
    float weight;
};

// For every destination pixel along one axis: the source pixels that feed it (weights summing
// to one) and how much of the destination pixel the drawn rectangle covers.
struct Axis {
    std::vector<std::vector<Tap>> taps;
    std::vector<float> coverage;
};

Axis makeAxis(int destCount, int srcCount, double rectOrigin, double rectSize) {
    Axis axis;
    axis.taps.resize(destCount);
    axis.coverage.assign(destCount, 0.0f);
    double ratio = srcCount / rectSize;  // source pixels per destination pixel
    for (int d = 0; d < destCount; ++d) {
        double lo = std::max<double>(d, rectOrigin);
        double hi = std::min<double>(d + 1, rectOrigin + rectSize);
        if (hi <= lo) continue;
        axis.coverage[d] = static_cast<float>(hi - lo);
        auto& taps = axis.taps[d];
        if (ratio <= 1.0) {
            // Enlarging: linear interpolation at the centre of the covered span.
            double u = ((lo + hi) * 0.5 - rectOrigin) * ratio - 0.5;
            u = std::clamp(u, 0.0, static_cast<double>(srcCount - 1));
            int i0 = static_cast<int>(std::floor(u));
            int i1 = std::min(i0 + 1, srcCount - 1);
            float f = static_cast<float>(u - i0);
            taps.push_back({i0, 1.0f - f});
            if (i1 != i0 && f > 0) taps.push_back({i1, f});
        } else {
            // Shrinking: the average of the source pixels under the span, by overlap.
            double s0 = (lo - rectOrigin) * ratio;
            double s1 = (hi - rectOrigin) * ratio;
            int first = std::clamp(static_cast<int>(std::floor(s0)), 0, srcCount - 1);
            int last = std::clamp(static_cast<int>(std::ceil(s1)) - 1, 0, srcCount - 1);
            double total = 0;
            for (int i = first; i <= last; ++i) {
                double w = std::min<double>(i + 1, s1) - std::max<double>(i, s0);
                if (w <= 0) continue;
                taps.push_back({i, static_cast<float>(w)});
                total += w;
            }
            if (total <= 0) {
                taps.assign(1, {first, 1.0f});
                total = 1;
            }
            for (auto& t : taps) t.weight = static_cast<float>(t.weight / total);
        }
    }
    return axis;
}

// A canvas of canvasW x canvasH pixels with `src` drawn into the rectangle (x, y, w, h),
// given in pixels; what falls outside is cut off.
}  // namespace

ImagePtr drawImageInto(const Image& src, int canvasW, int canvasH, double x, double y, double w, double h, double scale,
                       bool opaque) {
    auto out = std::make_shared<Image>();
    out->width = canvasW;
    out->height = canvasH;
    out->scale = scale;
    out->rgba.assign(static_cast<size_t>(canvasW) * canvasH * 4, 0);
    Axis ax = makeAxis(canvasW, src.width, x, w);
    Axis ay = makeAxis(canvasH, src.height, y, h);

    // Pass 1: every source row resampled across, premultiplied; only rows that are used.
    std::vector<char> rowUsed(src.height, 0);
    for (auto& taps : ay.taps)
        for (auto& t : taps) rowUsed[t.index] = 1;
    std::vector<float> across(static_cast<size_t>(src.height) * canvasW * 4, 0.0f);
    for (int sy = 0; sy < src.height; ++sy) {
        if (!rowUsed[sy]) continue;
        const uint8_t* row = src.rgba.data() + static_cast<size_t>(sy) * src.width * 4;
        float* dst = across.data() + static_cast<size_t>(sy) * canvasW * 4;
        for (int dx = 0; dx < canvasW; ++dx) {
            float acc[4] = {0, 0, 0, 0};
            for (auto& t : ax.taps[dx]) {
                const uint8_t* p = row + static_cast<size_t>(t.index) * 4;
                float a = p[3] / 255.0f * t.weight;
                acc[0] += p[0] * a;
                acc[1] += p[1] * a;
                acc[2] += p[2] * a;
                acc[3] += a;
            }
            std::copy(acc, acc + 4, dst + dx * 4);
        }
    }
    // Pass 2: down the columns, then coverage, then back to straight alpha (or over black).
    for (int dy = 0; dy < canvasH; ++dy) {
        uint8_t* outRow = out->rgba.data() + static_cast<size_t>(dy) * canvasW * 4;
        for (int dx = 0; dx < canvasW; ++dx) {
            float acc[4] = {0, 0, 0, 0};
            for (auto& t : ay.taps[dy]) {
                const float* p = across.data() + (static_cast<size_t>(t.index) * canvasW + dx) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * t.weight;
            }
            float cover = ax.coverage[dx] * ay.coverage[dy];
            for (float& c : acc) c *= cover;
            uint8_t* o = outRow + dx * 4;
            if (opaque) {
                for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
                o[3] = 255;
            } else if (acc[3] > 0) {
                for (int c = 0; c < 3; ++c)
                    o[c] = static_cast<uint8_t>(std::clamp(std::lround(acc[c] / acc[3]), 0L, 255L));
                o[3] = static_cast<uint8_t>(std::clamp(std::lround(acc[3] * 255.0f), 0L, 255L));
            }
        }
    }
    return out;
}

}  // namespace platform::graphics
