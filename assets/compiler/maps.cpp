#include "assets/compiler/maps.h"

#include <cctype>
#include <cstdlib>

#include "assets/compiler/limits.h"

namespace assets {

namespace {

constexpr int squarePixels = 20;
// 32 rows less the 20 of a square leave 12.
constexpr int characterRise = 12;  // a 32-row character reaches this far into the square above
constexpr std::uint8_t emptyColour = 16;

// Blanks before the '#' don't matter, so a map row whose first visible character is '#' is skipped
// as a comment too.
bool isComment(const std::string& line) {
    const std::string text = trim(line);
    return !text.empty() && text.front() == '#';
}

std::string quoted(char c) {
    return std::string("'") + c + "'";
}

// strtol leaves end at the first character it could not use, so "12x" and "abc" are both refused.
// A number too large for long is clamped by strtol and then fails the range check, which comes
// before the cast to int.
int parseTileNumber(const std::string& word, char symbol, const SourcePos& where) {
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0')
        fail(where, "expected a tile number after " + quoted(symbol) + ", not \"" + word + "\"");
    checkTileNumber(static_cast<double>(value), where);
    return static_cast<int>(value);
}

}  // namespace

MapLegend parseMapLegend(const SourceText& source) {
    MapLegend legend;
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        const std::string& line = source.lines[i];
        if (trim(line).empty() || isComment(line)) continue;
        const SourcePos where = source.at(i);
        const std::vector<std::string> w = words(line);
        // Blank lines were skipped above, so there is a first word with at least one character.
        const char symbol = w[0][0];
        if (w[0].size() != 1 || !std::isprint(static_cast<unsigned char>(symbol)))
            fail(where, "a legend line starts with one printable character, not \"" + w[0] + "\"");
        if (w.size() < 2) fail(where, "expected a tile number after " + quoted(symbol));
        const int tile = parseTileNumber(w[1], symbol, where);
        // A second line for a character is refused even when it gives the same tile; the stored
        // position lets the message point to the first one.
        if (const auto old = legend.find(symbol); old != legend.end())
            fail(where, quoted(symbol) + " already stands for tile " +
                            std::to_string(old->second.tile) + " (line " +
                            std::to_string(old->second.where.line) + ")");
        std::string name;
        // Joins the words from the third on with single blanks, so runs of blanks in the source
        // shrink to one.
        for (std::size_t k = 2; k < w.size(); ++k) name += (k > 2 ? " " : "") + w[k];
        legend[symbol] = {tile, name, where};
    }
    if (legend.empty()) fail({source.file, 0}, "holds no legend line");
    return legend;
}

LocationMap parseLocationMap(const SourceText& source, const std::string& name,
                             const MapLegend& legend) {
    LocationMap map;
    map.name = name;
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        // Blanks are cut at the end of the row only; those at the start stay and count as squares.
        std::string row = source.lines[i];
        while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.pop_back();
        if (row.empty() || isComment(row)) continue;
        const SourcePos where = source.at(i);
        const int width = static_cast<int>(row.size());
        // Height 0 marks the first row, which sets the width that later rows must match.
        if (map.height == 0) {
            checkMapSize(width, 1, where);
            map.width = width;
        } else if (width != map.width) {
            fail(where, "row is " + std::to_string(width) +
                            " squares wide; the map's first row is " + std::to_string(map.width));
        }
        // Checked with the new row counted in before its tiles are added, so a 62nd row is refused
        // at its own line.
        checkMapSize(map.width, map.height + 1, where);
        for (std::size_t x = 0; x < row.size(); ++x) {
            const auto found = legend.find(row[x]);
            if (found == legend.end())
                fail(where, quoted(row[x]) + " (column " + std::to_string(x + 1) +
                                ") is not in the legend");
            map.tiles.push_back(found->second.tile);
        }
        ++map.height;
    }
    if (map.height == 0) fail({source.file, 0}, "holds no rows");
    return map;
}

// The size comes first, then the rows: a 3 x 2 map starts with "3,2" and has two lines of three
// numbers, with no comma at a line's end.
std::string mapFile(const LocationMap& map) {
    std::string text = std::to_string(map.width) + "," + std::to_string(map.height) + "\r\n";
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x) {
            if (x > 0) text += ',';
            text += std::to_string(map.at(x, y));
        }
        text += "\r\n";
    }
    return text;
}

// Tiles go down first and figures last, so that no tile covers a character. Index 0 is passed to
// put as the transparent one, which lets the background or the tile below show through.
Image mapPicture(const LocationMap& map, const std::function<const Image*(int tile)>& tileImage,
                 const std::vector<MapFigure>& figures) {
    Image picture(map.width * squarePixels, map.height * squarePixels, emptyColour);
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            const int tile = map.at(x, y);
            if (tile < 0) continue;
            if (const Image* graphic = tileImage(tile))
                picture.put(*graphic, x * squarePixels, y * squarePixels, 0);
        }
    // A figure without a sprite is left out. One on square (7, 5) is put at x = 140, y = 100 - 12
    // = 88, so its 32 rows end at 120, the lower edge of its square.
    for (const MapFigure& figure : figures)
        if (figure.sprite)
            picture.put(*figure.sprite, figure.x * squarePixels,
                        figure.y * squarePixels - characterRise, 0);
    return picture;
}

}  // namespace assets
