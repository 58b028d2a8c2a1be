// Standard MIDI File reading and the looping sequencer behind the music driver. Pure
// computation: times are counted in output samples, and nothing here touches a synthesizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform::midi {

// One channel message (note, key pressure, controller, program, channel pressure, pitch bend)
// at its time in samples from the start of the tune. `data2` is 0 for one-byte messages.
struct Event {
    std::int64_t sample = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    bool operator==(const Event&) const = default;
};

// A tune ready to play: its channel messages in playing order and the length of one pass,
// which is the time of the latest End-of-Track over all tracks.
struct Tune {
    std::vector<Event> events;
    std::int64_t loopSamples = 0;
    bool playable() const { return !events.empty() && loopSamples > 0; }
};

// Reads a Standard MIDI File image: format 0, 1 (or 2, read like 1), any number of tracks
// merged by time, running status, tempo changes from any track applied to all of them, PPQ or
// SMPTE division. System exclusive and meta events other than tempo and End-of-Track are
// skipped. A malformed image (truncated or overlong chunks, missing tracks, bad status or data
// bytes, overlong numbers) yields an empty tune: the driver then plays nothing.
Tune parseSmf(std::span<const std::uint8_t> image, int sampleRate);

// Plays a tune forever: pass n of event e falls on sample n * loopSamples + e.sample, so the
// rhythm continues across the seam. A tune that is not playable produces no events.
class Sequencer {
public:
    Sequencer() = default;
    explicit Sequencer(Tune tune) : tune_(std::move(tune)) {}

    // Back to sample 0 of the first pass.
    void restart() {
        position_ = 0;
        passStart_ = 0;
        next_ = 0;
    }
    // Samples played since the start.
    std::int64_t position() const { return position_; }
    const Tune& tune() const { return tune_; }

    // Calls emit(offset, event) for every event due in the next `frames` samples, in order,
    // `offset` counted from the current position; then moves the position on by `frames`.
    template <class Emit>
    void advance(std::int64_t frames, Emit&& emit) {
        const std::int64_t end = position_ + frames;
        if (tune_.playable()) {
            for (;;) {
                if (next_ == tune_.events.size()) {
                    next_ = 0;
                    passStart_ += tune_.loopSamples;
                }
                const Event& event = tune_.events[next_];
                const std::int64_t at = passStart_ + event.sample;
                if (at >= end) break;
                emit(at - position_, event);
                ++next_;
            }
        }
        position_ = end;
    }

private:
    Tune tune_;
    std::int64_t position_ = 0;
    std::int64_t passStart_ = 0;  // sample at which the current pass began
    std::size_t next_ = 0;        // next event of the current pass
};

}  // namespace platform::midi
