#pragma once
// The layout check: a screen (or popup) in a window of every size of a table, laid out on the
// canvas the window fit gives and drawn at its scale. At each size the view tree is walked:
// - every visible view lies wholly inside the window (the canvas);
// - no two touchable controls overlap, unless one is in a popup above the other, and no
//   control sticks out of the views around it (touches there would miss it);
// - no text is cut off (its letters stay in their room and it needs no more lines than its
//   view shows; a clipping view around it cuts nothing, scroll views aside: there the player
//   scrolls), and no two texts overlap, popups above aside;
// - no wrapped line starts with closing punctuation or ends with opening punctuation.
// A screenshot of each case goes to <build>/artefacts/layout/<screen>-<w>x<h>.png.
// Each screen is shown once and then resized through the table, as a player drags a window; it
// is then shown afresh at the last size and must be laid out as it was when resized there.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/TextRasterizer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/DrawnText.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowFit.h"
#include "platform/ui/render/ViewRenderer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/platform/Screenshots.h"

namespace layoutcheck {

// The window sizes, in pixels, every screen is checked at: the smallest window, a 4:3 one,
// the design size, 5:4, full HD, 21:9, 4K, and one taller than wide.
inline const std::vector<platform::Size> kWindowSizes = {{568, 320},   {800, 600},   {1136, 640},  {1280, 1024},
                                                         {1920, 1080}, {2560, 1080}, {3840, 2160}, {600, 900}};

// Cases known to fail the check, as "<screen>@<w>x<h>" (or "<screen>@resize" for the
// comparison with a screen shown afresh): they are still checked and their faults printed, but
// do not fail; a listed case that passes fails, so the list only shrinks.
inline const std::set<std::string> kKnownFailures = {};

inline std::string sizeText(platform::Size s) {
    return std::to_string(int(std::lround(s.width))) + "x" + std::to_string(int(std::lround(s.height)));
}

inline std::string rectText(platform::Rect r) {
    std::ostringstream out;
    auto n = [](double v) { return std::round(v * 10) / 10; };
    out << "[" << n(r.minX()) << ", " << n(r.minY()) << ", " << n(r.size.width) << " x " << n(r.size.height) << "]";
    return out.str();
}

inline platform::Rect intersection(platform::Rect a, platform::Rect b) {
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return platform::Rect{{x0, y0}, {0, 0}};
    return platform::Rect{{x0, y0}, {x1 - x0, y1 - y0}};
}

inline bool isEmpty(platform::Rect r) {
    return r.size.width <= 0 || r.size.height <= 0;
}

// Whether `inner` lies in `outer`, allowing `tolerance` points on every side.
inline bool inside(platform::Rect inner, platform::Rect outer, double tolerance) {
    return inner.minX() >= outer.minX() - tolerance && inner.minY() >= outer.minY() - tolerance &&
           inner.maxX() <= outer.maxX() + tolerance && inner.maxY() <= outer.maxY() + tolerance;
}

// Whether two rectangles share more than a sliver of `tolerance` points.
inline bool overlap(platform::Rect a, platform::Rect b, double tolerance) {
    platform::Rect i = intersection(a, b);
    return i.size.width > tolerance && i.size.height > tolerance;
}

template <typename T>
std::string className(const T& object) {
    int status = 0;
    char* raw = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : typeid(object).name();
    std::free(raw);
    for (const char* prefix : {"platform::ui::", "platform::graphics::"})
        if (name.rfind(prefix, 0) == 0) name = name.substr(std::string(prefix).size());
    return name;
}

// The name of the outlet that holds `view`, in its own layout or a screen's.
inline std::string outletName(const platform::ui::View& view) {
    for (auto v = view.superview(); v; v = v->superview()) {
        std::string name = v->outletNameOf(&view);
        if (name.empty() && v->owningController()) name = v->owningController()->outletNameOf(&view);
        if (!name.empty()) return name;
    }
    if (view.owningController()) return "(view of " + className(*view.owningController()) + ")";
    return view.outletNameOf(&view);
}

inline std::string shortText(const std::string& text) {
    // At most 24 characters (UTF-8 aware), on one line.
    std::string out;
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80 && ++count > 24) return out + "…";
        out += c == '\n' ? ' ' : text[i];
    }
    return out;
}

