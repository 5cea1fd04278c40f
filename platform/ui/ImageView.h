#pragma once
// A picture placed by its content mode; with rounded clipping it draws as a rounded image
// (a circle for an avatar).
#include "platform/ui/View.h"
#include "platform/ui/ViewPainter.h"

namespace platform::ui {

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {}, ImagePtr image = nullptr);
    const char* className() const override { return "ImageView"; }

    const ImagePtr& image() const { return m_image; }
    void setImage(ImagePtr image) { m_image = std::move(image); }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode) { m_contentMode = mode; }

    Size intrinsicContentSize() const override;
    void drawContent(ViewPainter& painter) override;

private:
    ImagePtr m_image;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
};

// Draws `image` in `bounds` by `mode`, clipped to the rounded bounds when the view clips.
void drawImageInView(ViewPainter& painter, const View& view, const ImagePtr& image, Rect bounds, ContentMode mode,
                     ImageDrawOptions options = {});

}  // namespace platform::ui
