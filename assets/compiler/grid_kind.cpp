/*
 * Turns a folder of grid files into sprite block files and lays the result out on a contact sheet.
 * Each source is its own compile unit, so a refused one leaves the others alone. The returned
 * units keep frames and outputs in step, and addGridSections() relies on that when it pairs them
 * by index.
 */
#include "assets/compiler/grid_kind.h"

#include "assets/compiler/limits.h"

namespace assets {

std::vector<GridUnit> compileGridFolder(Build& build, const std::string& folder,
                                        const std::string& outputFolder,
                                        const std::string& extension,
                                        const std::function<void(const GridFrame&)>& accept) {
    std::vector<GridUnit> units;
    for (const auto& path : build.sources(folder, ".txt")) {
        const std::string name = build.displayName(path);
        // Filled by the body as it goes and dropped unless compile() succeeds, so half-filled
        // units are not returned.
        GridUnit compiled;
        const bool ok = build.compile(name, [&](Unit& unit) {
            const GridFile grid = parseGrid(readSource(path, name));
            compiled.source = name;
            // Points into build, so the units must not outlive it.
            compiled.palette = &build.needPalette(grid.palette, {name, 0});
            for (const GridFrame& frame : grid.frames) {
                const std::string output = outputFolder + "/" + frame.name + extension;
                checkBlock(frame.image, output, frame.where);
                if (accept) accept(frame);
                unit.write(output, blockFile(frame.image));
                unit.remember(output, frame.image);
                compiled.outputs.push_back(output);
            }
            compiled.frames = grid.frames;
        });
        if (ok) units.push_back(std::move(compiled));
    }
    return units;
}

void addGridSections(ContactSheet& sheet, const std::vector<GridUnit>& units, int scale,
                     Backdrop backdrop, int backdropIndex) {
    for (const GridUnit& unit : units) {
        sheet.section(unit.source + "  (through " + unit.palette->output + ")");
        for (std::size_t i = 0; i < unit.frames.size(); ++i) {
            const Image& image = unit.frames[i].image;
            // "sprites/bar.til" at 20 x 24 is labelled "bar.til 20x24"; with no slash, npos + 1 is
            // 0 and the whole path stays.
            const auto slash = unit.outputs[i].rfind('/');
            const std::string label = unit.outputs[i].substr(slash + 1) + " " +
                                      std::to_string(image.width) + "x" +
                                      std::to_string(image.height);
            sheet.add(image, *unit.palette, label, scale, backdrop, backdropIndex);
        }
    }
}

}  // namespace assets
