/*
 * Reads pixel grid text into indexed images and writes an image back as such text. parseGrid walks
 * the lines with one index and picks a branch by how the line begins; a frame line hands over to
 * parseRows, which returns where reading goes on. The legend is shared by the whole file and grows
 * as its lines are met, so a frame is decoded with the characters known at that point and needs
 * its legend above it.
 */
#include "assets/compiler/pixel_grid.h"

#include <cctype>

namespace assets {

namespace {

// A text shorter than the prefix compares unequal, since substr stops at its end.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Reads entries of the form character, '=', number. Blanks and commas are skipped before a
// character, which is why neither can be one.
void parseLegend(std::string_view text, const SourcePos& where,
                 std::map<char, std::uint8_t>& legend) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
        if (i >= text.size()) return;
        // The character is taken before looking for '=', so that '#' can be decided afterwards: "#
        // = 16" defines it, while "# outline" ends the line as a comment.
        const char symbol = text[i++];
        skipBlanks();
        if (i >= text.size() || text[i] != '=') {
            if (symbol == '#') return;  // the rest is a comment
            fail(where, std::string("expected '=' after legend character '") + symbol + "'");
        }
        ++i;
        skipBlanks();
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end == i)
            fail(where, std::string("legend character '") + symbol + "' needs a palette index");
        const int index = std::stoi(std::string(text.substr(i, end - i)));
        if (index > 255)
            fail(where, "palette index " + std::to_string(index) + " is outside 0..255");
        if (!std::isprint(static_cast<unsigned char>(symbol)))
            fail(where, "a legend character must be printable");
        // Assignment rather than insertion lets a later entry redefine a character. Frames already
        // read keep their pixels, since those are stored as indices.
        legend[symbol] = static_cast<std::uint8_t>(index);
        i = end;
    }
}

// Rows run to an empty line or to the next directive.
bool endsRows(const std::string& line) {
    // Trimming means an indented directive also ends the rows. A line that begins with '#' does
    // not, because inside a frame that is a pixel.
    const std::string text = trim(line);
    return text.empty() || startsWith(text, "frame ") || startsWith(text, "legend:") ||
           startsWith(text, "palette:");
}

// Reads the rows of a frame from `line` on; returns the index of the first line after them.
std::size_t parseRows(const SourceText& source, std::size_t line,
                      const std::map<char, std::uint8_t>& legend, GridFrame& frame) {
    std::vector<std::string> rows;
    const std::size_t firstRow = line;
    // Reading starts directly below the frame line, so an empty line there leaves the frame
    // without rows and fails.
    while (line < source.lines.size() && !endsRows(source.lines[line])) {
        // Trailing blanks are cut so that they do not count towards the width. Leading ones stay
        // as pixels and fail later, as a blank cannot be in the legend.
        std::string row = source.lines[line];
        while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.pop_back();
        if (!rows.empty() && row.size() != rows.front().size())
            fail(source.at(line), "row is " + std::to_string(row.size()) +
                                      " pixels wide; the frame's first row is " +
                                      std::to_string(rows.front().size()));
        rows.push_back(std::move(row));
        ++line;
    }
    if (rows.empty()) fail(frame.where, "frame " + frame.name + " has no rows");
    // The rows are known to be equally long here, so the first one gives the width.
    frame.image = Image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const auto found = legend.find(rows[y][x]);
            if (found == legend.end())
                fail(source.at(firstRow + y), std::string("'") + rows[y][x] + "' (column " +
                                                  std::to_string(x + 1) + ") is not in the legend");
            frame.image.at(static_cast<int>(x), static_cast<int>(y)) = found->second;
        }
    // The line that ended the rows is not consumed; parseGrid must still see it, as it may be the
    // next directive.
    return line;
}

}  // namespace

GridFile parseGrid(const SourceText& source) {
    GridFile grid;
    std::map<char, std::uint8_t> legend;
    std::size_t line = 0;
    while (line < source.lines.size()) {
        const std::string text = trim(source.lines[line]);
        const SourcePos where = source.at(line);
        if (text.empty() || text.front() == '#') {
            ++line;
        } else if (startsWith(text, "legend:")) {
            // Passed on with its comment, unlike the palette and frame lines: stripping at '#'
            // would lose an entry that defines that character.
            parseLegend(std::string_view(text).substr(7), where, legend);
            ++line;
        } else if (startsWith(text, "palette:")) {
            grid.palette = trim(stripComment(text.substr(8)));
            if (grid.palette.empty()) fail(where, "\"palette:\" needs a palette name");
            ++line;
        } else if (startsWith(text, "frame ")) {
            const std::vector<std::string> w = words(stripComment(text));
            if (w.size() != 2) fail(where, "expected \"frame NAME\"");
            // Names must be unique within the file because they become output file stems.
            for (const GridFrame& other : grid.frames)
                if (other.name == w[1])
                    fail(where, "frame " + w[1] + " already appears on line " +
                                    std::to_string(other.where.line));
            GridFrame frame{w[1], where, {}};
            line = parseRows(source, line + 1, legend, frame);
            grid.frames.push_back(std::move(frame));
        } else {
            fail(where, "expected \"frame NAME\", \"legend:\", \"palette:\" or a comment");
        }
    }
    if (grid.frames.empty()) fail({source.file, 0}, "holds no frame");
    return grid;
}

std::string formatGridFrame(const std::string& name, const Image& image,
                            const std::map<char, std::uint8_t>& legend) {
    std::map<std::uint8_t, char> symbols;
    // Turns the legend round to go from index to character. When several characters share an
    // index, emplace keeps the first in character order: with '#' and '.' both 0, the output uses
    // '#'.
    for (const auto& [symbol, index] : legend) symbols.emplace(index, symbol);
    std::string text = "frame " + name + "\n";
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // An index without a character is written as '?', which keeps the row's length.
            const auto found = symbols.find(image.at(x, y));
            text += found == symbols.end() ? '?' : found->second;
        }
        text += '\n';
    }
    return text;
}

}  // namespace assets