// "Label 'userName' "玩家1234" [102, 37, 420 x 30]": what a message names a view by.
inline std::string describe(const platform::ui::View& view, double scale) {
    std::string out = className(view);
    std::string outlet = outletName(view);
    if (!outlet.empty()) out += " '" + outlet + "'";
    for (const auto& text : platform::ui::drawnTexts(view, scale)) out += " \"" + shortText(text.text) + "\"";
    return out + " " + rectText(view.convertRectToView(view.bounds(), nullptr));
}

// What the check knows of a view in the tree.
struct Entry {
    platform::ui::ViewPtr view;
    std::vector<platform::ui::View*> chain;  // ancestors, from the window down, without the view
    platform::Rect rect;                     // in the window, model values
    platform::Rect visible;                  // the part no clipping view around it cuts off
    platform::Rect reachable;                // the part every view around it contains (touches)
    platform::Rect clip;                     // what the clipping views around it leave
    platform::Rect textClip;                 // the same, less the scroll views around it
    bool shown = false;                      // it has a visible part
    bool touchable = false;
};

// Every view of the tree that is not hidden or transparent, in drawing order (a view before its
// subviews, subviews in order). An empty one is kept too: a label without room may still draw.
inline std::vector<Entry> visibleEntries(platform::ui::Window& window) {
    using namespace platform;
    using namespace platform::ui;
    std::vector<Entry> entries;
    std::vector<View*> chain;
    const Rect far{{-1e6, -1e6}, {2e6, 2e6}};
    std::function<void(const ViewPtr&, Rect, Rect, Rect, bool)> walk = [&](const ViewPtr& v, Rect clip, Rect reach,
                                                                           Rect textClip, bool interactive) {
        if (v->isHidden() || v->alpha() < 0.01) return;
        Rect r = v->convertRectToView(v->bounds(), nullptr);
        interactive = interactive && v->isUserInteractionEnabled();
        Entry e;
        e.view = v;
        e.chain = chain;
        e.rect = r;
        e.visible = intersection(r, clip);
        e.reachable = intersection(r, reach);
        e.clip = clip;
        e.textClip = textClip;
        e.shown = !isEmpty(r) && !isEmpty(e.visible);
        bool control = dynamic_cast<Control*>(v.get()) || dynamic_cast<ScrollView*>(v.get());
        for (const auto& g : v->gestureRecognizers()) control = control || g->isEnabled();
        e.touchable = interactive && control && e.shown;
        entries.push_back(e);
        // What the subviews meet: this view's clip, its bounds for touches.
        if (v->clipsToBounds()) {
            clip = intersection(clip, r);
            if (isEmpty(clip)) return;
        }
        reach = intersection(reach, r);
        if (dynamic_cast<ScrollView*>(v.get()))
            textClip = far;  // the player scrolls what a scroll view cuts off
        else if (v->clipsToBounds())
            textClip = intersection(textClip, r);
        chain.push_back(v.get());
        for (const auto& sub : v->subviews()) walk(sub, clip, reach, textClip, interactive);
        chain.pop_back();
    };
    walk(window.sharedFromThis(), far, far, far, true);
    return entries;
}

// The popup `e` lies in: the top-most view around it (or itself) laid directly on a screen's
// view or on the window, covering all of it. nullptr when there is none.
inline const platform::ui::View* popupOf(const Entry& e) {
    std::vector<platform::ui::View*> path = e.chain;
    path.push_back(e.view.get());
    for (size_t i = 1; i < path.size(); ++i) {
        platform::ui::View* host = path[i - 1];
        platform::ui::View* v = path[i];
        bool onScreen = host->owningController() || dynamic_cast<platform::ui::Window*>(host);
        if (!onScreen || v->owningController()) continue;
        if (inside(host->bounds(), v->frame(), 0.5)) return v;
    }
    return nullptr;
}

