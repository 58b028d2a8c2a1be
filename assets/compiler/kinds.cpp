#include "assets/compiler/kinds.h"
#include "assets/compiler/intro_kind.h"
#include "assets/compiler/maps.h"
#include "assets/compiler/score.h"

namespace assets {

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table{
        {"palettes", compilePalettes},
        {"font", compileFont},
        {"sprites", compileSprites},
        {"tiles", compileTiles},
        {"maps", compileMaps},  // after the tiles: its pictures show them
        {"portraits", compilePortraits},
        {"pictures", compilePictures},
        {"intro", compileIntro},
        {"text", compileTexts},
        {"music", compileMusic},
        {"icons", compileIcons},        // after the sprites and portraits it is drawn from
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
