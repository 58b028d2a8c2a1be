// Any bytes as a PNG file through the readers the flic tool makes animations from: as a picture
// of any colour type, as an indexed picture, and for its "Software" text. Each must refuse what
// it cannot read, and nothing may be read or written out of bounds.
#include "fuzz_support.h"
#include "image/indexed_png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Harness f("png-fuzz", "fuzz.png");
    f.write(data, size);
    std::string error;
    image::ColourPicture colour;
    if (image::readColourPng(f.file, colour, error) &&
        colour.rgba.size() != static_cast<std::size_t>(colour.width) * colour.height * 4)
        std::abort();
    image::IndexedPicture indexed;
    if (image::readIndexedPng(f.file, indexed, error) &&
        indexed.pixels.size() != static_cast<std::size_t>(indexed.width) * indexed.height)
        std::abort();
    image::pngSoftware(f.file);
    return 0;
}
