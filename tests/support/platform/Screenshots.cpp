/*
 * Writes an RGBA image as a PNG through libpng into a ".part" file beside the target, then renames
 * it onto the path, so a failed write leaves no half-written file there. It returns false on a bad
 * size, an unopened file, a libpng error, a failed close or a failed rename.
 */
#include "tests/support/platform/Screenshots.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace testenv {

bool saveScreenshot(const platform::graphics::Image& image, const std::filesystem::path& path) {
    // A 2 x 2 image needs at least 16 bytes of pixels; shorter buffers are refused before anything
    // is written.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return false;
    std::error_code ec;
    // Folder errors are only kept in ec; a folder that could not be made shows up as fopen
    // failing.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path part = path.string() + ".part";
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(part.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng jumps back here on any error: the struct is freed and the part file closed and
    // removed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        file.reset();
        std::filesystem::remove(part, ec);
        return false;
    }
    png_init_io(png, file.get());
    // The fastest deflate without row filters: about eight times quicker than libpng's
    // defaults (what the game's own encoder uses) for files about half again as large.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(image.width) * 4;
    // Rows go top first, width * 4 bytes apart, so width 100 means 400 bytes a row.
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.rgba.data() + static_cast<size_t>(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may fail only at close, so its result counts; release stops the holder
    // closing the file twice.
    if (std::fclose(file.release()) != 0) return false;
    std::filesystem::rename(part, path, ec);
    return !ec;
}

}  // namespace testenv
