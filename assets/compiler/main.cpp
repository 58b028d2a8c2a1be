// tavro-assets: compiles the sources in assets/src into the game's data tree.
//
//   tavro-assets --sources DIR --game DIR --sheets DIR [--icons DIR] [--stamp FILE]
//
// Problems are reported as "file:line: reason" on standard error; a source with a problem
// writes nothing, the rest is still compiled, and the exit status is 1. The stamp file is
// written only when everything compiled: the number of files written, then their paths.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "assets/compiler/kinds.h"

namespace {

int usage() {
    std::cerr << "usage: tavro-assets --sources DIR --game DIR --sheets DIR [--icons DIR] [--stamp "
                 "FILE]\n";
    return 2;
}

// The stamp lists what the run wrote, so the data compiler's tests can read the tree back.
void writeStamp(const std::string& path, const assets::Build& build) {
    std::ofstream stamp(path);
    stamp << build.outputs().size() << " files\n";
    for (const std::string& output : build.outputs()) stamp << output << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    assets::Folders folders;
    std::string stamp;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (option == "--sources")
            folders.sources = value;
        else if (option == "--game")
            folders.game = value;
        else if (option == "--sheets")
            folders.sheets = value;
        else if (option == "--icons")
            folders.icons = value;
        else if (option == "--stamp")
            stamp = value;
        else
            return usage();
    }
    if (folders.sources.empty() || folders.game.empty() || folders.sheets.empty()) return usage();

    assets::Build build(folders, std::cerr);
    const int errors = assets::compileAll(build);
    if (!stamp.empty()) std::filesystem::remove(stamp);
    if (errors > 0) {
        std::cerr << "tavro-assets: " << errors << (errors == 1 ? " error" : " errors")
                  << "; those sources wrote nothing\n";
        return 1;
    }
    if (!stamp.empty()) writeStamp(stamp, build);
    return 0;
}
