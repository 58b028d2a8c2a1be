// text/*: text files copied into the data folder with DOS line ends.
#include <fstream>
#include <iterator>

#include "assets/compiler/kinds.h"

namespace assets {

void compileTexts(Build& build) {
    for (const auto& path : build.sources("text", "")) {
        const std::string name = build.displayName(path);
        build.compile(name, [&](Unit& unit) {
            const SourceText source = readSource(path, name);
            std::string text;
            for (const std::string& line : source.lines) text += line + "\r\n";
            unit.write("data/" + path.filename().string(), text);
        });
    }
}

}  // namespace assets
