// Any file as an image file: loaded into sprite arrays of the sizes the game uses and to its
// stored address, on a headless PC. A BASIC error (a bad mark, data too large for the array or
// the screen, a short file) is an expected outcome; anything else is a fault.
#include <array>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "game/graphics/blit.h"
#include "game/graphics/drawing.h"
#include "game/graphics/image_file.h"
#include "game/graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Harness fixture("image-fuzz", "fuzz.til");
    // Set once: graphics mode, and the folder of the input, so that its name is one look-up.
    static bool ready =
        (fixture.pc.video().setMode(0x13), fixture.pc.dos().chdir(fixture.folder), true);
    (void)ready;
    fixture.write(data, size);

    // A glyph, a character sprite, a tile slot and a portrait buffer, each drawn after loading
    // as the game draws them: clipped with a transparent colour, and opaque.
    // Each array exactly sized, so that the sanitizer sees any access outside it; made once and
    // cleared for each input.
    static std::array<std::vector<std::uint8_t>, 4> arrays = {
        std::vector<std::uint8_t>(164), std::vector<std::uint8_t>(644),
        std::vector<std::uint8_t>(804), std::vector<std::uint8_t>(1801 * 4)};
    for (std::vector<std::uint8_t>& array : arrays) {
        std::memset(array.data(), 0, array.size());
        fuzz::expectingBasicErrors([&] {
            game::loadImage(fixture.pc, "fuzz.til", array);
            game::BLASTPUT(game::screenView(fixture.pc), array, 150, 90, 0);
            game::putBlock(game::screenView(fixture.pc), array, 5, 72);
        });
    }
    fuzz::expectingBasicErrors([&] { game::loadImageToScreen(fixture.pc, "fuzz.til"); });
    if (fixture.pc.dos().isOpen(1)) std::abort();  // every load closes its file
    return 0;
}
