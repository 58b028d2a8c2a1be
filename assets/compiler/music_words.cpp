// The words of a note list: names, numbers, pitch and length words, and the quarters and bars
// its messages count in.
#include <algorithm>
#include <cctype>
#include <numeric>

#include "assets/compiler/music_reader.h"

namespace assets::music::notelist {

// ---------------------------------------------------------------------------------------------
// Words

// '#' starts a comment only at the start of a word, so sharps (C#5) stay.
std::string withoutComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return trim(std::string_view(line).substr(0, i));
    return trim(line);
}

// Define names stop at a sign, which starts a shift ($arp-2).
bool isDefineName(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
    });
}

bool isName(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '\'' || c == '-';
    });
}

std::optional<int> integer(const std::string& text) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    std::size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (start == text.size()) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    return std::stoi(text);
}

int rangedInteger(const std::string& text, int low, int high, const std::string& what,
                  const SourcePos& where) {
    const auto value = integer(text);
    if (!value || *value < low || *value > high)
        fail(where, what + " must be a whole number " + std::to_string(low) + ".." +
                        std::to_string(high) + ", not \"" + text + "\"");
    return *value;
}

// Bar lines, chord brackets and ties are words of their own even when written against a note.
std::vector<std::string> barWords(const std::string& text) {
    std::string spaced;
    for (char c : text) {
        if (c == '|' || c == '[' || c == ']' || c == '~') {
            spaced += ' ';
            spaced += c;
            spaced += ' ';
        } else {
            spaced += c == ',' ? ' ' : c;
        }
    }
    return words(spaced);
}

// ---------------------------------------------------------------------------------------------
// Pitches and lengths

namespace {

struct DrumName {
    const char* name;
    int key;
};

// The General MIDI percussion keys (channel 10) by the names a note list may use.
constexpr DrumName drumNames[] = {
    {"kick", 36},          {"side-stick", 37},     {"snare", 38},         {"clap", 39},
    {"tom-low", 45},       {"hihat", 42},          {"hihat-pedal", 44},   {"hihat-open", 46},
    {"tom-mid", 47},       {"tom-high", 50},       {"crash", 49},         {"ride", 51},
    {"ride-bell", 53},     {"tambourine", 54},     {"splash", 55},        {"cowbell", 56},
    {"bongo-high", 60},    {"bongo-low", 61},      {"conga-mute", 62},    {"conga-high", 63},
    {"conga-low", 64},     {"timbale-high", 65},   {"timbale-low", 66},   {"agogo-high", 67},
    {"agogo-low", 68},     {"cabasa", 69},         {"maracas", 70},       {"shaker", 70},
    {"whistle-short", 71}, {"whistle-long", 72},   {"guiro-short", 73},   {"guiro-long", 74},
    {"claves", 75},        {"woodblock-high", 76}, {"woodblock-low", 77}, {"cuica-mute", 78},
    {"cuica-open", 79},    {"triangle-mute", 80},  {"triangle", 81},      {"chimes", 84},
};

// "C4" = 60, "F#3", "Bb5", "C-1" = 0; nullopt when `text` is not a note name.
std::optional<int> noteName(const std::string& text) {
    static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return std::nullopt;
    int key = steps[text[0] - 'A'];
    std::size_t pos = 1;
    while (pos < text.size() && (text[pos] == '#' || text[pos] == 'b')) {
        key += text[pos] == '#' ? 1 : -1;
        ++pos;
    }
    if (pos - 1 > 2) return std::nullopt;
    const auto octave = integer(text.substr(pos));
    if (!octave || text[pos] == '+' || *octave < -1 || *octave > 9) return std::nullopt;
    return key + (*octave + 1) * 12;
}

std::optional<int> drumKey(const std::string& text) {
    for (const DrumName& drum : drumNames)
        if (text == drum.name) return drum.key;
    return std::nullopt;
}

}  // namespace

// A pitch word (note name, shifted by `transpose`, or drum name); nullopt when it is none.
std::optional<int> pitch(const Token& token, const SourcePos& where) {
    if (const auto drum = drumKey(token.text)) return drum;
    const auto key = noteName(token.text);
    if (!key) return std::nullopt;
    const int shifted = *key + token.transpose;
    if (shifted < 0 || shifted > 127)
        fail(where, token.text +
                        (token.transpose ? " shifted by " + std::to_string(token.transpose)
                                         : std::string()) +
                        " lies outside the MIDI keys C-1..G9");
    return shifted;
}

// "q", "h.", "et" (eighth triplet), "q+e"; nullopt when `text` is not a length.
std::optional<std::int64_t> noteLength(const std::string& text) {
    std::int64_t total = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        if (pos == text.size()) return std::nullopt;  // empty piece ("q+")
        std::int64_t piece = 0;
        switch (text[pos]) {
            case 'w':
                piece = ticksPerQuarter * 4;
                break;
            case 'h':
                piece = ticksPerQuarter * 2;
                break;
            case 'q':
                piece = ticksPerQuarter;
                break;
            case 'e':
                piece = ticksPerQuarter / 2;
                break;
            case 's':
                piece = ticksPerQuarter / 4;
                break;
            default:
                return std::nullopt;
        }
        ++pos;
        if (pos < text.size() && text[pos] == 't') {
            piece = piece * 2 / 3;
            ++pos;
        }
        std::int64_t dot = piece;
        for (int dots = 0; pos < text.size() && text[pos] == '.'; ++dots, ++pos) {
            if (dots == 3) return std::nullopt;
            dot /= 2;
            piece += dot;
        }
        total += piece;
        if (pos == text.size()) return total;
        if (text[pos] != '+') return std::nullopt;
        ++pos;
    }
    return std::nullopt;
}

std::optional<int> velocityWord(const std::string& text) {
    if (text.size() < 2 || text[0] != 'v') return std::nullopt;
    const auto value = integer(text.substr(1));
    if (!value || text[1] == '-' || text[1] == '+') return std::nullopt;
    return value;
}

// Ticks as quarters for messages: "3 1/2 quarters".
std::string quarters(std::int64_t ticks) {
    const std::int64_t whole = ticks / ticksPerQuarter;
    std::int64_t rest = ticks % ticksPerQuarter;
    std::string text;
    if (whole > 0 || rest == 0) text = std::to_string(whole);
    if (rest > 0) {
        const std::int64_t divisor = std::gcd(rest, std::int64_t{ticksPerQuarter});
        if (!text.empty()) text += ' ';
        text += std::to_string(rest / divisor) + "/" + std::to_string(ticksPerQuarter / divisor);
    }
    return text + (ticks == ticksPerQuarter ? " quarter" : " quarters");
}

std::string bars(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " bar" : " bars");
}

}  // namespace assets::music::notelist
