// fmv/zorvan.fli: the intro's frames (assets/src/pictures/intro.cpp) encoded as a 320 x 200 FLI
// with the codec the player plays it with.
#include <string>

#include "assets/compiler/intro_kind.h"
#include "assets/src/pictures/intro.h"
#include "flic/flic.h"

namespace assets {

namespace {

// Flattens the palette to r, g, b triplets: entry i fills bytes i * 3 to i * 3 + 2, so entry 21
// lands in 63 to 65. The levels are copied as they are, without the level8 step the icons use.
std::array<std::uint8_t, 768> levels(const std::array<Rgb, 256>& colours) {
    std::array<std::uint8_t, 768> result{};
    for (int i = 0; i < 256; ++i) {
        result[i * 3] = colours[i].r;
        result[i * 3 + 1] = colours[i].g;
        result[i * 3 + 2] = colours[i].b;
    }
    return result;
}

}  // namespace

void compileIntro(Build& build) {
    const std::string name = build.displayName(build.folders().sources / "pictures/intro.cpp");
    ContactSheet sheet("The intro, fmv/zorvan.fli: every tenth frame and the last (1:1)");
    build.compile(name, [&](Unit& unit) {
        // A missing palette throws here, before anything is handed to the unit, so no film is
        // written.
        const Palette& tavro = build.needPalette("tavro", {name, 0});
        const std::vector<pictures::intro::Frame> frames = pictures::intro::frames(tavro);
        std::vector<flic::Frame> encoded;
        encoded.reserve(frames.size());
        for (const pictures::intro::Frame& frame : frames)
            encoded.push_back({frame.picture.pixels, levels(frame.colours)});
        unit.write("fmv/zorvan.fli",
                   flic::encode(encoded, flic::Format::Fli, pictures::intro::speed));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // i counts from 0 and the labels from 1: 25 frames give 1, 11, 21 and 25, while 21
            // frames give 1, 11 and 21, the last not repeated.
            if (i % 10 != 0 && i + 1 != frames.size()) continue;
            // Each frame carries its own colours, so it is shown through those and not through
            // tavro.
            Palette shown;
            shown.entries = frames[i].colours;
            sheet.add(frames[i].picture, shown, "frame " + std::to_string(i + 1), 1,
                      Backdrop::Opaque);
        }
    });
    build.writeSheet("intro", sheet);
}

}  // namespace assets
