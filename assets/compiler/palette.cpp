/*
 * Turns a palette source into 256 entries and writes a palette out as text records. Parsing goes
 * through the source once, line by line: the first word selects the directive, colours go through
 * PaletteBuilder, and the named ranges are gathered in the palette beside them. Gaps and a missing
 * output path can be judged only after the last line, so finish must follow the whole pass.
 * Palettes to copy from come through the caller's lookup and must therefore be ready before the
 * parse; paletteDependencies gives their names beforehand.
 */
#include "assets/compiler/palette.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace assets {

namespace {

// Levels stay in floating point until mix has interpolated them, so rounding happens once per
// channel.
struct Fraction {
    double r, g, b;
};

// The whole word must be used up, so "12x" and an empty word fail. A minus sign passes here;
// entryIndex and level turn negative values away with their range checks.
int number(const std::string& word, const SourcePos& where, const char* what) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size())
        fail(where, std::string("expected ") + what + ", found \"" + word + "\"");
    return value;
}

int entryIndex(const std::string& word, const SourcePos& where) {
    const int index = number(word, where, "a palette index");
    if (index < 0 || index > 255) fail(where, "palette index " + word + " is outside 0..255");
    return index;
}

std::pair<int, int> indexRange(const std::string& word, const SourcePos& where) {
    const auto dots = word.find("..");
    if (dots == std::string::npos)
        fail(where, "expected a range FIRST..LAST, found \"" + word + "\"");
    const int first = entryIndex(word.substr(0, dots), where);
    const int last = entryIndex(word.substr(dots + 2), where);
    if (last < first) fail(where, "range " + word + " runs backwards");
    return {first, last};
}

int level(const std::string& word, const SourcePos& where) {
    const int value = number(word, where, "a level");
    if (value < 0 || value > 63) fail(where, "level " + word + " is outside 0..63");
    return value;
}

// "r g b -> r g b -> ..." from words[start...]
std::vector<Fraction> stops(const std::vector<std::string>& w, std::size_t start,
                            const SourcePos& where) {
    std::vector<Fraction> result;
    std::size_t i = start;
    while (true) {
        // This also catches a line without stops and one that ends in "->", before the three words
        // are read.
        if (i + 3 > w.size()) fail(where, "a colour stop needs red, green and blue");
        result.push_back({static_cast<double>(level(w[i], where)),
                          static_cast<double>(level(w[i + 1], where)),
                          static_cast<double>(level(w[i + 2], where))});
        i += 3;
        if (i == w.size()) break;
        if (w[i] != "->")
            fail(where, "expected \"->\" between colour stops, found \"" + w[i] + "\"");
        ++i;
    }
    return result;
}

// Halves round away from zero: 31.5 becomes 32. The clamp keeps the result a valid level before it
// is narrowed to a byte.
std::uint8_t roundLevel(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 63L));
}

Rgb mix(const Fraction& a, const Fraction& b, double t) {
    return {roundLevel(a.r + (b.r - a.r) * t), roundLevel(a.g + (b.g - a.g) * t),
            roundLevel(a.b + (b.b - a.b) * t)};
}

// Position p in 0..segments along the stops, the last stop joining the first when closed.
Rgb along(const std::vector<Fraction>& s, double p, bool closed) {
    // An open run needs at least two stops, or count - 2 would wrap round; parseLine checks this
    // before calling.
    const std::size_t count = s.size();
    auto segment = static_cast<std::size_t>(std::floor(p));
    // The end of an open run has no segment of its own. With three stops, p = 2 would start
    // segment 2, so it is read as segment 1 with t = 1, which gives the last stop exactly.
    if (!closed && segment >= count - 1) segment = count - 2;
    const double t = p - static_cast<double>(segment);
    // The remainders matter for a loop: with two stops, p = 1.5 lies in segment 1, halfway from
    // the second stop back to the first.
    return mix(s[segment % count], s[(segment + 1) % count], t);
}

std::string commentOf(const std::string& line) {
    const auto hash = line.find('#');
    return hash == std::string::npos ? std::string()
                                     : trim(std::string_view(line).substr(hash + 1));
}

// A range set again replaces the name it had.
void addRange(Palette& palette, PaletteRange range) {
    // Both ends must match. A single entry set inside a longer range leaves that range in the list
    // and adds its own beside it.
    std::erase_if(palette.ranges, [&](const PaletteRange& r) {
        return r.first == range.first && r.last == range.last;
    });
    palette.ranges.push_back(std::move(range));
}

// Writes entries into the palette while remembering which source line set them. It keeps
// references, so the source and the palette must outlive it.
class PaletteBuilder {
public:
    PaletteBuilder(const SourceText& source, Palette& palette)
        : source_(source), palette_(palette) {}

    void set(int index, Rgb colour, std::size_t line, bool copied = false) {
        const SourcePos where = source_.at(line);
        // An entry that came from a copy may be replaced, also by another copy. Once an ordinary
        // line has set it, the copied mark is gone and a further setting fails.
        if (setOn_[index] && !copiedEntry_[index])
            fail(where, "entry " + std::to_string(index) + " is set twice (first on line " +
                            std::to_string(setOn_[index]) + ")");
        palette_.entries[index] = colour;
        // Lines are stored counting from 1, which leaves 0 to mean that the entry is not set.
        setOn_[index] = static_cast<int>(line) + 1;
        copiedEntry_[index] = copied;
    }

