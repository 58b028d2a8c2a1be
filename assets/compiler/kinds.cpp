#include "assets/compiler/kinds.h"

namespace assets {

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table{
        {"palettes", compilePalettes},
        {"font", compileFont},
        {"sprites", compileSprites},
        {"tiles", compileTiles},
        {"portraits", compilePortraits},
        {"pictures", compilePictures},
        {"text", compileTexts},
        {"previews", compilePreviews},  // last: it shows what the others made
    };
    return table;
}

int compileAll(Build& build) {
    build.makeFolders();
    for (const Kind& kind : kinds()) kind.compile(build);
    return build.errorCount();
}

}  // namespace assets
