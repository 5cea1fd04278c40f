/*
 * Lays out and draws a button's image and its one-line title, choosing each from tables kept per
 * state. current() picks the entry for the present state, falls back to the selected entry while
 * the button is selected, and then to the normal one. intrinsicContentSize measures the content at
 * scale 2. placeContent renders the title at the painter's scale and centres the image and title
 * side by side or stacked; both drawContent and drawnTexts use it.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/TextRasterizer.h"
#include "platform/ui/ImageView.h"

namespace platform::ui {

namespace {
constexpr double kImageTitleGap = 6;
constexpr double kImageAboveTitleGap = 3;
constexpr double kPadding = 8;
}  // namespace

Button::Button(Rect frame) : Control(frame) {
    // Only the normal title colour gets a default; the other states stay empty and fall back
    // through current().
    m_titleColors[0] = Color::white();
}

void Button::setTitle(const std::string& title, ControlState state) {
    m_titles[size_t(state)] = title;
    // The parent lays out again because a new title can change the intrinsic size.
    if (auto parent = superview()) parent->setNeedsLayout();
}
void Button::setTitleColor(Color color, ControlState state) {
    m_titleColors[size_t(state)] = color;
}
void Button::setImage(ImagePtr image, ControlState state) {
    m_images[size_t(state)] = std::move(image);
}
void Button::setBackgroundImage(ImagePtr image, ControlState state) {
    m_backgrounds[size_t(state)] = std::move(image);
}

template <typename T>
T Button::current(const std::array<T, 4>& values) const {
    const T& own = values[size_t(state())];
    // An empty entry is one that tests false: an empty optional or a null image pointer.
    if (own) return own;
    // A selected button that is also highlighted or disabled still looks selected.
    if (isSelected() && values[size_t(ControlState::Selected)]) return values[size_t(ControlState::Selected)];
    return values[size_t(ControlState::Normal)];
}

std::string Button::currentTitle() const {
    return current(m_titles).value_or("");
}
Color Button::currentTitleColor() const {
    return current(m_titleColors).value_or(Color::white());
}
ImagePtr Button::currentImage() const {
    return current(m_images);
}
ImagePtr Button::currentBackgroundImage() const {
    return current(m_backgrounds);
}

Size Button::intrinsicContentSize() const {
    Size content{0, 0};
    if (ImagePtr image = currentImage()) content = {image->pointWidth(), image->pointHeight()};
    std::string title = currentTitle();
    if (!title.empty()) {
        graphics::TextStyle style;
        style.pointSize = m_fontSize;
        style.bold = m_bold;
        style.scale = 2.0;
        Size t = graphics::TextRasterizer::shared().measure(title, style);
        if (m_imageAboveTitle) {
            // The gap counts only when an image is present: a 20-point image above a 14-point
            // title stacks to 20 + 3 + 14 = 37.
            content.height += t.height + (content.height > 0 ? kImageAboveTitleGap : 0);
            content.width = std::max(content.width, t.width);
        } else {
            content.width += t.width + (content.width > 0 ? kImageTitleGap : 0);
            content.height = std::max(content.height, t.height);
        }
    }
    // Padding is added only when there is a title, 8 on each side and 8 in total vertically; a
    // button with only an image gets none.
    if (!title.empty()) content = {content.width + 2 * kPadding, content.height + kPadding};
    // A background image can widen the size to its own but never shrinks it.
    if (ImagePtr bg = currentBackgroundImage())
        content = {std::max(content.width, bg->pointWidth()), std::max(content.height, bg->pointHeight())};
    return {std::ceil(content.width), std::ceil(content.height)};
}

Button::ContentPlacement Button::placeContent(double scale) const {
    ContentPlacement placed;
    ControlState s = state();
    Rect b{{0, 0}, frame().size};
    placed.image = currentImage();
    DrawnText& title = placed.title;
    title.text = currentTitle();
    // The title gets 2 points of inset on each side, and its width never goes negative.
    title.room = Rect{{2, 0}, {std::max(0.0, b.size.width - 4), b.size.height}};
    if (!title.text.empty()) {
        graphics::TextStyle& style = title.style;
        style.pointSize = m_fontSize;
        style.bold = m_bold;
        Color c = currentTitleColor();
        // A state without its own title colour dims the inherited one, multiplying alpha by 0.7
        // when highlighted and by 0.45 when disabled.
        if (s == ControlState::Highlighted && !m_titleColors[size_t(s)]) c.a *= 0.7f;
        if (s == ControlState::Disabled && !m_titleColors[size_t(s)]) c.a *= 0.45f;
        style.color = c;
        style.alignment = graphics::TextAlignment::Center;
        style.scale = scale;
        style.maxLines = 1;
        style.wrapWidthPx = int(title.room.size.width * scale);
        title.image = graphics::TextRasterizer::shared().render(title.text, style);
    }
    const ImagePtr& image = placed.image;
    Size imageSize = image ? Size{image->pointWidth(), image->pointHeight()} : Size{};
    if (image) {
        // An image larger than the button shrinks to fit, keeping its shape.
        double fit = std::min(
            {1.0, b.size.width / std::max(1.0, imageSize.width), b.size.height / std::max(1.0, imageSize.height)});
        imageSize = {imageSize.width * fit, imageSize.height * fit};
    }
    Size titleSize = title.image ? Size{title.image->pointWidth(), title.image->pointHeight()} : Size{};
    Point imageAt, titleAt;
    if (m_imageAboveTitle && image && title.image) {
        // The image shrinks further if the two would not fit one above the other.
        const double room = b.size.height - titleSize.height - kImageAboveTitleGap;
        if (imageSize.height > room && imageSize.height > 0) {
            // When room is 0 or less, the image collapses to zero size instead of going negative.
            const double fit = std::max(0.0, room) / imageSize.height;
            imageSize = {imageSize.width * fit, imageSize.height * fit};
        }
        const double top = (b.size.height - imageSize.height - kImageAboveTitleGap - titleSize.height) / 2;
        imageAt = {(b.size.width - imageSize.width) / 2, top};
        titleAt = {(b.size.width - titleSize.width) / 2, top + imageSize.height + kImageAboveTitleGap};
    } else {
        const double total = imageSize.width + titleSize.width + (image && title.image ? kImageTitleGap : 0);
        const double x = (b.size.width - total) / 2;
        imageAt = {x, (b.size.height - imageSize.height) / 2};
        // The title starts after the image and the gap; without an image it starts at x, the
        // centred start.
        titleAt = {x + (image ? imageSize.width + kImageTitleGap : 0), (b.size.height - titleSize.height) / 2};
    }
    if (image) placed.imageRect = Rect{imageAt, imageSize};
    if (title.image)
        title.rect = Rect{{std::round(titleAt.x * scale) / scale, std::round(titleAt.y * scale) / scale}, titleSize};
    return placed;
}

DrawnText Button::drawnTitle(double scale) const {
    return placeContent(scale).title;
}

void Button::drawContent(ViewPainter& painter) {
    ControlState s = state();
    // ownLook means this exact state has its own image or background, so the automatic grey tint
    // and fading are skipped.
    bool ownLook = m_backgrounds[size_t(s)] || m_images[size_t(s)];
    ImageDrawOptions options;
    if (s == ControlState::Highlighted && !ownLook) options.tint = Color{0.6f, 0.6f, 0.6f, 1};
    if (s == ControlState::Disabled && !ownLook) options.alpha = 0.45;
    Rect b{{0, 0}, frame().size};

    if (ImagePtr bg = currentBackgroundImage()) drawImageInView(painter, *this, bg, b, m_backgroundMode, options);
    // A button drawn only by its colour darkens while pressed and pales when disabled.
    if (!ownLook && !currentBackgroundImage() && backgroundColor().a > 0) {
        if (s == ControlState::Highlighted) painter.fillRoundedRect(b, cornerRadius(), Color{0, 0, 0, 0.2f});
        if (s == ControlState::Disabled) painter.fillRoundedRect(b, cornerRadius(), Color{1, 1, 1, 0.35f});
    }

    ContentPlacement placed = placeContent(painter.scale());
    if (placed.image) {
        if (clipsToBounds() && cornerRadius() > 0) {
            options.clip = b;
            // The image is clipped to the rounded bounds, with the radius capped at half the
            // shorter side.
            options.clipRadius = std::min(cornerRadius(), std::min(b.size.width, b.size.height) / 2);
        }
        painter.drawImage(placed.image, placed.imageRect, options);
    }
    // The title is drawn after the image, so it sits on top of it.
    if (placed.title.image) painter.drawImage(placed.title.image, placed.title.rect);
}

std::vector<DrawnText> Button::drawnTexts(double scale) const {
    return {drawnTitle(scale)};
}

}  // namespace platform::ui
