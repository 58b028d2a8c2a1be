/*
 * Carries colours between palette files, the DAC and the caller's variables, one entry at a time.
 * LOADPAL reads 256 text records, has parsePaletteRecord cut each into three levels and sends them
 * on at once. All writing ends in writeEntry, which sets the index and then sends red, green and
 * blue in that order; reading goes through GETPALETTE.
 */
#include "game/palette/palette_store.h"

#include <array>
#include <cmath>
#include <string>

#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

// MID$(record, start, 3) converted by VAL and rounded down.
std::int16_t field(std::string_view record, std::size_t start) {
    const std::string_view text =
        start < record.size() ? record.substr(start, 3) : std::string_view{};
    const double level = std::floor(platform::val(text));
    // Written as a negated range test so that a value that is not a number also raises the error.
    if (!(level >= -32768.0 && level <= 32767.0)) platform::raise(platform::err::Overflow);
    return static_cast<std::int16_t>(level);
}

void writeEntry(platform::Dac& dac, std::int16_t index, std::int16_t red, std::int16_t green,
                std::int16_t blue) {
    dac.setWriteIndex(static_cast<std::uint8_t>(index));
    const std::array<std::uint8_t, 3> levels{static_cast<std::uint8_t>(red),
                                             static_cast<std::uint8_t>(green),
                                             static_cast<std::uint8_t>(blue)};
    dac.writeLevels(levels);
}

}  // namespace

PALTYPE parsePaletteRecord(std::string_view record) {
    PALTYPE levels;
    levels.RED = field(record, 0);
    levels.GREEN = field(record, 3);
    // The character at position 6 is skipped: "010020 030" gives 10, 20 and 30.
    levels.BLUE = field(record, 7);
    return levels;
}

void LOADPAL(platform::Pc& pc, std::string_view FILE) {
    platform::Dos& dos = pc.dos();
    // Frees file number 1 for the open below, and closes whatever other files were open through
    // this Dos object too.
    dos.closeAll();
    platform::ItemReader& records = dos.open(1, FILE, platform::FileMode::Input).items();
    for (int entry = 0; entry < 256; ++entry) {
        const PALTYPE levels = parsePaletteRecord(records.readString());
        // Each entry takes effect as soon as it is read, so an error part way through leaves the
        // earlier entries already changed.
        writeEntry(pc.dac(), static_cast<std::int16_t>(entry), levels.RED, levels.GREEN,
                   levels.BLUE);
    }
    dos.close(1);
}

void GETPALETTE(platform::Pc& pc, std::int16_t COLOUR, std::int16_t& RED, std::int16_t& GREEN,
                std::int16_t& BLUE) {
    platform::Dac& dac = pc.dac();
    dac.setReadIndex(static_cast<std::uint8_t>(COLOUR));
    std::array<std::uint8_t, 3> levels;
    dac.readLevels(levels);
    RED = levels[0];
    GREEN = levels[1];
    BLUE = levels[2];
}

void GET_PAL(platform::Pc& pc, std::int16_t& R, std::int16_t& G, std::int16_t& B, std::int16_t C) {
    // The entry number comes last here but first in GETPALETTE.
    GETPALETTE(pc, C, R, G, B);
}

void WRITE_PAL(platform::Pc& pc, std::int16_t R, std::int16_t G, std::int16_t B, std::int16_t C) {
    writeEntry(pc.dac(), C, R, G, B);
}

void SETPALETTE(platform::Pc& pc, std::int16_t COLOUR, std::int16_t RED, std::int16_t GREEN,
                std::int16_t BLUE, std::string_view COLOR) {
    // Channels outside the tint are written as 0, not left alone: 20, 20, 20 under "purple"
    // becomes 20, 0, 20. Names must match exactly, so "grey" writes nothing while "gray" passes
    // the three levels through.
    if (COLOR == "red")
        writeEntry(pc.dac(), COLOUR, RED, 0, 0);
    else if (COLOR == "green")
        writeEntry(pc.dac(), COLOUR, 0, GREEN, 0);
    else if (COLOR == "blue")
        writeEntry(pc.dac(), COLOUR, 0, 0, BLUE);
    else if (COLOR == "gray")
        writeEntry(pc.dac(), COLOUR, RED, GREEN, BLUE);
    else if (COLOR == "purple")
        writeEntry(pc.dac(), COLOUR, RED, 0, BLUE);
    else if (COLOR == "yellow")
        writeEntry(pc.dac(), COLOUR, RED, GREEN, 0);
}

}  // namespace game
