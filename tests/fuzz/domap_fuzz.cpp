// Any text as a location map: DOMAP, then DRAWMAP facing each way in turn, on a headless PC. A
// BASIC error (a missing number, a size or tile number outside the arrays) is an expected
// outcome; anything else is a fault.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/core/state.h"
#include "game/world/map.h"
#include "game/world/render.h"
#include "platform/errors.h"
#include "platform/pc.h"

namespace {

struct Fixture {
    Fixture() : pc(options()) {
        char folderName[] = "/tmp/tavro-domap-fuzz-XXXXXX";
        if (!::mkdtemp(folderName)) std::abort();
        folder = folderName;
        std::filesystem::create_directories(folder + "/data");
        file = folder + "/data/fuzz.map";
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
    // A fresh state with a small block in every tile slot, so that drawing really draws.
    std::unique_ptr<game::GameState> freshState() {
        auto state = std::make_unique<game::GameState>(pc);
        state->DIRECTORY = folder + "/";
        state->LOC = "fuzz";
        for (int n = 0; n <= 72; ++n) {
            game::setBlockHeader(state->TILES[n], 20, 20);
            for (std::size_t i = game::blockHeaderBytes; i < 404; ++i)
                state->TILES[n][i] = static_cast<std::uint8_t>(n + i);
        }
        state->upcalls.QUIT = [](game::GameState&) { std::abort(); };  // no key is ever pressed
        return state;
    }
    platform::Pc pc;
    std::string folder;
    std::string file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    std::FILE* out = std::fopen(fixture.file.c_str(), "wb");
    if (!out) std::abort();
    if (size && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
    auto state = fixture.freshState();
    try {
        game::DOMAP(*state);
        for (const char* face : {"d", "u", "l", "r"}) {
            state->FACE = face;
            game::DRAWMAP(*state, 0, 0);
        }
        // A view near the far corner, as a walk to the edges would leave it.
        state->VISIBLEX = state->SIZEX - 12;
        state->VISIBLEY = state->SIZEY - 10;
        game::DRAWMAP(*state, -20, 20);
    } catch (const platform::BasicError&) {
    }
    return 0;
}