// Whether `upper`, drawn after `lower`, lies in a popup that `lower` is not part of.
inline bool inPopupAbove(const Entry& upper, const Entry& lower) {
    const platform::ui::View* popup = popupOf(upper);
    if (!popup) return false;
    return popup != lower.view.get() && std::find(lower.chain.begin(), lower.chain.end(), popup) == lower.chain.end();
}

// A control drawn over a scroll view it is not part of and lying wholly inside it, as a back
// button floats over the guide's pages: the control is whole, and the pages still scroll from
// everywhere else. Not an overlap of two controls a player could mistake for each other.
inline bool floatsOverScrollView(const Entry& upper, const Entry& lower) {
    return dynamic_cast<platform::ui::ScrollView*>(lower.view.get()) &&
           !dynamic_cast<platform::ui::ScrollView*>(upper.view.get()) && inside(upper.visible, lower.visible, 0);
}

inline bool isAncestor(const Entry& a, const Entry& b) {
    return std::find(b.chain.begin(), b.chain.end(), a.view.get()) != b.chain.end();
}

// The box of the letters in a rasterised text, in points from the image's top-left (the
// faint edge of anti-aliasing left out).
inline platform::Rect inkOf(const platform::graphics::Image& image) {
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.rgba[(size_t(y) * image.width + x) * 4 + 3] >= 96) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    const double s = image.scale > 0 ? image.scale : 1;
    return platform::Rect{{x0 / s, y0 / s}, {(x1 + 1 - x0) / s, (y1 + 1 - y0) / s}};
}

// The window, reaching up by as much as the keyboard lifts the screen `e` is on: a screen
// shifts its view up while the keyboard shows so that the edited field and the form's button
// stay above it, and what leaves the top then is out of view on purpose, until the keyboard goes.
inline platform::Rect canvasAbove(const Entry& e, platform::Rect canvas) {
    if (!platform::ui::Keyboard::shared().isShowing()) return canvas;
    for (platform::ui::View* v : e.chain)
        if (v->owningController() && v->bounds().origin.y > 0) {
            const double lift = v->bounds().origin.y;
            return platform::Rect{{canvas.minX(), canvas.minY() - lift},
                                  {canvas.size.width, canvas.size.height + lift}};
        }
    return canvas;
}

// Punctuation that closes what comes before it, and punctuation that opens what follows.
inline const std::vector<std::string> kClosingPunctuation = {"，", "。", "、", "！", "？", "：", "；", "）",
                                                             "》", "」", "』", "】", "〉", "”",  "’",  "…",
                                                             ",",  ".",  "!",  "?",  ":",  ";",  ")"};
inline const std::vector<std::string> kOpeningPunctuation = {"（", "《", "「", "『", "【", "〈", "“", "‘", "("};

// Where a text's lines break badly: a line that starts with closing punctuation (cut from the
// word it closes) or ends with opening punctuation; one line each.
inline std::vector<std::string> badLineBreaks(const std::vector<std::string>& lines) {
    auto startsWith = [](const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; };
    auto endsWith = [](const std::string& s, const std::string& p) {
        return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
    };
    std::vector<std::string> faults;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (const auto& p : kClosingPunctuation)
            if (i > 0 && startsWith(lines[i], p))
                faults.push_back("line " + std::to_string(i + 1) + " starts with \"" + p + "\": \"" + lines[i] + "\"");
        for (const auto& p : kOpeningPunctuation)
            if (i + 1 < lines.size() && endsWith(lines[i], p))
                faults.push_back("line " + std::to_string(i + 1) + " ends with \"" + p + "\": \"" + lines[i] + "\"");
    }
    return faults;
}

// One text as the check sees it.
struct TextEntry {
    const Entry* owner;
    platform::ui::DrawnText text;
    platform::Rect ink;  // the letters in the window
};

