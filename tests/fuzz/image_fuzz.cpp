// Any file as an image file: loaded into sprite arrays of the sizes the game uses and to its
// stored address, on a headless PC. A BASIC error (a bad mark, data too large for the array or
// the screen, a short file) is an expected outcome; anything else is a fault.
#include <unistd.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/graphics/blit.h"
#include "game/graphics/drawing.h"
#include "game/graphics/image_file.h"
#include "game/graphics/surface.h"
#include "platform/errors.h"
#include "platform/pc.h"

namespace {

struct Fixture {
    Fixture() : pc(options()) {
        char folderName[] = "/tmp/tavro-image-fuzz-XXXXXX";
        if (!::mkdtemp(folderName)) std::abort();
        folder = folderName;
        file = folder + "/fuzz.til";
        pc.video().setMode(0x13);
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static platform::PcOptions options() {
        platform::PcOptions o;
        o.video = platform::VideoKind::Headless;
        o.clock = platform::ClockKind::Virtual;
        o.audio.kind = platform::AudioKind::None;
        return o;
    }
    platform::Pc pc;
    std::string folder;
    std::string file;
};

template <class Action>
void expectingBasicErrors(Action action) {
    try {
        action();
    } catch (const platform::BasicError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    std::FILE* out = std::fopen(fixture.file.c_str(), "wb");
    if (!out) std::abort();
    if (size && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    // A glyph, a character sprite, a tile slot and a portrait buffer, each drawn after loading
    // as the game draws them: clipped with a transparent colour, and opaque.
    for (const std::size_t bytes :
         {std::size_t{164}, std::size_t{644}, std::size_t{804}, std::size_t{1801 * 4}}) {
        std::vector<std::uint8_t> array(bytes);
        expectingBasicErrors([&] {
            game::loadImage(fixture.pc, fixture.file, array);
            game::BLASTPUT(game::screenView(fixture.pc), array, 150, 90, 0);
            game::putBlock(game::screenView(fixture.pc), array, 5, 72);
        });
    }
    expectingBasicErrors([&] { game::loadImageToScreen(fixture.pc, fixture.file); });
    if (fixture.pc.dos().isOpen(1)) std::abort();  // every load closes its file
    return 0;
}
