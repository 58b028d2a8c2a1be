// Any text as a location map: DOMAP, then DRAWMAP facing one way (the input's last byte picks
// it) and once more with the view near the far corner, on a headless PC. A BASIC error (a
// missing number, a size or tile number outside the arrays) is an expected outcome; anything
// else is a fault.
//
// The game state is built once; each input starts from an empty map and the view, size and
// facing the state had when it was built, so every run sees the same state before its input.
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "game/core/state.h"
#include "game/world/map.h"
#include "game/world/render.h"

namespace {

struct Fixture : fuzz::Harness {
    Fixture() : fuzz::Harness("domap-fuzz", "data/fuzz.map"), state(pc) {
        // The game folder as seen from its data folder, where DOMAP goes: each input's path is
        // then two look-ups.
        pc.dos().chdir(folder + "/data");
        state.DIRECTORY = "../";
        state.LOC = "fuzz";
        // A small block in every tile slot: drawing really draws, at little cost per square.
        for (int n = 0; n <= 72; ++n) {
            game::setBlockHeader(state.TILES[n], 2, 2);
            for (std::size_t i = game::blockHeaderBytes; i < game::blockHeaderBytes + 4; ++i)
                state.TILES[n][i] = static_cast<std::uint8_t>(n + i);
        }
        state.upcalls.QUIT = [](game::GameState&) { std::abort(); };  // no key is ever pressed
    }

    void reset() {
        // Zero bits are 0.0f; memset is not traced, a loop here would be.
        for (int j = state.MAP.lo2(); j <= state.MAP.hi2(); ++j)
            std::memset(state.MAP.column(j), 0, state.MAP.columnSize() * sizeof(float));
        state.SIZEX = state.SIZEY = 0;
        state.VISIBLEX = state.VISIBLEY = 0;
        state.X = state.Y = 0;
        state.ANIMATION = 0;
    }

    game::GameState state;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    fixture.reset();
    fixture.write(data, size);
    game::GameState& state = fixture.state;
    static const char* const faces[] = {"d", "u", "l", "r"};
    try {
        game::DOMAP(state);
        state.FACE = faces[size ? data[size - 1] % 4 : 0];
        game::DRAWMAP(state, 0, 0);
        // A view near the far corner, as a walk to the edges would leave it.
        state.VISIBLEX = state.SIZEX - 12;
        state.VISIBLEY = state.SIZEY - 10;
        game::DRAWMAP(state, -20, 20);
    } catch (const platform::BasicError&) {
    }
    return 0;
}
