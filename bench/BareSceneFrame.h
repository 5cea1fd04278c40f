#pragma once
// The anchor of the drawing benchmarks: a bare SDL program's draw list of a sprite scene, every
// visible picture as SDL_RenderCopy (upright) or SDL_RenderCopyEx (turned) takes it, made once
// from the scene and then drawn the plainest way.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <SDL.h>

#include "platform/graphics/Image.h"
#include "platform/graphics/TextRasterizer.h"
#include "platform/sprite/Label.h"
#include "platform/sprite/Scene.h"
#include "platform/sprite/Sprite.h"

namespace benchkit {

using platform::sprite::AffineTransform;

// The anchor's draw list: every visible picture of the scene as SDL_RenderCopyEx takes it.
struct BareFrame {
    int width = 0, height = 0;
    struct Copy {
        double z;
        int order;
        SDL_Texture* texture;  // nullptr: a filled rectangle
        SDL_FRect dst;
        SDL_FPoint centre;  // of a turned one, from its upper-left corner
        double angle;       // degrees, clockwise on screen
        SDL_RendererFlip flip;
        SDL_Color color;
    };
    SDL_Renderer* renderer;
    std::vector<Copy> copies;
    std::vector<SDL_Texture*> textures;
    SDL_Color background{};
    int rotated = 0;

