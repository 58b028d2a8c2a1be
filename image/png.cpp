/*
 * Turns 8-bit RGB and RGBA pixels into PNG bytes in memory, and reads PNG files back as RGB.
 * encodeRgbPng drives libpng row by row and handles its errors by setjmp, while readPng and
 * encodeRgbaPng use the simplified png_image calls, which report failure by their result.
 */
#include "image/png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "image/png_bytes.h"

namespace image {

std::vector<std::uint8_t> encodeRgbPng(const Picture& picture) {
    std::vector<std::uint8_t> bytes;
    // A longer buffer is accepted and its tail ignored: a 2 x 2 picture needs at least 12 bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3)
        return bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The pointers are tested first because png_jmpbuf needs a live `png`. A later libpng error
    // comes back to this condition with a nonzero value, so one branch cleans up after both cases.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_bytes::into(png, bytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.rgb.data() +
                                                 static_cast<std::size_t>(y) * picture.width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

bool readPng(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    // The size is stored before the pixels are decoded, so `picture` may have changed even when
    // the result is false.
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.aspectHeight = picture.height;
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> encodeRgbaPng(int width, int height,
                                        const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer this call only reports the size needed; the second call fills the buffer
    // and sets `size` to the bytes written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

}  // namespace image
