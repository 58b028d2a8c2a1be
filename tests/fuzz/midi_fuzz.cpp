// Any bytes as the image of a Standard MIDI File: read into a tune, which is then sequenced
// for up to three passes. A malformed image gives an empty tune; events come in time order
// within one pass, and sequencing a playable tune emits each event once per pass.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/music/midi_sequencer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::midi;
    Tune tune = parseSmf(std::span<const std::uint8_t>(data, size), 44100);
    for (std::size_t i = 1; i < tune.events.size(); ++i)
        if (tune.events[i].sample < tune.events[i - 1].sample) __builtin_trap();
    if (!tune.events.empty() && tune.events.front().sample < 0) __builtin_trap();
    if (!tune.playable() || tune.events.back().sample >= tune.loopSamples) return 0;
    // Short tunes with many events would take long to play out: a few passes are enough.
    const std::int64_t passes =
        tune.events.size() > 100000 || tune.loopSamples > INT64_MAX / 4 ? 1 : 3;
    Sequencer sequencer(tune);
    std::size_t emitted = 0;
    std::int64_t last = -1;
    sequencer.advance(passes * tune.loopSamples, [&](std::int64_t offset, const Event&) {
        if (offset < last) __builtin_trap();
        last = offset;
        ++emitted;
    });
    if (emitted != static_cast<std::size_t>(passes) * tune.events.size()) __builtin_trap();
    return 0;
}
