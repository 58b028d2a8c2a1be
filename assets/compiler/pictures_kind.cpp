// pictures/*.cpp: pictures drawn by code, from the table in assets/src/pictures.
#include "assets/compiler/kinds.h"
#include "assets/compiler/limits.h"
#include "assets/compiler/numbers_file.h"
#include "assets/src/pictures/pictures.h"

namespace assets {

// Draws, checks, writes and remembers the table's pictures one at a time, then shows the
// successful ones on a contact sheet.
void compilePictures(Build& build) {
    ContactSheet sheet("Pictures drawn by code (full screens 1:1, blocks x3, check.dat x2)");
    for (const pictures::Entry& entry : pictures::table()) {
        const std::string name = build.displayName(build.folders().sources / entry.source);
        const SourcePos where{name, 0};
        Image image;
        // Image and palette pointer are declared outside the callback because the sheet needs them
        // after it has ended. The palette is referred to, not copied.
        const Palette* shownWith = nullptr;
        const bool ok = build.compile(name, [&](Unit& unit) {
            const Palette& palette = build.needPalette(entry.palette, where);
            image = entry.draw(build, palette);
            // In each case the size check comes before the write, so a picture of the wrong size
            // does not reach its output file.
            switch (entry.format) {
                case pictures::Format::Screen:
                    checkScreen(image, where);
                    unit.write(entry.output, screenFile(image));
                    break;
                case pictures::Format::Block:
                    checkBlock(image, entry.output, where);
                    unit.write(entry.output, blockFile(image));
                    break;
                case pictures::Format::Numbers:
                    checkLogoColours(image, where);
                    unit.write(entry.output, numbersFile(image));
                    break;
            }
            unit.remember(entry.output, image);
            // Set as the last step, so it is filled in whenever the callback ran to its end.
            shownWith = &palette;
        });
        // After a failure shownWith may still be null and the image incomplete, so neither may be
        // used below.
        if (!ok) continue;
        const int scale = entry.format == pictures::Format::Screen  ? 1
                          : entry.format == pictures::Format::Block ? 3
                                                                    : 2;
        sheet.add(image, *shownWith, std::string(entry.output) + " (" + entry.palette + ")", scale,
                  Backdrop::Opaque);
    }
    build.writeSheet("pictures", sheet);
}

}  // namespace assets
