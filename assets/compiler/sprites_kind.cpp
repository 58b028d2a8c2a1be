// The kinds written as pixel grids whose frames are named by their files' stems: sprites,
// tile graphics and portraits.
#include "assets/compiler/grid_kind.h"
#include "assets/compiler/kinds.h"

namespace assets {

namespace {

// Compiles the whole folder first, then builds one contact sheet from the returned units at scale
// 3, filed under the source folder's name.
void compileGridKind(Build& build, const std::string& folder, const std::string& outputFolder,
                     const std::string& extension, const std::string& title, Backdrop backdrop) {
    const std::vector<GridUnit> units = compileGridFolder(build, folder, outputFolder, extension);
    // With no units there is nothing to show, so no sheet is written.
    if (units.empty()) return;
    ContactSheet sheet(title);
    addGridSections(sheet, units, 3, backdrop);
    build.writeSheet(folder, sheet);
}

}  // namespace

void compileSprites(Build& build) {
    compileGridKind(build, "sprites", "sprites", ".til",
                    "Sprites (x3; the checker shows index 0, which transparent puts skip)",
                    Backdrop::Checker);
}

// Sources come from tiles, but the output folder is map and the extension .map.
void compileTiles(Build& build) {
    compileGridKind(build, "tiles", "map", ".map", "Tile graphics (x3; the checker shows index 0)",
                    Backdrop::Checker);
}

// Opaque shows index 0 as the palette's own colour.
void compilePortraits(Build& build) {
    compileGridKind(build, "portraits", "pics", ".pic", "Portraits (x3, drawn opaque)",
                    Backdrop::Opaque);
}

}  // namespace assets
