// The game state: the variables every routine of the game reads and writes, allocated and
// zero-filled when the program starts. One object; the game's procedures share it (a test
// makes its own).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/kernel.h"
#include "game/graphics/surface.h"
#include "platform/dos/arrays.h"
#include "platform/dos/errors.h"

namespace game {

// Raw storage for one sprite block of up to N bytes (header included).
template <std::size_t N>
using BlockStorage = std::array<std::uint8_t, N>;

inline constexpr std::size_t characterBlockBytes = 644;  // 161 cells of 32 bits: 20 x 32 pixels
inline constexpr std::size_t tileBlockBytes = 804;       // 201 cells: up to 800 pixels
inline constexpr std::size_t overlayBlockBytes = 404;    // 101 cells: one 20 x 20 block

using CharacterBlock = BlockStorage<characterBlockBytes>;
using TileBlock = BlockStorage<tileBlockBytes>;
using OverlayBlock = BlockStorage<overlayBlockBytes>;

// Slots indexed by a declared range (first..last); an index outside it is error 9.
template <class T, int First, int Last>
class Slots {
public:
    T& operator[](int i) {
        if (i < First || i > Last) platform::raise(platform::err::SubscriptOutOfRange);
        return slots_[static_cast<std::size_t>(i - First)];
    }
    const T& operator[](int i) const { return const_cast<Slots&>(*this)[i]; }

private:
    std::array<T, static_cast<std::size_t>(Last - First + 1)> slots_{};
};

// The error handler the platform's errors go to; arming one replaces the previous one.
enum class ErrorTrap { None, PALNF, TEXTNF, ERRTRAP };

struct GameState {
    explicit GameState(platform::Pc& machine) : kernel(machine), pc(machine) {}

    Kernel kernel;  // DELAY's calibration and the palette library's own pair
    platform::Pc& pc;

    // Off-screen buffers: BUFFER1 the background, BUFFER2 the frame being composed. They are
    // released and re-created around the logo scene, the intro and the loading screen's ripple.
    Surface BUFFER1;
    Surface BUFFER2;

    // The main module's palette pair, passed to every fade it calls.
    PaletteTable RGBPAL{};
    PaletteTable PALMEM{};

    // The glyph buffer: 41 cells of 32 bits.
    BlockStorage<164> LETTER{};

    // Configuration (tavro.cfg).
    std::string DIRECTORY;
    std::string SOUND;
    std::int16_t SPEED = 0;

    // Location, player and non-player character.
    std::string LOC;
    platform::Array2<float> MAP{-1, 60, -1, 60};
    platform::Array2<float> VISIBLE{-1, 60, -1, 60};
    float SIZEX = 0, SIZEY = 0;
    std::int16_t MAPX = 0, MAPY = 0;
    std::int16_t X = 0, Y = 0;
    float VISIBLEX = 0, VISIBLEY = 0;
    std::int16_t PUTX = 0, PUTY = 0;
    std::string FACE;
    std::string PRESENT;  // the character-present flag: "y" while the location shows its character
    std::int16_t NX = 0, NY = 0;
    float NPC = 0;
    std::int16_t ANIMATION = 0;

    // Sprite storage, filled once by the loading screen.
    CharacterBlock ZOAMSD{}, ZOAMSU{}, ZOAMSL{}, ZOAMSR{};
    CharacterBlock ZOAMSD2{}, ZOAMSU2{}, ZOAMSL2{}, ZOAMSR2{};
    Slots<CharacterBlock, 1, 5> ZOAMD, ZOAMU, ZOAML, ZOAMR;  // walking frames 1..5
    CharacterBlock ZOAMX1{};
    Slots<CharacterBlock, 0, 6> NPCS;  // slots 1..5 hold the five characters
    CharacterBlock NPC1B{};
    Slots<TileBlock, 0, 72> TILES;
    TileBlock PATCHB{}, PATCHC{}, FRPLCLB{}, FRPLCLC{}, FRPLCRB{}, FRPLCRC{};
    TileBlock WLB{}, WLC{}, WRB{}, WRC{}, WUB{}, WUC{}, WDB{}, WDC{};
    OverlayBlock RUSTLE{}, RUSTLE2{};

    // Dialogue and scenes.
    float PICNUM = 0;
    float ATALK = 0, HTALK = 0, JTALK = 0, NTALK = 0, PTALK = 0;

    // Glyph and portrait files kept once read, so that typing does not reopen them for every
    // character: what the load left in the file's buffer, by folder and upper-cased
    // file name. A file is still read (and its errors raised) the first time it is needed.
    std::map<std::string, std::vector<std::uint8_t>> imageCache;

    // The music block the driver plays from (never freed).
    std::vector<std::int16_t> MIDI;

    // Main loop: passes since the last idle animation cycle.
    float ANIMATE = 0;

    // The armed error trap (none until the start-up's essential-file checks).
    ErrorTrap trap = ErrorTrap::None;

    // Routines of the upper layers that the lower ones call: the map renderer ends the game
    // with QUIT when Esc is pressed while it draws, and the movement routines start the
    // sleeping scene. The program sets them at start; a test may set its own.
    struct Upcalls {
        std::function<void(GameState&)> QUIT;
        std::function<void(GameState&)> SNOOZE;
    } upcalls;
};

}  // namespace game
