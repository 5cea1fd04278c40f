#include "platform/ui/render/FramePlan.h"

#include <cmath>

namespace platform::graphics {

FramePlan::Drawing FramePlan::drawingOf(const ui::View& view, double parentAlpha, double scale, bool keepsPictures) {
    if (view.isHidden()) return Drawing::None;
    if (parentAlpha * view.presentationAlpha() <= 0.001) return Drawing::None;
    if (keepsPictures && view.cachesDrawing() && parentAlpha >= 0.999) return Drawing::Picture;
    const double ownScale = view.presentationScale();
    if (ownScale <= 0) return Drawing::None;
    const Size size = view.presentationFrame().size;
    const bool roundedClip = view.clipsToBounds() && view.cornerRadius() > 0 && !view.subviews().empty();
    const bool groupFade = view.presentationAlpha() < 0.999 && !view.subviews().empty();
    const bool layer = std::fabs(ownScale - 1) > 1e-6 || roundedClip || groupFade;
    if (layer && size.width * scale >= 1 && size.height * scale >= 1) return Drawing::Layer;
    return Drawing::InPlace;
}

FramePlan FramePlan::make(const ui::View& root, double originX, double originY, double scale, Canvas canvas,
                          bool keepsPictures) {
    FramePlan plan;
    plan.m_scale = scale;
    plan.m_canvas = canvas;
    plan.m_keepsPictures = keepsPictures;
    plan.visit(root, originX, originY);
    return plan;
}

void FramePlan::visit(const ui::View& view, double originX, double originY) {
    const Drawing drawing = drawingOf(view, 1.0, m_scale, m_keepsPictures);
    if (drawing == Drawing::None) return;
    if (view.presentationAlpha() < 0.999 || std::fabs(view.presentationScale() - 1) > 1e-6) return;
    const Rect f = view.presentationFrame();
    const double x0 = originX + f.origin.x * m_scale, y0 = originY + f.origin.y * m_scale;
    const double x1 = x0 + f.size.width * m_scale, y1 = y0 + f.size.height * m_scale;
    // Whole pixels only, so that no rounding leaves a line of the canvas unpainted.
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return;
    if (x0 > m_canvas.x || y0 > m_canvas.y || x1 < m_canvas.x + m_canvas.w || y1 < m_canvas.y + m_canvas.h) return;
    const Color bg = view.backgroundColor();
    if (view.drawsOpaqueContent() || (bg.a >= 1 && view.cornerRadius() <= 0)) {
        // A later cover (in this view's subtree, or after it) takes its place; the dimmers
        // found so far lie beneath it.
        m_cover = &view;
        m_dimmers.clear();
    } else if (drawing == Drawing::InPlace && bg.r == 0 && bg.g == 0 && bg.b == 0 && bg.a > 0 && bg.a < 1 &&
               view.cornerRadius() <= 0) {
        // Its fill, blended over the canvas, would leave (1 − alpha) of every colour beneath
        // (the same rounding of alpha as the fill's own). A picture has its blacks in it.
        m_dimmers.emplace_back(&view, 1.0 - std::lround(bg.a * 255) / 255.0);
    }
    // Only the subviews of a view drawn in place are drawn onto the same canvas (a view clipped
    // to rounded corners has its corners cut).
    if (drawing != Drawing::InPlace || (view.clipsToBounds() && view.cornerRadius() > 0)) return;
    const Point bo = view.presentationBoundsOrigin();
    for (const auto& sub : view.subviews()) visit(*sub, x0 - bo.x * m_scale, y0 - bo.y * m_scale);
}

double FramePlan::shadeAfter(size_t index) const {
    double shade = 1;
    for (size_t i = index; i < m_dimmers.size(); ++i) shade *= m_dimmers[i].second;
    return shade;
}

bool FramePlan::isDimmer(const ui::View& view, double& shade) const {
    for (size_t i = 0; i < m_dimmers.size(); ++i)
        if (m_dimmers[i].first == &view) {
            shade = shadeAfter(i + 1);
            return true;
        }
    return false;
}

}  // namespace platform::graphics
