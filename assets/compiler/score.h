// The game's music: a note list (assets/src/music/*.txt, format in assets/src/music/README.md)
// read into a score of timed notes per instrument, then written as a Standard MIDI File.
//
// The music driver loops a tune at its latest End-of-Track, so a score is always a whole
// number of bars and every note ends by the end of the last bar: the file's tracks all end
// exactly there, and nothing sounds on over the loop point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/compiler/build.h"
#include "assets/compiler/source_error.h"

namespace assets::music {

inline constexpr int ticksPerQuarter = 480;

struct Note {
    std::int64_t start = 0;   // ticks from the start of the tune
    std::int64_t length = 0;  // sounding ticks, at least 1
    int key = 60;             // MIDI key, 60 = C4
    int velocity = 80;        // 1..127
};

struct Track {
    std::string name;
    int channel = 0;   // 0..15 (channel 10 of the General MIDI list, drums, is 9)
    int program = 0;   // 0..127 (General MIDI number minus one)
    int volume = 100;  // controller 7
    int pan = 64;      // controller 10, 64 the centre
    int reverb = 40;   // controller 91
    int chorus = 0;    // controller 93
    std::vector<Note> notes;
};

struct Score {
    std::string title;
    std::string output;  // path in the game folder, "midi/rumbo.MID"
    double bpm = 120;
    int beatsPerBar = 4;
    int beatUnit = 4;              // 2, 4, 8 or 16
    std::int64_t lengthTicks = 0;  // the loop: a whole number of bars
    std::vector<Track> tracks;
    SourcePos form;  // the line of the form, which the file's length answers to
    std::int64_t barTicks() const {
        return std::int64_t{ticksPerQuarter} * 4 * beatsPerBar / beatUnit;
    }
    std::uint32_t microsPerQuarter() const;
};

// Reads a note list; any fault is a SourceError at its line. `defaultOutput` is used when
// the source has no `output` line.
Score parseScore(const SourceText& source, const std::string& defaultOutput);

// The Standard MIDI File of a score: format 1, a tempo track and one track per instrument,
// each starting with its program and controllers and ending at the score's length.
std::vector<std::uint8_t> smfFile(const Score& score);

// parseScore, smfFile and the music block's size limit in one.
std::vector<std::uint8_t> compileMusicSource(const SourceText& source,
                                             const std::string& defaultOutput,
                                             Score* score = nullptr);

}  // namespace assets::music

namespace assets {

// music/*.txt -> midi/*.MID.
void compileMusic(Build& build);

}  // namespace assets
