/*
 * Changes what the screen shows by rewriting colour-table entries, not pixels. FADEOUT and FADEIN
 * follow one pattern: check the range, read it from the DAC, then for each step move the levels in
 * RGBPAL, write the range back and wait. PALMEM links them, since FADEOUT stores the shown colours
 * there and FADEIN uses them as targets, so it must be filled before a FADEIN. BLEACH reuses the
 * kernel's PALMEM as its working table, and BLUESHADE is a plain calculation that touches no
 * hardware.
 */
#include "game/palette/fades.h"

#include <array>
#include <span>

#include "game/core/timing.h"
#include "game/palette/palette_store.h"
#include "platform/dos/errors.h"

namespace game {

namespace {

constexpr int fadeSteps = 64;
constexpr float fadeStepMs = 5;

// A non-empty range must lie inside the tables.
void checkRange(std::int16_t start, std::int16_t end) {
    // A reversed range passes this test: the fades then move no level but still set the DAC index
    // and wait out their steps.
    if (start <= end && (start < 0 || end > 255))
        platform::raise(platform::err::SubscriptOutOfRange);
}

// One index write, then three levels per entry; the port advances the index itself.
void readRange(platform::Dac& dac, std::int16_t start, std::int16_t end, PaletteTable& table) {
    dac.setReadIndex(static_cast<std::uint8_t>(start));
    // Must come before the size is worked out, because a negative count cast to size_t would
    // become huge.
    if (end < start) return;
    std::array<std::uint8_t, 768> levels;
    const auto n = static_cast<std::size_t>(end - start + 1) * 3;
    dac.readLevels(std::span(levels.data(), n));
    for (int i = start; i <= end; ++i) {
        PALTYPE& entry = table[static_cast<std::size_t>(i)];
        // The buffer starts at the range's first entry, not at entry 0: with start 10, entry 12 is
        // found at levels 6 to 8.
        const std::uint8_t* rgb = &levels[static_cast<std::size_t>(i - start) * 3];
        entry.RED = rgb[0];
        entry.GREEN = rgb[1];
        entry.BLUE = rgb[2];
    }
}

void writeRange(platform::Dac& dac, std::int16_t start, std::int16_t end,
                const PaletteTable& table) {
    dac.setWriteIndex(static_cast<std::uint8_t>(start));
    if (end < start) return;
    std::array<std::uint8_t, 768> levels;
    for (int i = start; i <= end; ++i) {
        const PALTYPE& entry = table[static_cast<std::size_t>(i)];
        std::uint8_t* rgb = &levels[static_cast<std::size_t>(i - start) * 3];
        // All three levels go out even when a fade moves just one channel, since the DAC takes
        // entries as whole triples.
        rgb[0] = static_cast<std::uint8_t>(entry.RED);
        rgb[1] = static_cast<std::uint8_t>(entry.GREEN);
        rgb[2] = static_cast<std::uint8_t>(entry.BLUE);
    }
    dac.writeLevels(std::span<const std::uint8_t>(levels.data(),
                                                  static_cast<std::size_t>(end - start + 1) * 3));
}

// Applies `move(current, target)` to each moving level of the range, red, green, blue.
template <class Move>
void moveLevels(FadeChannels channels, std::int16_t start, std::int16_t end, PaletteTable& current,
                const PaletteTable& target, Move move) {
    for (int i = start; i <= end; ++i) {
        PALTYPE& c = current[static_cast<std::size_t>(i)];
        const PALTYPE& t = target[static_cast<std::size_t>(i)];
        if (channels.red) move(c.RED, t.RED);
        if (channels.green) move(c.GREEN, t.GREEN);
        if (channels.blue) move(c.BLUE, t.BLUE);
    }
}

std::int16_t towards(std::int16_t level, std::int16_t goal) {
    // A level already at its goal stays there, so extra passes do no harm.
    return static_cast<std::int16_t>(level < goal ? level + 1 : level > goal ? level - 1 : level);
}

}  // namespace

FadeChannels fadeChannels(std::int16_t KEEPCOLOR) {
    switch (KEEPCOLOR) {
        case 0:
            return {true, true, true};
        case 1:
            return {false, true, true};
        case 2:
            return {true, false, true};
        case 3:
            return {true, true, false};
        case 4:
            return {false, false, true};
        case 5:
            return {false, true, false};
        case 6:
            return {true, false, false};
        default:
            return {};
    }
}

void FADEOUT(Kernel& kernel, std::int16_t KEEPCOLOR, std::int16_t RANGESTART, std::int16_t RANGEEND,
             PaletteTable& RGBPAL, PaletteTable& PALMEM, std::string_view EXIT) {
    checkRange(RANGESTART, RANGEEND);
    platform::Dac& dac = kernel.pc.dac();
    const FadeChannels channels = fadeChannels(KEEPCOLOR);
    // Both tables are read from the hardware before the first step: PALMEM keeps this snapshot
    // while RGBPAL is counted down. Calling this on a black screen therefore replaces the
    // remembered colours with black.
    readRange(dac, RANGESTART, RANGEEND, PALMEM);
    readRange(dac, RANGESTART, RANGEEND, RGBPAL);
    for (int step = 0; step < fadeSteps; ++step) {
        moveLevels(channels, RANGESTART, RANGEEND, RGBPAL, PALMEM,
                   [](std::int16_t& level, std::int16_t) {
                       // Levels fall by one each and stop at 0, so dark colours go black first: a
                       // level of 10 is gone after 10 steps, and one of 63 after 63.
                       if (level > 0) --level;
                   });
        writeRange(dac, RANGESTART, RANGEEND, RGBPAL);
        DELAY(kernel, fadeStepMs);
        // Lets a caller such as RIPPLE spread the fade over its own work; the next call picks up
        // from the levels left in the DAC.
        if (EXIT == "y") return;
    }
}

void FADEIN(Kernel& kernel, std::int16_t KEEPCOLOR, std::int16_t RANGESTART, std::int16_t RANGEEND,
            PaletteTable& RGBPAL, PaletteTable& PALMEM, std::string_view EXIT) {
    checkRange(RANGESTART, RANGEEND);
    platform::Dac& dac = kernel.pc.dac();
    const FadeChannels channels = fadeChannels(KEEPCOLOR);
    // Only RGBPAL is read here, so the climb starts from what is on the screen and PALMEM stays
    // untouched as the target.
    readRange(dac, RANGESTART, RANGEEND, RGBPAL);
    for (int step = 0; step < fadeSteps; ++step) {
        // A level with target T starts to rise at step 64 - T, so all arrive at step 63.
        moveLevels(channels, RANGESTART, RANGEEND, RGBPAL, PALMEM,
                   [step](std::int16_t& level, std::int16_t target) {
                       // Target 20 rises at steps 44 to 63, which is 20 steps from black. Starting
                       // from 5 it gets there at step 58, and the second test then holds it.
                       if (63 - target < step && target > level) ++level;
                   });
        writeRange(dac, RANGESTART, RANGEEND, RGBPAL);
        DELAY(kernel, fadeStepMs);
        if (EXIT == "y") return;
    }
}

void BLEACH(Kernel& kernel, std::string_view COLOR) {
    PaletteTable& colours = kernel.PALMEM;
    for (int i = 0; i < 256; ++i) {
        PALTYPE& entry = colours[static_cast<std::size_t>(i)];
        GETPALETTE(kernel.pc, static_cast<std::int16_t>(i), entry.RED, entry.GREEN, entry.BLUE);
        // Worked out once from the starting colours, so the goal stays fixed while the levels
        // move: 60, 30 and 9 give 33.
        entry.GREY = static_cast<std::int16_t>((entry.RED + entry.GREEN + entry.BLUE) / 3);
    }
    // No level is more than 42 from the mean of the three, so 43 passes always arrive.
    for (int pass = 0; pass <= 42; ++pass) {
        for (int j = 0; j < 256; ++j) {
            PALTYPE& entry = colours[static_cast<std::size_t>(j)];
            entry.RED = towards(entry.RED, entry.GREY);
            entry.GREEN = towards(entry.GREEN, entry.GREY);
            entry.BLUE = towards(entry.BLUE, entry.GREY);
            // The tint affects only what is written to the DAC; the table keeps the full grey
            // levels. PALMEM no longer holds the original colours afterwards, so a FADEIN from it
            // would lead to grey.
            SETPALETTE(kernel.pc, static_cast<std::int16_t>(j), entry.RED, entry.GREEN, entry.BLUE,
                       COLOR);
        }
    }
}

std::int16_t BLUESHADE(std::int16_t BLUE) {
    // DAC levels have six bits, so a level read from the hardware is at most 63 and does not reach
    // this case.
    if (BLUE >= 65) return 0;
    if (BLUE <= 5) return 158;
    // 6..10 -> 157, 11..15 -> 156, ..., 56..60 -> 147, and 61..64 -> 146.
    return static_cast<std::int16_t>(158 - (BLUE - 1) / 5);
}

}  // namespace game
