/*
 * Writes and reads indexed PNGs, and reads PNGs of other colour types as RGBA, through libpng's
 * row-by-row calls. Encoding builds the whole file in memory, and the disk is touched only once
 * that has succeeded. Each reading function opens a PngReader, sets its own setjmp and reads the
 * header; those that want pixels then check the size, ask for conversions and read the rows. A
 * libpng error goes to onError, which stores the message in the string given when the structure
 * was made and jumps back to that setjmp, where the function returns its failure value.
 */
#include "image/indexed_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/png_bytes.h"

namespace image {
namespace {

// libpng reports errors through a callback that must not return; the message is kept and the
// call unwinds to its setjmp.
void onError(png_structp png, png_const_charp message) {
    // The message is copied before the jump, because libpng may have built it in a buffer on the
    // stack that the jump abandons.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    png_longjmp(png, 1);
}

// Swallows warnings; without a handler libpng would print them to stderr.
void onWarning(png_structp, png_const_charp) {}

// Closes the file on every way out of a scope; a null handle means that nothing is open, or that
// it was already closed by hand.
struct File {
    std::FILE* handle = nullptr;
    ~File() {
        if (handle) std::fclose(handle);
    }
};

// A PNG file open for reading: its signature checked, libpng's structures made and given back
// at the end of the scope. Each reader sets its own setjmp, since libpng unwinds to the
// function that called it.
struct PngReader {
    File file;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    // This body runs before the members are destroyed, so libpng's structures go before the file
    // they read from is closed. Either pointer may still be null when open() failed early.
    ~PngReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    // Errors go to `error`, which must outlive the reader.
    bool open(const std::string& path, std::string& error) {
        file.handle = std::fopen(path.c_str(), "rb");
        if (!file.handle) {
            error = std::strerror(errno);
            return false;
        }
        // These eight bytes are consumed here, so png_set_sig_bytes below must tell libpng that
        // they are gone; otherwise it would look for the signature at byte 8. A file shorter than
        // that counts as no PNG.
        png_byte signature[8];
        if (std::fread(signature, 1, 8, file.handle) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
            error = "not a PNG file";
            return false;
        }
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
        info = png ? png_create_info_struct(png) : nullptr;
        if (!png || !info) {
            error = "out of memory";
            return false;
        }
        png_init_io(png, file.handle);
        png_set_sig_bytes(png, 8);
        return true;
    }
    // After png_read_info: a picture far beyond any screen is refused before memory is taken
    // for it.
    bool tooLarge(std::string& error) const {
        // The product is taken in 64 bits because two 32-bit sides can overflow 32. The limit is
        // inclusive: 4096 x 4096 is exactly 2^24 pixels and passes, 4097 x 4096 is refused.
        if (static_cast<std::uint64_t>(png_get_image_width(png, info)) *
                png_get_image_height(png, info) <=
            std::uint64_t{1} << 24)
            return false;
        error = "picture too large";
        return true;
    }
};

// 16-bit samples whose two bytes are equal are 8-bit levels written wide (v x 257); any other
// sample has no 8-bit form, and the picture is refused rather than rounded.
bool narrowExactly(ColourPicture& picture, std::string& error) {
    const std::size_t samples = picture.rgba.size() / 2;
    // Narrows in place: sample i is read from bytes 2i and 2i + 1 and written to byte i, which
    // never overwrites a byte still to be read. The hex bytes 80 80 become 80; 80 81 fails and
    // empties the pixels.
    for (std::size_t i = 0; i < samples; ++i) {
        if (picture.rgba[2 * i] != picture.rgba[2 * i + 1]) {
            picture.rgba.clear();
            error = "16 bits per channel, levels that 8 bits cannot hold";
            return false;
        }
        picture.rgba[i] = picture.rgba[2 * i];
    }
    picture.rgba.resize(samples);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodeIndexedPng(const IndexedPicture& picture, std::string& error) {
    // The palette has room for 256 entries, and the rows below are found by multiplying by the
    // width, so both counts must hold before anything is read.
    if (picture.width <= 0 || picture.height <= 0 || picture.colours < 1 || picture.colours > 256 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        error = "bad picture dimensions";
        return {};
    }
    std::vector<std::uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return {};
    }
    // Set once both structures exist and before the calls that may jump. An error in any libpng
    // call below arrives here with its message already in `error`.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_bytes::into(png, bytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < picture.colours; ++i)
        colours[i] = {picture.palette[i * 3], picture.palette[i * 3 + 1],
                      picture.palette[i * 3 + 2]};
    png_set_PLTE(png, info, colours, picture.colours);
    png_text text{};
    // The text must be set before png_write_info: pngSoftware looks only ahead of the pixels, and
    // png_write_end is given no info from which it could write a later text.
    if (!picture.software.empty()) {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>("Software");
        text.text = const_cast<char*>(picture.software.c_str());
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.pixels.data() +
                                                 static_cast<std::size_t>(y) * picture.width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

bool writeIndexedPng(const std::string& path, const IndexedPicture& picture, std::string& error) {
    const std::vector<std::uint8_t> bytes = encodeIndexedPng(picture, error);
    // Leaving before fopen keeps an existing file at `path` intact when encoding fails, since "wb"
    // empties it.
    if (bytes.empty()) return false;
    File file;
    file.handle = std::fopen(path.c_str(), "wb");
    if (!file.handle) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.handle) == bytes.size();
    // Saved at once because fclose may change errno. The close is checked as well: buffered bytes
    // may reach the disk only then, and fail there.
    const int writeError = errno;
    const bool closed = std::fclose(file.handle) == 0;
    // The handle is finished with even if fclose failed; File's destructor must not close it a
    // second time.
    file.handle = nullptr;
    if (!written || !closed) {
        error = std::strerror(written ? errno : writeError);
        return false;
    }
    return true;
}

std::string pngSoftware(const std::string& path) {
    std::string error;
    PngReader reader;
    if (!reader.open(path, error)) return "";
    png_structp png = reader.png;
    png_infop info = reader.info;
    std::string software;
    if (setjmp(png_jmpbuf(png))) return "";
    // Stops at the start of the picture data, so no pixels are decoded. If several texts have the
    // key "Software", the last one wins.
    png_read_info(png, info);
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(texts[i].key, "Software") == 0) software = texts[i].text;
    return software;
}

bool readIndexedPng(const std::string& path, IndexedPicture& picture, std::string& error) {
    PngReader reader;
    if (!reader.open(path, error)) return false;
    png_structp png = reader.png;
    png_infop info = reader.info;
    // After the jump only the caller's objects are touched, never locals changed since.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    if (reader.tooLarge(error)) return false;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        error = "not an indexed PNG";
        return false;
    }
    png_set_packing(png);  // 1, 2 and 4 bits per pixel widened to one byte each
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Both sides fit an int: a PNG has no zero side and tooLarge has bounded the product, so
    // neither exceeds 2^24.
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    picture.palette.fill(0);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    picture.colours = count;
    for (int i = 0; i < count && i < 256; ++i) {
        picture.palette[i * 3] = colours[i].red;
        picture.palette[i * 3 + 1] = colours[i].green;
        picture.palette[i * 3 + 2] = colours[i].blue;
    }
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
    // An interlaced picture takes seven passes, any other one. Each pass visits every row of the
    // same buffer, because libpng fills in only that pass's pixels and relies on the earlier ones
    // still being there.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < picture.height; ++y)
            png_read_row(png, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                         nullptr);
    png_read_end(png, nullptr);
    return true;
}

bool readColourPng(const std::string& path, ColourPicture& picture, std::string& error) {
    PngReader reader;
    if (!reader.open(path, error)) return false;
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    if (reader.tooLarge(error)) return false;
    // Depth and type are taken before png_read_update_info, which makes `info` describe the
    // converted rows instead of the file.
    picture.bitDepth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    picture.indexed = type == PNG_COLOR_TYPE_PALETTE;
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    // Only pictures with neither an alpha channel nor a tRNS chunk need the filler; png_set_expand
    // already turns tRNS into alpha.
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);  // 0xFF, or 0xFFFF in 16-bit pictures
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    // 16-bit samples come as two bytes each, high byte first.
    const std::size_t sampleBytes = picture.bitDepth > 8 ? 2 : 1;
    const std::size_t row = static_cast<std::size_t>(picture.width) * 4 * sampleBytes;
    // The buffer is laid out by `row`, so libpng must agree or its rows would overrun or leave
    // gaps. Ten pixels take 40 bytes, or 80 with 16-bit samples.
    if (png_get_rowbytes(png, info) != row) {
        error = "unexpected PNG layout";
        return false;
    }
    picture.rgba.assign(row * picture.height, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < picture.height; ++y)
            png_read_row(png, picture.rgba.data() + y * row, nullptr);
    png_read_end(png, nullptr);
    return sampleBytes == 1 || narrowExactly(picture, error);
}

}  // namespace image