// The faults of the tree now in `window`, drawn at `scale`; one line each.
inline std::vector<std::string> findFaults(platform::ui::Window& window, double scale) {
    using namespace platform;
    using namespace platform::ui;
    std::vector<std::string> faults;
    const Rect canvas = window.bounds();
    const double tolerance = std::max(0.5, 1 / scale);
    std::vector<Entry> entries = visibleEntries(window);

    for (const Entry& e : entries) {
        if (!e.shown) continue;
        if (!inside(e.visible, canvasAbove(e, canvas), tolerance))
            faults.push_back("outside the window: " + describe(*e.view, scale) + ", shown part " + rectText(e.visible));
        if (e.touchable && !inside(e.visible, e.reachable, tolerance))
            faults.push_back("partly out of reach (outside a view around it): " + describe(*e.view, scale) +
                             ", reachable part " + rectText(e.reachable));
    }

    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& a = entries[i];
        if (!a.touchable) continue;
        for (size_t j = i + 1; j < entries.size(); ++j) {
            const Entry& b = entries[j];
            if (!b.touchable || isAncestor(a, b) || inPopupAbove(b, a) || floatsOverScrollView(b, a)) continue;
            Rect ra = intersection(a.visible, a.reachable), rb = intersection(b.visible, b.reachable);
            if (overlap(ra, rb, tolerance))
                faults.push_back("touchable controls overlap: " + describe(*a.view, scale) + " and " +
                                 describe(*b.view, scale) + " share " + rectText(intersection(ra, rb)));
        }
    }

    std::vector<TextEntry> texts;
    for (const Entry& e : entries) {
        for (DrawnText& t : drawnTexts(*e.view, scale)) {
            const Rect inkInImage = inkOf(*t.image);
            if (isEmpty(inkInImage)) continue;
            const Rect ink{{t.rect.minX() + inkInImage.minX(), t.rect.minY() + inkInImage.minY()}, inkInImage.size};
            const std::string what = describe(*e.view, scale);
            graphics::TextStyle whole = t.style;
            whole.maxLines = 0;
            ImagePtr all = graphics::TextRasterizer::shared().render(t.text, whole);
            if (all && all->height > t.image->height)
                faults.push_back("text cut off: " + what + " needs " + std::to_string(all->height) +
                                 " px of lines, shows " + std::to_string(t.image->height));
            else if (!inside(ink, t.room, tolerance))
                faults.push_back("text leaves its room: " + what + ", letters at " +
                                 rectText(e.view->convertRectToView(ink, nullptr)) + ", room " +
                                 rectText(e.view->convertRectToView(t.room, nullptr)));
            for (const std::string& bad : badLineBreaks(graphics::TextRasterizer::shared().lines(t.text, t.style)))
                faults.push_back("text breaks badly: " + what + ", " + bad);
            const Rect inkInWindow = e.view->convertRectToView(ink, nullptr);
            if (!inside(inkInWindow, e.textClip, tolerance))
                faults.push_back("text cut off by a view around it: " + what + ", letters at " + rectText(inkInWindow) +
                                 ", shown part " + rectText(intersection(inkInWindow, e.textClip)));
            const Rect shown = intersection(inkInWindow, e.clip);
            if (!isEmpty(shown)) texts.push_back(TextEntry{&e, std::move(t), shown});
        }
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const TextEntry& a = texts[i];
            const TextEntry& b = texts[j];
            if (a.owner == b.owner || inPopupAbove(*b.owner, *a.owner)) continue;
            if (overlap(a.ink, b.ink, tolerance))
                faults.push_back("texts overlap: \"" + shortText(a.text.text) + "\" of " +
                                 describe(*a.owner->view, scale) + " and \"" + shortText(b.text.text) + "\" of " +
                                 describe(*b.owner->view, scale) + " share " + rectText(intersection(a.ink, b.ink)));
        }
    return faults;
}

