#pragma once
// A texture handle for the sprite tree: the image it shows and its size in points.
// The renderer uploads the image once and keys its GPU copy by the handle.
#include <memory>
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::sprite {

class Texture {
public:
    Texture(graphics::ImagePtr image, std::string name = {}) : m_image(std::move(image)), m_name(std::move(name)) {
        if (m_image) m_size = {m_image->pointWidth(), m_image->pointHeight()};
    }
    // A texture of a given size without pixels (tests, placeholders).
    Texture(Size size, std::string name) : m_name(std::move(name)), m_size(size) {}

    const graphics::ImagePtr& image() const { return m_image; }
    const std::string& name() const { return m_name; }
    Size size() const { return m_size; }

private:
    graphics::ImagePtr m_image;
    std::string m_name;
    Size m_size;
};

using TexturePtr = std::shared_ptr<const Texture>;

}  // namespace platform::sprite
