#pragma once
// What a frame of a view tree leaves undrawn and what it draws darker, worked out once before
// the tree is drawn, by one walk in the order the drawing walk takes:
// - the cover: the last view, in drawing order, that paints the whole canvas opaquely. The
//   clear and everything drawn before it (but its ancestors' subviews) are left out;
// - the dimmers: the views after the cover whose background is a translucent black over the
//   whole canvas. Each is drawn as darker colours beneath it, not blended over a window of
//   pixels: what comes before a dimmer is multiplied by what every later dimmer leaves.
// Both are looked for only on a path of views drawn straight onto the canvas, unfaded and
// unscaled, each holding the canvas whole on whole pixels. How the walks treat a view is
// decided by one function (drawingOf), so the plan and the drawing cannot disagree.
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/ui/View.h"

namespace platform::graphics {

class FramePlan {
public:
    // How the drawing walk draws a view.
    enum class Drawing {
        None,     // hidden, transparent or scaled to nothing
        Picture,  // its subtree from a kept picture (View::setCachesDrawing), when one can be made
        Layer,    // its subtree into a layer of its own, then composited faded, scaled or clipped
        InPlace,  // straight onto the canvas, its subviews after it
    };
    // `parentAlpha`: the opacity of what the view is drawn into; `scale`: pixels per point;
    // `keepsPictures`: whether the renderer draws subtrees that ask for it from pictures.
    static Drawing drawingOf(const ui::View& view, double parentAlpha, double scale, bool keepsPictures);

    // A rectangle of the target in whole pixels.
    struct Canvas {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // An empty plan: nothing covered, nothing darker.
    FramePlan() = default;
    // The plan for `root` drawn with its parent's content origin at (originX, originY) in target
    // pixels, `scale` pixels per point, onto `canvas`.
    static FramePlan make(const ui::View& root, double originX, double originY, double scale, Canvas canvas,
                          bool keepsPictures);

    const ui::View* cover() const { return m_cover; }
    size_t dimmerCount() const { return m_dimmers.size(); }
    // What every colour drawn before the first dimmer is multiplied by.
    double shadeAtStart() const { return shadeAfter(0); }
    // For a dimmer: true, and in `shade` what the colours drawn from it on are multiplied by (its
    // own fill is what they replace, and is not drawn). False for any other view.
    bool isDimmer(const ui::View& view, double& shade) const;

private:
    void visit(const ui::View& view, double originX, double originY);
    double shadeAfter(size_t index) const;
    double m_scale = 1;
    Canvas m_canvas;
    bool m_keepsPictures = true;
    const ui::View* m_cover = nullptr;
    // In drawing order, each with what its fill leaves of the colours beneath (1 − alpha).
    std::vector<std::pair<const ui::View*, double>> m_dimmers;
};

}  // namespace platform::graphics