    BareFrame(SDL_Renderer* r, const platform::sprite::Scene& scene, int width, int height)
        : width(width), height(height), renderer(r) {
        using platform::sprite::Label;
        using platform::sprite::Node;
        using platform::sprite::Sprite;
        const auto size = scene.size();
        const double k = std::max(width / size.width, height / size.height);
        const auto anchor = scene.anchorPoint();
        const AffineTransform toPixels{k,
                                       0,
                                       0,
                                       -k,
                                       width / 2.0 + (anchor.x * size.width - size.width / 2) * k,
                                       height / 2.0 - (anchor.y * size.height - size.height / 2) * k};
        auto byte = [](double v) { return Uint8(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        const auto bg = scene.backgroundColor();
        background = {byte(bg.r), byte(bg.g), byte(bg.b), byte(bg.a)};
        std::function<void(const Node&, const AffineTransform&, double, double)> walk =
            [&](const Node& node, const AffineTransform& parent, double parentZ, double parentAlpha) {
                if (node.isHidden()) return;
                const AffineTransform t = parent.concat(node.localTransform());
                const double z = parentZ + node.zPosition(), alpha = parentAlpha * node.alpha();
                add(node, t, z, alpha, byte);
                for (const auto& child : node.children()) walk(*child, t, z, alpha);
            };
        for (const auto& child : scene.children()) walk(*child, toPixels, scene.zPosition(), scene.alpha());
        std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.z < b.z; });
        // An upright picture shown at another size (the background tiles under the camera's
        // zoom) is scaled once, into the target's pixel format, and then copied pixel for pixel.
        for (Copy& c : copies) {
            if (!c.texture || c.angle != 0 || c.flip != SDL_FLIP_NONE) continue;
            const SDL_Rect at{int(c.dst.x), int(c.dst.y), int(c.dst.w), int(c.dst.h)};
            SDL_Texture* scaled =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, at.w, at.h);
            SDL_SetRenderTarget(renderer, scaled);
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer, c.texture, nullptr, nullptr);
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_SetTextureBlendMode(scaled, SDL_BLENDMODE_BLEND);
            textures.push_back(scaled);
            c.texture = scaled;
            c.dst = SDL_FRect{float(at.x), float(at.y), float(at.w), float(at.h)};
        }
    }
    ~BareFrame() {
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    }

    template <typename Byte>
    void add(const platform::sprite::Node& node, const AffineTransform& t, double z, double alpha, Byte byte) {
        using platform::sprite::Label;
        using platform::sprite::Node;
        using platform::sprite::Sprite;
        if (alpha <= 0) return;
        double w = 0, h = 0, left = 0, bottom = 0;
        platform::graphics::ImagePtr image;
        SDL_Color color{255, 255, 255, byte(alpha)};
        if (node.kind() == Node::Kind::Sprite) {
            const auto& s = static_cast<const Sprite&>(node);
            w = s.baseSize().width, h = s.baseSize().height;
            left = -s.anchorPoint().x * w, bottom = -s.anchorPoint().y * h;
            const double f = std::clamp(s.colorBlendFactor(), 0.0, 1.0);
            const auto c = s.color();
            if (s.texture()) {
                image = s.texture()->image();
                if (!image) return;
                color = {byte(1 - f + f * c.r), byte(1 - f + f * c.g), byte(1 - f + f * c.b), byte(alpha)};
            } else {
                color = {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
            }
        } else if (node.kind() == Node::Kind::Label) {
            const auto& l = static_cast<const Label&>(node);
            if (l.text().empty()) return;
            // Rasterised at its shown density, in eighths (as the game's renderer keeps it).
            const double density = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
            image = platform::graphics::TextRasterizer::shared().render(
                l.text(), l.fontSize(), l.fontColor(), std::clamp(std::round(density * 8.0) / 8.0, 0.25, 8.0));
            if (!image) return;
            w = image->pointWidth(), h = image->pointHeight();
            using H = Label::HorizontalAlignment;
            using V = Label::VerticalAlignment;
            const H horizontal = l.horizontalAlignmentMode();
            const V vertical = l.verticalAlignmentMode();
            left = horizontal == H::Center ? -w / 2 : horizontal == H::Right ? -w : 0;
            // The line's descent, about a fifth of its height, hangs below the baseline.
            bottom = vertical == V::Baseline ? -h * 0.2 : vertical == V::Center ? -h / 2 : vertical == V::Top ? -h : 0;
        } else {
            return;
        }
        if (!(w > 0) || !(h > 0)) return;
        const double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
        const auto centre = t.apply({left + w / 2, bottom + h / 2});
        const float reach = float(std::max(sx * w, sy * h));
        if (centre.x + reach < 0 || centre.x - reach > width || centre.y + reach < 0 || centre.y - reach > height)
            return;
        const double angle = std::atan2(t.b, t.a) * 180 / M_PI;
        const SDL_RendererFlip flip = t.a * t.d - t.b * t.c > 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        SDL_FRect dst;
        SDL_FPoint turnedAbout{};
        if (angle == 0 && flip == SDL_FLIP_NONE) {
            // Upright: from its upper-left to its lower-right corner; a picture at whole pixels,
            // its edges rounded (so that neighbouring tiles meet).
            const auto upperLeft = t.apply({left, bottom + h}), lowerRight = t.apply({left + w, bottom});
            const SDL_FPoint a{float(upperLeft.x), float(upperLeft.y)}, b{float(lowerRight.x), float(lowerRight.y)};
            dst = {a.x, a.y, b.x - a.x, b.y - a.y};
            if (image) {
                const float x0 = std::round(dst.x), y0 = std::round(dst.y);
                dst = {x0, y0, std::round(dst.x + dst.w) - x0, std::round(dst.y + dst.h) - y0};
            }
        } else {
            // Turned about its centre, scaled to whole pixels.
            const float shownW = float(sx * w), shownH = float(sy * h);
            dst = {float(centre.x - sx * w / 2), float(centre.y - sy * h / 2), float(int(shownW)), float(int(shownH))};
            turnedAbout = {shownW / 2, shownH / 2};
        }
        SDL_Texture* texture = nullptr;
        if (image) {
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image->width,
                                        image->height);
            SDL_UpdateTexture(texture, nullptr, image->rgba.data(), image->width * 4);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            textures.push_back(texture);
        }
        rotated += std::fabs(angle) > 1e-6;
        copies.push_back({z, int(copies.size()), texture, dst, turnedAbout, angle, flip, color});
    }

    // Out of line, so that a profiler (valgrind --tool=callgrind --toggle-collect=...) finds it.
    [[gnu::noinline]] void draw() const {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, background.r, background.g, background.b, background.a);
        SDL_RenderClear(renderer);
        for (const Copy& c : copies) {
            if (!c.texture) {
                SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(renderer, &c.dst);
                continue;
            }
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            // Smooth scaling where the picture is upright; turned ones are sampled at the nearest
            // texel, as SDL's software renderer draws textured triangles.
            const bool upright = c.angle == 0 && c.flip == SDL_FLIP_NONE;
            SDL_SetTextureScaleMode(c.texture, upright ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            if (upright)
                SDL_RenderCopyF(renderer, c.texture, nullptr, &c.dst);
            else
                SDL_RenderCopyExF(renderer, c.texture, nullptr, &c.dst, c.angle, &c.centre, c.flip);
        }
    }
};

}  // namespace benchkit
