// Location maps: the town and the houses, written as grids of characters, one per square.
//
// src/maps/legend.txt says what every character stands for, for all maps of the folder:
//
//   # comment
//   .  0   grass                      character, tile number (-1 empty, 0..72), what it shows
//   &  41  forest
//
// Every other src/maps/NAME.txt is the map of location NAME (data/NAME.map): its rows, top to
// bottom, one character per square, all of one width; lines starting with '#' are comments and
// empty lines are skipped. A legend character is any printable character but a blank and '#'.
//
// Map file (what DOMAP reads): SIZEX, SIZEY, then SIZEY rows of SIZEX tile numbers, all
// comma-separated, one row to a line, CR LF line ends.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assets/compiler/build.h"
#include "assets/compiler/image.h"
#include "assets/compiler/source_error.h"

namespace assets {

struct MapSymbol {
    int tile = 0;
    std::string name;
    SourcePos where;  // the legend line
};
using MapLegend = std::map<char, MapSymbol>;

MapLegend parseMapLegend(const SourceText& source);

struct LocationMap {
    std::string name;  // the location, also the map file's stem
    int width = 0;
    int height = 0;
    std::vector<int> tiles;  // row by row
    int at(int x, int y) const { return tiles[static_cast<std::size_t>(y * width + x)]; }
};

// The rows of a map source, refused with "file:line: reason" for a character the legend does
// not have, rows of different widths, or a size past 61 x 61.
LocationMap parseLocationMap(const SourceText& source, const std::string& name,
                             const MapLegend& legend);

// The map file's text.
std::string mapFile(const LocationMap& map);

// A character drawn on a map's picture: a 20 x 32 sprite standing on square (x, y).
struct MapFigure {
    const Image* sprite = nullptr;
    int x = 0, y = 0;
};

// The map as the renderer draws it with the view over every square at once: tile graphics in
// their first frame, transparent index 0 and empty squares showing colour 16, then the figures.
// `tileImage` gives a tile's graphic (nullptr when there is none).
Image mapPicture(const LocationMap& map, const std::function<const Image*(int tile)>& tileImage,
                 const std::vector<MapFigure>& figures = {});

// src/maps/*.txt -> data/*.map, and a sheet per map (sheets/map-NAME.png) through tavro.pal.
void compileMaps(Build& build);

}  // namespace assets
