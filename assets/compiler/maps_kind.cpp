// The location maps kind: src/maps/*.txt -> data/*.map, with a picture of each map.
#include <array>
#include <cstdio>

#include "assets/compiler/maps.h"

namespace assets {

namespace {

namespace fs = std::filesystem;

constexpr const char* legendFile = "legend.txt";

std::string tilePath(int tile) {
    char name[16];
    std::snprintf(name, sizeof name, "map/%02d.map", tile);
    return name;
}

// Who the game shows where, for the pictures: the character of each house on the square it
// stands on when the house is entered, and in the first house the player and the god as play
// begins.
struct Figure {
    const char* location;
    const char* sprite;
    int x, y;
};
constexpr std::array<Figure, 6> figures{{
    {"house_n", "sprites/npc1.til", 7, 5},
    {"house_n", "sprites/zoamsd.til", 5, 6},
    {"house_n1", "sprites/npc2.til", 7, 6},
    {"house_n2", "sprites/npc3.til", 7, 6},
    {"house_n3", "sprites/npc4.til", 7, 6},
    {"house_n4", "sprites/npc5.til", 7, 6},
}};

void writeMapSheet(Build& build, const std::string& source, const LocationMap& map) {
    const Palette* palette = build.palette("tavro");
    if (!palette) return;
    std::vector<MapFigure> shown;
    for (const Figure& f : figures)
        if (map.name == f.location) shown.push_back({build.image(f.sprite), f.x, f.y});
    const Image picture = mapPicture(
        map, [&](int tile) { return build.image(tilePath(tile)); }, shown);
    ContactSheet sheet("Location " + map.name + ": data/" + map.name + ".map, " +
                       std::to_string(map.width) + " x " + std::to_string(map.height) +
                       " squares (x2, animated tiles in their first frame)");
    sheet.section(source + "  (through " + palette->output + ")");
    sheet.add(picture, *palette, "", 2, Backdrop::Opaque);
    build.writeSheet("map-" + map.name, sheet);
}

}  // namespace

void compileMaps(Build& build) {
    const std::vector<fs::path> sources = build.sources("maps", ".txt");
    if (sources.empty()) return;
    const fs::path legendPath = build.folders().sources / "maps" / legendFile;
    MapLegend legend;
    const std::string legendName = build.displayName(legendPath);
    if (!build.compile(legendName,
                       [&](Unit&) { legend = parseMapLegend(readSource(legendPath, legendName)); }))
        return;
    for (const fs::path& path : sources) {
        if (path.filename() == legendFile) continue;
        const std::string name = build.displayName(path);
        LocationMap map;
        const bool ok = build.compile(name, [&](Unit& unit) {
            map = parseLocationMap(readSource(path, name), path.stem().string(), legend);
            unit.write("data/" + map.name + ".map", mapFile(map));
        });
        if (ok) writeMapSheet(build, name, map);
    }
}

}  // namespace assets