// Where the views of the tree are: for each path of class and outlet names from the window
// down, the frames in the window of every view at that path (siblings of one kind may come in
// any order).
using Signature = std::map<std::string, std::vector<platform::Rect>>;

inline Signature signatureOf(platform::ui::Window& window) {
    Signature signature;
    std::function<void(const platform::ui::ViewPtr&, const std::string&)> walk = [&](const platform::ui::ViewPtr& v,
                                                                                     const std::string& path) {
        if (v->isHidden()) return;
        signature[path].push_back(v->convertRectToView(v->bounds(), nullptr));
        for (const auto& sub : v->subviews()) {
            std::string name = className(*sub);
            std::string outlet = outletName(*sub);
            if (!outlet.empty()) name += "'" + outlet + "'";
            walk(sub, path + "/" + name);
        }
    };
    window.layoutTree();
    walk(window.sharedFromThis(), "");
    auto order = [](const platform::Rect& a, const platform::Rect& b) {
        return std::tie(a.origin.y, a.origin.x, a.size.width, a.size.height) <
               std::tie(b.origin.y, b.origin.x, b.size.width, b.size.height);
    };
    for (auto& [path, rects] : signature) std::sort(rects.begin(), rects.end(), order);
    return signature;
}

// How the tree resized to a size differs from the tree shown afresh at that size; one line each.
inline std::vector<std::string> layoutDifferences(const Signature& resized, const Signature& fresh) {
    std::vector<std::string> differences;
    auto same = [](const platform::Rect& a, const platform::Rect& b) { return inside(a, b, 0.5) && inside(b, a, 0.5); };
    for (const auto& [path, rects] : fresh) {
        auto it = resized.find(path);
        const std::vector<platform::Rect> none;
        const auto& other = it == resized.end() ? none : it->second;
        for (size_t i = 0; i < std::max(rects.size(), other.size()); ++i) {
            if (i < rects.size() && i < other.size() && same(rects[i], other[i])) continue;
            differences.push_back(path + " is at " + (i < other.size() ? rectText(other[i]) : "(nowhere)") +
                                  " after the resize, at " + (i < rects.size() ? rectText(rects[i]) : "(nowhere)") +
                                  " when shown afresh");
        }
    }
    for (const auto& [path, rects] : resized)
        if (!fresh.count(path))
            for (const auto& rect : rects)
                differences.push_back(path + " is at " + rectText(rect) +
                                      " after the resize, nowhere when shown afresh");
    return differences;
}

// A look at the pixels of one case as drawn at `scale` (the screenshot): faults, one line each.
using PixelCheck = std::function<std::vector<std::string>(const platform::graphics::Image&, double scale)>;

// A divider between two views stacked one above the other: down a column 8 points inside their
// left edges, from the middle of `upper` to the middle of `lower`, some row of pixels has another
// colour than `upper` shows there. Empty when there is one, else the fault.
inline std::vector<std::string> dividerFaults(const platform::graphics::Image& image, double scale,
                                              const platform::ui::View& upper, const platform::ui::View& lower) {
    const platform::Rect a = upper.convertRectToView(upper.bounds(), nullptr);
    const platform::Rect b = lower.convertRectToView(lower.bounds(), nullptr);
    const int x = int(std::floor((std::max(a.minX(), b.minX()) + 8) * scale));
    const int y0 = int(std::floor(a.midY() * scale)), y1 = int(std::floor(b.midY() * scale));
    if (x < 0 || x >= image.width || y0 < 0 || y1 >= image.height || y1 <= y0)
        return {"no divider to look for between " + describe(upper, scale) + " and " + describe(lower, scale)};
    auto pixel = [&](int y) { return &image.rgba[(size_t(y) * image.width + x) * 4]; };
    const uint8_t* own = pixel(y0);
    for (int y = y0 + 1; y < y1; ++y)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(pixel(y)[c]) - int(own[c])) > 3) return {};
    return {"no divider between " + describe(upper, scale) + " and " + describe(lower, scale) + ": pixel rows " +
            std::to_string(y0) + " to " + std::to_string(y1) + " at column " + std::to_string(x) +
            " are all of one colour"};
}

