// The common part of every kind of source written as pixel grids (glyphs, sprites, tiles,
// portraits): each frame of each grid file becomes one image file of one sprite block.
#pragma once

#include <string>
#include <vector>

#include "assets/compiler/build.h"
#include "assets/compiler/pixel_grid.h"

namespace assets {

struct GridUnit {
    std::string source;
    const Palette* palette = nullptr;
    std::vector<GridFrame> frames;
    std::vector<std::string> outputs;  // one per frame
};

// Compiles every "*.txt" grid file of `folder`: frame NAME goes to outputFolder/NAME.extension,
// refused when its block would not fit the array the game loads it into (limits.h). `accept`
// may refuse a frame further (throw a SourceError). Returns the units that compiled.
std::vector<GridUnit> compileGridFolder(Build& build, const std::string& folder,
                                        const std::string& outputFolder,
                                        const std::string& extension,
                                        const std::function<void(const GridFrame&)>& accept = {});

// A sheet section per unit: every frame scaled on the backdrop given.
void addGridSections(ContactSheet& sheet, const std::vector<GridUnit>& units, int scale,
                     Backdrop backdrop, int backdropIndex = 0);

}  // namespace assets
