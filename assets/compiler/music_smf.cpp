// Standard MIDI File writing: format 1, a tempo track, then one track per instrument.
#include <algorithm>
#include <map>

#include "assets/compiler/score.h"

namespace assets::music {

namespace {

// One MTrk chunk's events, with delta times and running status.
class TrackChunk {
public:
    void channel(std::int64_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        delta(tick);
        if (status != running_) bytes_.push_back(status);
        running_ = status;
        bytes_.push_back(data1);
        if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) bytes_.push_back(data2);
    }
    void meta(std::int64_t tick, std::uint8_t type, const std::vector<std::uint8_t>& data) {
        delta(tick);
        running_ = 0;  // readers drop running status at a meta event
        bytes_.push_back(0xFF);
        bytes_.push_back(type);
        number(data.size());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    void text(std::int64_t tick, std::uint8_t type, const std::string& text) {
        meta(tick, type, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    void end(std::int64_t tick) { meta(tick, 0x2F, {}); }

    void appendTo(std::vector<std::uint8_t>& file) const {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        const auto size = static_cast<std::uint32_t>(bytes_.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(static_cast<std::uint8_t>(size >> shift));
        file.insert(file.end(), bytes_.begin(), bytes_.end());
    }

private:
    void delta(std::int64_t tick) {
        number(static_cast<std::uint64_t>(tick - last_));
        last_ = tick;
    }
    // A variable-length quantity, seven bits a byte, most significant first.
    void number(std::uint64_t value) {
        std::uint8_t groups[10];
        int count = 0;
        do {
            groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value > 0);
        while (count > 1) bytes_.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
        bytes_.push_back(groups[0]);
    }

    std::vector<std::uint8_t> bytes_;
    std::int64_t last_ = 0;
    std::uint8_t running_ = 0;
};

TrackChunk tempoTrack(const Score& score) {
    TrackChunk chunk;
    if (!score.title.empty()) chunk.text(0, 0x03, score.title);
    std::uint8_t unitPower = 0;
    while ((1 << unitPower) < score.beatUnit) ++unitPower;
    chunk.meta(0, 0x58, {static_cast<std::uint8_t>(score.beatsPerBar), unitPower, 24, 8});
    const std::uint32_t tempo = score.microsPerQuarter();
    chunk.meta(0, 0x51,
               {static_cast<std::uint8_t>(tempo >> 16), static_cast<std::uint8_t>(tempo >> 8),
                static_cast<std::uint8_t>(tempo)});
    chunk.end(score.lengthTicks);
    return chunk;
}

struct KeyEvent {
    std::int64_t tick;
    bool on;
    int key;
    int velocity;
};

// A track's notes as key events in time, releases before strikes at the same tick. Where two
// notes of one key overlap the key is struck again and released only when the last one ends,
// so no release of an earlier note cuts a later one short.
std::vector<KeyEvent> keyEvents(const Track& track) {
    std::vector<KeyEvent> events;
    for (const Note& note : track.notes) {
        events.push_back({note.start, true, note.key, note.velocity});
        events.push_back({note.start + note.length, false, note.key, 0});
    }
    std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : !a.on && b.on;
    });
    std::map<int, int> sounding;
    std::vector<KeyEvent> played;
    for (const KeyEvent& event : events) {
        int& count = sounding[event.key];
        if (event.on) {
            if (count > 0) played.push_back({event.tick, false, event.key, 0});
            played.push_back(event);
            ++count;
        } else if (--count == 0) {
            played.push_back(event);
        }
    }
    return played;
}

TrackChunk instrumentTrack(const Track& track, std::int64_t length) {
    TrackChunk chunk;
    chunk.text(0, 0x03, track.name);
    const auto ch = static_cast<std::uint8_t>(track.channel);
    chunk.channel(0, 0xC0 | ch, static_cast<std::uint8_t>(track.program), 0);
    chunk.channel(0, 0xB0 | ch, 7, static_cast<std::uint8_t>(track.volume));
    chunk.channel(0, 0xB0 | ch, 10, static_cast<std::uint8_t>(track.pan));
    chunk.channel(0, 0xB0 | ch, 91, static_cast<std::uint8_t>(track.reverb));
    chunk.channel(0, 0xB0 | ch, 93, static_cast<std::uint8_t>(track.chorus));
    // Releases as note-ons of velocity 0, so running status covers whole phrases.
    for (const KeyEvent& event : keyEvents(track))
        chunk.channel(event.tick, 0x90 | ch, static_cast<std::uint8_t>(event.key),
                      static_cast<std::uint8_t>(event.on ? event.velocity : 0));
    chunk.end(length);
    return chunk;
}

}  // namespace

std::vector<std::uint8_t> smfFile(const Score& score) {
    const auto tracks = static_cast<std::uint16_t>(score.tracks.size() + 1);
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    file.push_back(static_cast<std::uint8_t>(tracks >> 8));
    file.push_back(static_cast<std::uint8_t>(tracks));
    file.push_back(static_cast<std::uint8_t>(ticksPerQuarter >> 8));
    file.push_back(static_cast<std::uint8_t>(ticksPerQuarter & 0xFF));
    tempoTrack(score).appendTo(file);
    for (const Track& track : score.tracks)
        instrumentTrack(track, score.lengthTicks).appendTo(file);
    return file;
}

}  // namespace assets::music
