#pragma once
// A push button: a title, an image and a background image for each state, falling back to
// the normal state's. The image and the title sit side by side, centred, or the title under the
// image when asked. Without a highlighted look of its own it darkens while pressed; without a
// disabled look it fades when disabled.
#include <array>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/DrawnText.h"
#include "platform/ui/ViewPainter.h"

namespace platform::ui {

class Button : public Control {
public:
    explicit Button(Rect frame = {});
    const char* className() const override { return "Button"; }

    void setTitle(const std::string& title, ControlState state = ControlState::Normal);
    void setTitleColor(Color color, ControlState state = ControlState::Normal);
    void setImage(ImagePtr image, ControlState state = ControlState::Normal);
    void setBackgroundImage(ImagePtr image, ControlState state = ControlState::Normal);
    // What is set for exactly this state (no fallback).
    std::optional<std::string> titleForState(ControlState state) const { return m_titles[size_t(state)]; }
    ImagePtr imageForState(ControlState state) const { return m_images[size_t(state)]; }
    ImagePtr backgroundImageForState(ControlState state) const { return m_backgrounds[size_t(state)]; }

    // What shows now, after falling back to the normal state.
    std::string currentTitle() const;
    Color currentTitleColor() const;
    ImagePtr currentImage() const;
    ImagePtr currentBackgroundImage() const;

    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size > 0 ? size : 1; }
    bool isBold() const { return m_bold; }
    void setBold(bool bold) { m_bold = bold; }
    // The title under the image, the pair centred both ways (the image beside the title if not).
    bool imageAboveTitle() const { return m_imageAboveTitle; }
    void setImageAboveTitle(bool above) { m_imageAboveTitle = above; }
    ContentMode backgroundContentMode() const { return m_backgroundMode; }
    void setBackgroundContentMode(ContentMode mode) { m_backgroundMode = mode; }

    Size intrinsicContentSize() const override;
    void drawContent(ViewPainter& painter) override;
    // The title as drawn for a target of `scale` pixels per point (no image when it has none):
    // one line, centred beside the image. Its room is the bounds less 2 points on each side.
    DrawnText drawnTitle(double scale) const;
    std::vector<DrawnText> drawnTexts(double scale) const override;

private:
    // Where the image and the title go, side by side in the middle of the button.
    struct ContentPlacement {
        ImagePtr image;
        Rect imageRect;
        DrawnText title;
    };
    ContentPlacement placeContent(double scale) const;
    template <typename T>
    T current(const std::array<T, 4>& values) const;

    std::array<std::optional<std::string>, 4> m_titles;
    std::array<std::optional<Color>, 4> m_titleColors;
    std::array<ImagePtr, 4> m_images;
    std::array<ImagePtr, 4> m_backgrounds;
    double m_fontSize = 17;
    bool m_bold = false;
    bool m_imageAboveTitle = false;
    ContentMode m_backgroundMode = ContentMode::ScaleToFill;
};

}  // namespace platform::ui