// Gives the window the canvas and scale of a window of `pixels`.
inline platform::ui::WindowFit fitTo(platform::ui::Window& window, platform::Size pixels) {
    platform::ui::WindowFit fit = platform::ui::fitWindow(pixels);
    window.setScale(fit.uiScale);
    window.resize(fit.canvas);
    window.layoutTree();
    return fit;
}

// Fails the test with the faults of a case (at most 40 of them), unless the case is a known
// failure; a known failure that passes fails too, so that the list only shrinks.
inline void report(const std::string& key, const std::string& where, const std::vector<std::string>& faults) {
    std::ostringstream lines;
    for (size_t i = 0; i < faults.size() && i < 40; ++i) lines << "\n  " << faults[i];
    if (faults.size() > 40) lines << "\n  … and " << faults.size() - 40 << " more";
    if (kKnownFailures.count(key)) {
        if (faults.empty())
            ADD_FAILURE() << where << " passes now: take \"" << key << "\" off the known failures";
        else
            std::cout << "[ known    ] " << where << lines.str() << "\n";
    } else if (!faults.empty()) {
        ADD_FAILURE() << where << lines.str();
    }
}

// The window size a screen is first shown in: it differs from the table's last size on both
// sides, so a view that keeps the place it was first given stands out there.
inline constexpr platform::Size kOpeningWindowSize{2560, 1080};

// Checks the screen now shown in `window` at every window size of the table, saving a
// screenshot of each (and looking at its pixels when `pixelCheck` is given), and returns the
// tree's signature at the last size.
inline Signature checkEverySize(const std::string& screen, platform::ui::Window& window,
                                const PixelCheck& pixelCheck = nullptr) {
    for (platform::Size pixels : kWindowSizes) {
        const platform::ui::WindowFit fit = fitTo(window, pixels);
        std::vector<std::string> faults = findFaults(window, fit.uiScale);
        // One image for every screenshot: a 4K one is not fetched anew each time.
        static const auto canvas = std::make_shared<platform::graphics::Image>();
        auto image = platform::graphics::renderViewToImage(window, fit.uiScale, canvas);
        if (image)
            testenv::saveScreenshot(
                *image, testenv::binaryDir() / "artefacts" / "layout" / (screen + "-" + sizeText(pixels) + ".png"));
        if (pixelCheck) {
            std::vector<std::string> more =
                image ? pixelCheck(*image, fit.uiScale) : std::vector<std::string>{"the screen could not be drawn"};
            faults.insert(faults.end(), more.begin(), more.end());
        }
        report(screen + "@" + sizeText(pixels),
               screen + " in a " + sizeText(pixels) + " window (canvas " + sizeText(fit.canvas) + " pt):", faults);
    }
    return signatureOf(window);
}

// The tree resized to a size must be where it is when shown afresh at that size.
inline void expectSameLayout(const std::string& screen, const Signature& resized, const Signature& fresh) {
    report(screen + "@resize",
           screen + " is laid out differently after a resize to a " + sizeText(kWindowSizes.back()) +
               " window than when shown in one:",
           layoutDifferences(resized, fresh));
}

// The whole check of one screen: `open` shows it (with everything it needs) in the window,
// `close` takes it away again. Shown at the opening size, resized through the table, then shown
// afresh at the last size to compare. `pixelCheck`, when given, looks at each size's pixels too.
inline void checkScreen(const std::string& screen, platform::ui::Window& window, const std::function<void()>& open,
                        const std::function<void()>& close, const PixelCheck& pixelCheck = nullptr) {
    fitTo(window, kOpeningWindowSize);
    open();
    window.layoutTree();  // as the first frame drawn does
    const Signature resized = checkEverySize(screen, window, pixelCheck);
    close();
    open();
    expectSameLayout(screen, resized, signatureOf(window));
    close();
}

}  // namespace layoutcheck
