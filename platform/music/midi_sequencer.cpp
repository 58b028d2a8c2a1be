// The Standard MIDI File reader. Every read is bounds-checked; the first structural fault
// rejects the whole image, so a damaged file plays nothing rather than something wrong.
#include "platform/music/midi_sequencer.h"

#include <algorithm>
#include <optional>

namespace platform::midi {
namespace {

// Far beyond any real tune, and small enough that time arithmetic below cannot overflow.
constexpr std::uint64_t kMaxTicks = std::uint64_t{1} << 40;
constexpr std::int64_t kMaxSamples = std::int64_t{1} << 46;
constexpr std::uint32_t kDefaultTempo = 500'000;  // microseconds per quarter note (120 bpm)

// Big-endian reads over one span; any read past the end marks the reader failed.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }
    void fail() { ok_ = false; }

    std::uint8_t peek() {
        if (atEnd()) {
            fail();
            return 0;
        }
        return data_[pos_];
    }
    std::uint8_t byte() {
        const std::uint8_t b = peek();
        if (ok_) ++pos_;
        return b;
    }
    std::uint32_t be(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | byte();
        return value;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    std::uint32_t varLength() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        fail();
        return 0;
    }
    std::span<const std::uint8_t> take(std::size_t n) {
        if (!ok_ || n > remaining()) {
            fail();
            return {};
        }
        const auto part = data_.subspan(pos_, n);
        pos_ += n;
        return part;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// An event of one track, before times are known.
struct TrackEvent {
    std::uint64_t tick = 0;
    bool tempo = false;  // a Set Tempo meta event; `tempoValue` holds it
    std::uint32_t tempoValue = 0;
    std::uint8_t status = 0, data1 = 0, data2 = 0;
};

struct Track {
    std::vector<TrackEvent> events;
    std::uint64_t endTick = 0;  // End-of-Track, or the last event when the chunk lacks one
};

int dataBytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Reads one MTrk chunk body; nullopt when it is malformed.
std::optional<Track> readTrack(std::span<const std::uint8_t> body) {
    Reader in(body);
    Track track;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;  // running status; sysex and meta events cancel it
    while (!in.atEnd()) {
        tick += in.varLength();
        if (!in.ok() || tick > kMaxTicks) return std::nullopt;
        std::uint8_t status = in.peek();
        if (status & 0x80) {
            in.byte();
        } else if (running) {
            status = running;
        } else {
            return std::nullopt;  // a data byte with no status to run on
        }
        if (status < 0xF0) {
            running = status;
            TrackEvent event{tick, false, 0, status, 0, 0};
            event.data1 = in.byte();
            if (dataBytes(status) == 2) event.data2 = in.byte();
            if (!in.ok() || ((event.data1 | event.data2) & 0x80)) return std::nullopt;
            track.events.push_back(event);
        } else if (status == 0xF0 || status == 0xF7) {
            running = 0;
            in.take(in.varLength());
        } else if (status == 0xFF) {
            running = 0;
            const std::uint8_t type = in.byte();
            const auto data = in.take(in.varLength());
            if (!in.ok()) return std::nullopt;
            if (type == 0x2F) {
                track.endTick = tick;
                return track;
            }
            if (type == 0x51 && data.size() == 3) {
                const std::uint32_t tempo = data[0] << 16 | data[1] << 8 | data[2];
                if (tempo > 0) track.events.push_back(TrackEvent{tick, true, tempo, 0, 0, 0});
            }
        } else {
            return std::nullopt;  // system common and real-time messages have no place here
        }
        if (!in.ok()) return std::nullopt;
    }
    track.endTick = tick;
    return track;
}

// Converts ticks to samples along the tempo map. Time is kept as an exact fraction
// (`units` / `perSecond` seconds) so no rounding accumulates from event to event.
class TimeBase {
public:
    TimeBase(std::uint16_t division, int sampleRate) : rate_(sampleRate) {
        if (division & 0x8000) {
            // SMPTE: frames per second (29 means 29.97) times ticks per frame; tempo is unused.
            const int fps = -static_cast<std::int8_t>(division >> 8);
            const int ticksPerFrame = division & 0xFF;
            smpte_ = true;
            perTick_ = fps == 29 ? 100 : 1;
            perSecond_ = (fps == 29 ? 2997 : fps) * ticksPerFrame;
        } else {
            perTick_ = kDefaultTempo;
            perSecond_ = static_cast<__int128>(division) * 1'000'000;
        }
    }
    bool valid() const { return perSecond_ > 0 && rate_ > 0; }

    // The sample of `tick`, which must not come before the previous call's.
    std::int64_t sampleAt(std::uint64_t tick) {
        units_ += static_cast<__int128>(tick - lastTick_) * perTick_;
        lastTick_ = tick;
        const __int128 sample = (units_ * rate_ + perSecond_ / 2) / perSecond_;
        return sample > kMaxSamples ? -1 : static_cast<std::int64_t>(sample);
    }
    // A tempo change at the tick of the last sampleAt() call: it shapes only later ticks.
    void setTempo(std::uint32_t microsPerQuarter) {
        if (!smpte_) perTick_ = microsPerQuarter;
    }

private:
    int rate_;
    bool smpte_ = false;
    __int128 perTick_ = 0;    // units per tick
    __int128 perSecond_ = 0;  // units per second
    __int128 units_ = 0;
    std::uint64_t lastTick_ = 0;
};

// Reads the header and every declared track; nullopt when any of it is malformed.
std::optional<std::vector<Track>> readTracks(Reader& in, std::uint16_t& division) {
    if (in.remaining() < 14 || in.be(4) != 0x4D546864) return std::nullopt;  // "MThd"
    const std::uint32_t headerLength = in.be(4);
    if (headerLength < 6) return std::nullopt;
    const auto header = in.take(headerLength);
    if (!in.ok()) return std::nullopt;
    Reader fields(header);
    const std::uint16_t format = fields.be(2);
    const std::uint16_t trackCount = fields.be(2);
    division = fields.be(2);
    if (format > 2 || trackCount == 0) return std::nullopt;

    std::vector<Track> tracks;
    while (tracks.size() < trackCount) {
        const std::uint32_t type = in.be(4);
        const auto body = in.take(in.be(4));
        if (!in.ok()) return std::nullopt;
        if (type != 0x4D54726B) continue;  // "MTrk"; other chunks are skipped
        auto track = readTrack(body);
        if (!track) return std::nullopt;
        tracks.push_back(std::move(*track));
    }
    return tracks;
}

}  // namespace

Tune parseSmf(std::span<const std::uint8_t> image, int sampleRate) {
    Reader in(image);
    std::uint16_t division = 0;
    const auto tracks = readTracks(in, division);
    TimeBase time(division, sampleRate);
    if (!tracks || !time.valid()) return {};

    // Merge by tick; the sort is stable, so equal ticks keep track order, then file order.
    std::vector<TrackEvent> merged;
    std::uint64_t endTick = 0;
    for (const Track& track : *tracks) {
        merged.insert(merged.end(), track.events.begin(), track.events.end());
        endTick = std::max(endTick, track.endTick);
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });

    Tune tune;
    for (const TrackEvent& event : merged) {
        const std::int64_t sample = time.sampleAt(event.tick);
        if (sample < 0) return {};
        if (event.tempo) {
            time.setTempo(event.tempoValue);
        } else {
            tune.events.push_back(Event{sample, event.status, event.data1, event.data2});
        }
    }
    tune.loopSamples = time.sampleAt(endTick);
    if (tune.loopSamples < 0) return {};
    return tune;
}

}  // namespace platform::midi
