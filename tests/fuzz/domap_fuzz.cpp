// Any text as a location map: DOMAP, then DRAWMAP facing each way in turn, on a headless PC. A
// BASIC error (a missing number, a size or tile number outside the arrays) is an expected
// outcome; anything else is a fault.
#include <memory>

#include "fuzz_support.h"
#include "game/core/state.h"
#include "game/world/map.h"
#include "game/world/render.h"

namespace {

struct Fixture : fuzz::Harness {
    Fixture() : fuzz::Harness("domap-fuzz", "data/fuzz.map") {}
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
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    fixture.write(data, size);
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
