// libpng's writer into memory, shared by the RGB and the indexed writers: a picture becomes the
// bytes of its file, which whoever writes it puts on the disk in one piece. Internal to image/.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

namespace image::png_bytes {

inline void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void noFlush(png_structp) {}

// Sends what `png` writes into `bytes`.
inline void into(png_structp png, std::vector<std::uint8_t>& bytes) {
    png_set_write_fn(png, &bytes, append, noFlush);
}

}  // namespace image::png_bytes
