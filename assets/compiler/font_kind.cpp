// font/*.txt: the glyph files, as pixel grids whose frames are named by the glyph file stems.
#include <algorithm>
#include <cctype>
#include <set>

#include "assets/compiler/font_kind.h"
#include "assets/compiler/grid_kind.h"
#include "assets/compiler/kinds.h"

namespace assets {

namespace {

void addSample(ContactSheet& sheet, const Build& build, const Palette& palette,
               const std::string& label, const std::vector<std::string>& lines, int backdrop,
               int scale) {
    // The 16 is what a one-character line needs. Longer lines add to a margin of four pixels on
    // both sides: 26 letters give 8 + 8 x 26 = 216.
    int width = 16;
    for (const std::string& line : lines)
        width = std::max(width, 8 + glyphAdvance * static_cast<int>(line.size()));
    // The panel is filled with the backdrop index, which shows through the glyphs' index 0, so the
    // sheet can take it as opaque.
    Image panel(width, 4 + 10 * static_cast<int>(lines.size()),
                static_cast<std::uint8_t>(backdrop));
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawText(panel, build, lines[i], 4, 2 + 10 * static_cast<int>(i));
    sheet.add(panel, palette, label, scale, Backdrop::Opaque);
}

}  // namespace

const std::vector<std::string>& glyphStems() {
    // Built on the first call and kept, so the reference stays valid; the order here is the order
    // of the glyphs on the sheet.
    static const std::vector<std::string> stems = [] {
        std::vector<std::string> s;
        for (char c = 'A'; c <= 'Z'; ++c) s.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) s.emplace_back(1, c);
        for (const char* p : {"period", "comma", "apos", "exc", "ques"}) s.emplace_back(p);
        return s;
    }();
    return stems;
}

std::optional<std::string> glyphStem(char c) {
    // The cast keeps toupper defined for chars that are negative when char is signed.
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((up >= 'A' && up <= 'Z') || (up >= '0' && up <= '9')) return std::string(1, up);
    switch (c) {
        case '.':
            return "period";
        case ',':
            return "comma";
        case '\'':
            return "apos";
        case '!':
            return "exc";
        case '?':
            return "ques";
        default:
            return std::nullopt;
    }
}

bool drawText(Image& onto, const Build& build, const std::string& text, int x, int y) {
    bool complete = true;
    for (char c : text) {
        // A character without a stem, such as a space, leaves a gap and still counts as complete;
        // a stem with no picture leaves the same gap but makes the result false.
        if (const auto stem = glyphStem(c)) {
            if (const Image* glyph = build.image("font/" + *stem + ".fnt"))
                onto.put(*glyph, x, y, 0);
            else
                complete = false;
        }
        x += glyphAdvance;
    }
    return complete;
}

// Compiles the glyph files first, then looks for gaps in the set and draws the sheet, since both
// read the pictures that the compile step stored in build. The palettes must have been added
// before.
void compileFont(Build& build) {
    const std::set<std::string> known(glyphStems().begin(), glyphStems().end());
    const std::vector<GridUnit> units =
        compileGridFolder(build, "font", "font", ".fnt", [&](const GridFrame& frame) {
            // Runs inside the unit's compile, so one unknown name refuses the whole source file
            // and not just that frame.
            if (!known.count(frame.name))
                fail(frame.where, "no character is drawn with " + frame.name + ".fnt");
        });
    // A refused source stored no pictures, so its glyphs are reported here too, one error per
    // stem.
    for (const std::string& stem : glyphStems())
        if (!build.image("font/" + stem + ".fnt"))
            build.report(SourceError({build.displayName(build.folders().sources / "font"), 0},
                                     "the glyph " + stem + ".fnt is missing"));

    ContactSheet sheet("Font: the 41 glyphs (x4) and text as the game sets it (x2)");
    const Palette* tavro = build.palette("tavro");
    const Palette* load = build.palette("load");
    // Without a palette its samples are left out, but the sheet is still written.
    if (tavro) {
        sheet.section("glyphs on the dialogue panel's middle blue (152)");
        for (const std::string& stem : glyphStems())
            if (const Image* glyph = build.image("font/" + stem + ".fnt"))
                sheet.add(*glyph, *tavro, stem, 4, Backdrop::Colour, 152);
        sheet.section("samples");
        const std::vector<std::string> text{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789 .,'!?",
                                            "Before you start, you should know that",
                                            "'space' is the action button."};
        addSample(sheet, build, *tavro, "on 158 (darkest panel blue)", text, 158, 2);
        addSample(sheet, build, *tavro, "on 146 (brightest panel blue)", text, 146, 2);
    }
    if (load)
        addSample(sheet, build, *load, "on 35 in load.pal", {"Ding.  Loading completed."}, 35, 2);
    if (tavro)
        addSample(sheet, build, *tavro, "on 16 (black)",
                  {"Start Game", "Load Game", "About", "Quit"}, 16, 2);
    build.writeSheet("font", sheet);
}

}  // namespace assets
