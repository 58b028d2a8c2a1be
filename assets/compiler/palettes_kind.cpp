// palettes/*.txt: the palette files (format in palette.h).
#include <map>
#include <set>

#include "assets/compiler/kinds.h"

namespace assets {

namespace {

// Holds the palette sources by file stem, which is also the name other sources copy by. Sources
// are read in the constructor, so compile can look up a dependency whatever its place in the
// order.
class PaletteKind {
public:
    explicit PaletteKind(Build& build) : build_(build) {
        for (const auto& path : build.sources("palettes", ".txt")) {
            const std::string display = build.displayName(path);
            try {
                // A file that cannot be read is reported and left out, and the remaining ones are
                // still loaded.
                sources_.emplace(path.stem().string(), readSource(path, display));
            } catch (const SourceError& error) {
                build.report(error);
            }
        }
    }

    void compileAll() {
        for (const auto& [name, source] : sources_) compile(name);
    }

    void writeSheet() {
        ContactSheet sheet("Palettes: index numbers and the ranges the sources name");
        // A palette that did not compile was never added to the build, so it gets no section.
        for (const auto& [name, source] : sources_)
            if (const Palette* palette = build_.palette(name)) {
                sheet.section(palette->output + "  (" + source.file + ")");
                sheet.addSwatches(*palette);
            }
        build_.writeSheet("palettes", sheet);
    }

private:
    // Compiles `name` after the palettes it copies from.
    void compile(const std::string& name) {
        if (done_.count(name)) return;
        // Marked before the dependencies are visited, so palettes that copy from one another do
        // not recurse for ever. If a and b copy each other, starting at a compiles b first, while
        // a is not yet added.
        done_.insert(name);
        const SourceText& source = sources_.at(name);
        for (const std::string& dependency : paletteDependencies(source))
            if (sources_.count(dependency)) compile(dependency);
        build_.compile(source.file, [&](Unit& unit) {
            Palette palette = parsePalette(
                source, name, [&](const std::string& other) { return build_.palette(other); });
            // The file text must be made before the palette is moved into the build on the next
            // line.
            unit.write(palette.output, paletteFile(palette));
            build_.addPalette(std::move(palette));
        });
    }

    Build& build_;
    std::map<std::string, SourceText> sources_;
    std::set<std::string> done_;
};

}  // namespace

void compilePalettes(Build& build) {
    PaletteKind kind(build);
    kind.compileAll();
    kind.writeSheet();
}

}  // namespace assets