    void finish() {
        for (int i = 0; i < 256; ++i) {
            if (setOn_[i]) continue;
            // Extends the first gap to its end so that the message names the whole run, for
            // example 40..47; later gaps are not reported in the same go.
            int j = i;
            while (j < 255 && !setOn_[j + 1]) ++j;
            fail({source_.file, 0},
                 "entries " + std::to_string(i) + ".." + std::to_string(j) + " are not set");
        }
        // Source lines come in any order, so the index order that PaletteRange lists promise is
        // made here.
        std::sort(palette_.ranges.begin(), palette_.ranges.end(),
                  [](const PaletteRange& a, const PaletteRange& b) { return a.first < b.first; });
    }

private:
    const SourceText& source_;
    Palette& palette_;
    std::array<int, 256> setOn_{};
    std::array<bool, 256> copiedEntry_{};
};

void parseLine(const SourceText& source, std::size_t line, const PaletteLookup& lookup,
               Palette& palette, PaletteBuilder& builder) {
    const SourcePos where = source.at(line);
    const std::vector<std::string> w = words(stripComment(source.lines[line]));
    if (w.empty()) return;
    // The name is taken from the raw line, because the words above have already lost their
    // comment. Without a comment it is empty.
    const std::string name = commentOf(source.lines[line]);
    if (w[0] == "output") {
        if (w.size() != 2) fail(where, "expected \"output PATH\"");
        palette.output = w[1];
    } else if (w[0] == "copy") {
        if (w.size() != 3) fail(where, "expected \"copy FIRST..LAST PALETTE\"");
        const auto [first, last] = indexRange(w[1], where);
        // An empty lookup function is treated like an unknown palette, since calling it would
        // throw.
        const Palette* from = lookup ? lookup(w[2]) : nullptr;
        if (!from) fail(where, "no palette \"" + w[2] + "\" to copy from");
        for (int i = first; i <= last; ++i) builder.set(i, from->entries[i], line, true);
        // A range that is cut by either end of the copied span is dropped, as its name would no
        // longer fit the entries taken.
        for (const PaletteRange& range : from->ranges)
            if (range.first >= first && range.last <= last) palette.ranges.push_back(range);
    } else if (w[0] == "ramp" || w[0] == "loop") {
        if (w.size() < 2) fail(where, "expected \"" + w[0] + " FIRST..LAST r g b -> r g b ...\"");
        const auto [first, last] = indexRange(w[1], where);
        const std::vector<Fraction> s = stops(w, 2, where);
        const bool closed = w[0] == "loop";
        if (s.size() < 2) fail(where, "a " + w[0] + " needs at least two colour stops");
        const int count = last - first + 1;
        // A loop has one segment more than an open ramp with the same stops: the one from the last
        // stop back to the first.
        const double segments =
            closed ? static_cast<double>(s.size()) : static_cast<double>(s.size() - 1);
        for (int i = 0; i < count; ++i) {
            // A ramp divides by count - 1 so that its last entry lands on the last stop; a loop
            // divides by count so that its last entry stops one step short of the first colour.
            // For ramp 16..31 from 0 to 63, entry 17 has p = 1/15, giving 4.2 and so level 4. For
            // a loop of four entries and two stops, p runs 0, 0.5, 1, 1.5. The maximum avoids
            // dividing by zero in a ramp of one entry, which takes the first stop.
            const double spread = closed ? count : std::max(1, count - 1);
            builder.set(first + i, along(s, i * segments / spread, closed), line);
        }
        addRange(palette, {first, last, name});
    } else {
        if (w.size() != 4)
            fail(where,
                 "expected \"INDEX RED GREEN BLUE\", \"ramp\", \"loop\", \"copy\" or \"output\"");
        // Any first word that is not a directive arrives here, so a misspelt directive followed by
        // three words is reported as a bad palette index.
        const int index = entryIndex(w[0], where);
        builder.set(index,
                    {static_cast<std::uint8_t>(level(w[1], where)),
                     static_cast<std::uint8_t>(level(w[2], where)),
                     static_cast<std::uint8_t>(level(w[3], where))},
                    line);
        addRange(palette, {index, index, name});
    }
}

}  // namespace

Palette parsePalette(const SourceText& source, const std::string& name,
                     const PaletteLookup& lookup) {
    Palette palette;
    palette.name = name;
    PaletteBuilder builder(source, palette);
    for (std::size_t line = 0; line < source.lines.size(); ++line)
        parseLine(source, line, lookup, palette, builder);
    builder.finish();
    if (palette.output.empty()) fail({source.file, 0}, "no \"output\" line names the palette file");
    return palette;
}

// Does not validate: a malformed copy line is passed over here and reported by parsePalette. A
// palette copied from twice is listed twice.
std::vector<std::string> paletteDependencies(const SourceText& source) {
    std::vector<std::string> names;
    for (const std::string& line : source.lines) {
        const std::vector<std::string> w = words(stripComment(line));
        if (w.size() == 3 && w[0] == "copy") names.push_back(w[2]);
    }
    return names;
}

std::string paletteFile(const Palette& palette) {
    std::string text;
    // A record is 12 characters: three levels of three digits, one blank, CR and LF. The buffer
    // below also needs room for the terminating zero.
    text.reserve(256 * 12);
    char record[16];
    for (const Rgb& e : palette.entries) {
        std::snprintf(record, sizeof record, "%03d%03d %03d\r\n", e.r, e.g, e.b);
        text += record;
    }
    return text;
}

}  // namespace assets
