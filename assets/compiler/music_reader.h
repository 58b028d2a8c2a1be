// The note-list reader's pieces that its files share: the words of a line, the parts the lines
// are read into, and the lay-out that turns the parts into a score's timed notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/compiler/score.h"
#include "assets/compiler/source_error.h"

namespace assets::music::notelist {

// A word of a bar line; `transpose` is what the macros it came through shift its pitch by.
struct Token {
    std::string text;
    int transpose = 0;
};

// '#' starts a comment only at the start of a word.
std::string withoutComment(const std::string& line);
bool isDefineName(const std::string& text);  // a define's name
bool isName(const std::string& text);        // a track's, a voice's or a part's name
std::optional<int> integer(const std::string& text);
// `text` as a number low..high; anything else fails at `where`, naming `what`.
int rangedInteger(const std::string& text, int low, int high, const std::string& what,
                  const SourcePos& where);
// A line's words, with bar lines, chord brackets and ties words of their own.
std::vector<std::string> barWords(const std::string& text);
std::optional<int> pitch(const Token& token, const SourcePos& where);
std::optional<std::int64_t> noteLength(const std::string& text);
std::optional<int> velocityWord(const std::string& text);  // "v90"
std::string quarters(std::int64_t ticks);
std::string bars(std::size_t count);

// A note, a chord or a hit within its bar (rests are the gaps between them).
struct Sound {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::vector<int> keys;
    int velocity = 80;
    bool tied = false;
    int line = 0;
};
using Bar = std::vector<Sound>;

struct Voice {
    std::string name;  // "harp" or "harp.low"
    std::size_t track = 0;
    std::vector<Bar> bars;
    int lastLine = 0;
    // What the next note takes unless it says otherwise.
    std::int64_t length = ticksPerQuarter;
    int velocity = 80;
};

struct Part {
    std::string name;
    int line = 0;
    std::map<std::string, Voice> voices;
    std::set<std::string> rewritten;  // voices this part wrote itself (not copied by `like`)
    std::size_t bars = 0;
};

struct TrackSetup {
    Track track;
    int velocity = 80;
    int gate = 90;  // percent of a note's written length that sounds
};

// Plays the parts in the form's order into `score`'s tracks and length; `file` names the
// source in the messages of ties that lead nowhere.
void layOut(const std::vector<std::string>& form, const std::map<std::string, Part>& parts,
            std::vector<TrackSetup>& tracks, const std::string& file, Score& score);

}  // namespace assets::music::notelist
