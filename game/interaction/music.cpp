#include "game/interaction/music.h"

#include <string>

#include "game/core/timing.h"

namespace game {

void LOADANDPLAYMIDI(GameState& state, std::string_view FILENAME, std::vector<std::int16_t>& MIDI) {
    if (state.SOUND != "y") return;
    std::string name(FILENAME);
    if (name.find('.') == std::string::npos) name += ".MID";
    platform::Pc& pc = state.pc;
    // The length test measures without opening for writing (the data tree may be read-only);
    // a file found empty is removed where the folder allows it.
    const std::int32_t length = BYTESREQUIRED(pc, name);
    if (length <= 0 || static_cast<std::uint32_t>(length) > musicFileLimit) return;
    // Load: as much of the file as the block holds, at most 65535 bytes.
    auto* block = reinterpret_cast<std::uint8_t*>(MIDI.data());
    const std::size_t room = MIDI.size() * sizeof(std::int16_t);
    const std::size_t wanted =
        std::min<std::size_t>({static_cast<std::size_t>(length), room, musicFileLimit});
    const int number = pc.dos().freeFile();
    std::size_t got = 0;
    try {
        got = pc.dos().open(number, name, platform::FileMode::ReadOnly).read(block, wanted);
        pc.dos().close(number);
    } catch (const platform::BasicError&) {
        return;  // the driver's loader tested nothing beyond the length
    }
    pc.midi().take(std::span<const std::uint8_t>(block, got));
    pc.midi().start();
}

}  // namespace game
