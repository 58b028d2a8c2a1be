// Sources that would break a limit of the game's arrays, or that cannot be read, are refused
// with "file:line: reason", and nothing of theirs is written; the rest is still compiled.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "assets/compiler/limits.h"
#include "tests/assets/assets_test.h"

namespace {

using assets_test::ScratchFolder;
namespace fs = std::filesystem;

// A good palette source: the ramp sets all 256 entries within 0..63. Each case compiles it beside
// the bad source, so tavro.pal shows that the rest still gets through.
const char* const greyPalette = "output tavro.pal\nramp 0..255 0 0 0 -> 63 63 63\n";

// A frame of '.' pixels alone, for cases where only the size matters. The blank line at its end
// lets several frames be joined into one source.
std::string frame(const std::string& name, int width, int height) {
    std::string text = "frame " + name + "\n";
    for (int y = 0; y < height; ++y)
        text += std::string(static_cast<std::size_t>(width), '.') + "\n";
    return text + "\n";
}

std::string grid(const std::string& frames) {
    return "legend: . = 0, x = 1\n" + frames;
}

// The 1-based line of the first line of `text` that starts with `start` (0 for the file).
int lineOf(const std::string& text, const std::string& start) {
    // An empty start stands for a message about the whole file, which carries no line number.
    if (start.empty()) return 0;
    int line = 1;
    for (std::size_t pos = 0; pos < text.size(); ++line) {
        // `pos` is at the start of a line here, so text further along a line cannot match. A start
        // may hold the newline too: "..\n" passes over the row "..." and finds the short row below
        // it.
        if (text.compare(pos, start.size(), start) == 0) return line;
        const auto next = text.find('\n', pos);
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    // No line starts that way, so the case itself is wrong; the test asserts on this before it
    // builds the expected message.
    return -1;
}

// One source that must be refused, with the message expected and the outputs that must stay away.
// The constructor's defaults let a case without a sibling end after `notWritten`.
struct BadSource {
    BadSource(const char* what, std::string file, std::string text, std::string atLine,
              std::string reason, std::vector<std::string> notWritten, std::string sibling = {},
              std::string siblingText = {}, std::string siblingOutput = {})
        : what(what),
          file(std::move(file)),
          text(std::move(text)),
          atLine(std::move(atLine)),
          reason(std::move(reason)),
          notWritten(std::move(notWritten)),
          sibling(std::move(sibling)),
          siblingText(std::move(siblingText)),
          siblingOutput(std::move(siblingOutput)) {}
    // Also the source of the test's name, so its letters and digits must differ from those of
    // every other case.
    const char* what;
    std::string file;  // below the sources folder
    std::string text;
    std::string atLine;  // the start of the line the message names ("" for the whole file)
    std::string reason;
    // Paths below the game folder. All outputs of the bad source belong here, also those of its
    // good frames.
    std::vector<std::string> notWritten;
    std::string sibling;  // a good source beside it, still compiled
    std::string siblingText;
    std::string siblingOutput;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its description
// instead of its raw bytes.
void PrintTo(const BadSource& bad, std::ostream* out) {
    *out << bad.what;
}

const std::vector<BadSource>& badSources() {
    // A block takes width x height + 4 bytes: the 3 x 10 bar needs 34. Some cases fit the buffer
    // and break another rule: the 32 x 74 smiley needs 2372 of 3220 bytes, but from row 127 it
    // would reach 201 rows on a screen of 200, and the 8 x 10 glyph needs 84 of 164 bytes but is
    // one row too tall. To test one limit alone, keep a frame within the others.
    static const std::vector<BadSource> cases{
        {"bar piece over 24 bytes",
         "sprites/bar.txt",
         grid(frame("bar", 3, 10)),
         "frame bar",
         "bar is 34 bytes as a sprite block (3 x 10); BAR holds 24",
         {"sprites/bar.til"},
         "sprites/npc.txt",
         grid(frame("npc1", 20, 32)),
         "sprites/npc1.til"},
        {"smiley frame over 3220 bytes",
         "sprites/smiley.txt",
         grid(frame("smiles1", 57, 57)),
         "frame smiles1",
         "smiles1 is 3253 bytes as a sprite block (57 x 57); SMILE holds 3220",
         {"sprites/smiles1.til"}},
        {"smiley frame off the screen at (144, 127)",
         "sprites/smiley.txt",
         grid(frame("smiles2", 32, 74)),
         "frame smiles2",
         "smiles2 (32 x 74) put at (144, 127) would leave the screen",
         {"sprites/smiles2.til"}},
        {"character sprite over 644 bytes",
         "sprites/zoam.txt",
         grid(frame("zoamsd", 21, 32)),
         "frame zoamsd",
         "zoamsd is 676 bytes as a sprite block (21 x 32); a character sprite array holds 644",
         {"sprites/zoamsd.til"}},
        {"one bad frame keeps the good ones of its file out too",
         "sprites/pointers.txt",
         grid(frame("pointl", 20, 19) + frame("pointr", 40, 20)),
         "frame pointr",
         "pointr is 804 bytes as a sprite block (40 x 20); the pointer buffer holds 684",
         {"sprites/pointl.til", "sprites/pointr.til"}},
        {"glyph over 164 bytes",
         "font/glyphs.txt",
         grid(frame("A", 13, 13)),
         "frame A",
         "A is 173 bytes as a sprite block (13 x 13); LETTER holds 164",
         {"font/A.fnt"},
         "font/more.txt",
         grid(frame("B", 7, 8)),
         "font/B.fnt"},
        {"glyph too tall for the name plate",
         "font/glyphs.txt",
         grid(frame("Q", 8, 10)),
         "frame Q",
         "Q is 8 x 10; a glyph is at most 8 x 9",
         {"font/Q.fnt"}},
        {"glyph no character uses",
         "font/glyphs.txt",
         grid(frame("semicolon", 6, 7)),
         "frame semicolon",
         "no character is drawn with semicolon.fnt",
         {"font/semicolon.fnt"}},
        {"pixel not in the legend",
         "sprites/npc.txt",
         grid("frame npc2\n..x\n.y.\n"),
         ".y.",
         "'y' (column 2) is not in the legend",
         {"sprites/npc2.til"}},
        {"ragged rows",
         "sprites/npc.txt",
         grid("frame npc2\n...\n..\n"),
         "..\n",
         "row is 2 pixels wide; the frame's first row is 3",
         {"sprites/npc2.til"}},
        {"level above 63",
         "palettes/load.txt",
         "output data/load.pal\nramp 0..254 0 0 0 -> 9 9 9\n255 64 0 0\n",
         "255 64",
         "level 64 is outside 0..63",
         {"data/load.pal"}},
        {"palette entries left unset",
         "palettes/load.txt",
         "output data/load.pal\nramp 0..199 0 0 0 -> 9 9 9\n",
         "",
         "entries 200..255 are not set",
         {"data/load.pal"}},
        {"palette entry set twice",
         "palettes/load.txt",
         "output data/load.pal\nramp 0..255 0 0 0 -> 9 9 9\n35 8 7 24\n",
         "35 8",
         "entry 35 is set twice (first on line 2)",
         {"data/load.pal"}},
    };
    return cases;
}

class Refusal : public testing::TestWithParam<BadSource> {};

// Each case builds a small source tree with one bad file, runs the compilers over it and checks
// three things: the exact message, the absence of the bad file's outputs, and the presence of the
// good ones.
TEST_P(Refusal, NamesFileLineAndReasonAndWritesNothingOfTheSource) {
    const BadSource& bad = GetParam();
    ScratchFolder scratch;
    const fs::path sources = scratch.path() / "src", game = scratch.path() / "game";
    scratch.write("src/palettes/tavro.txt", greyPalette);
    scratch.write("src/" + bad.file, bad.text);
    if (!bad.sibling.empty()) scratch.write("src/" + bad.sibling, bad.siblingText);

    // The build reports into this stream, so the messages can be compared as text.
    std::ostringstream errors;
    assets::Build build({sources, game, scratch.path() / "sheets"}, errors);
    build.makeFolders();
    // All three compilers run for every case, whichever of them the bad source belongs to. A
    // refusal must therefore be recorded in the build and not end the run.
    assets::compilePalettes(build);
    assets::compileFont(build);
    assets::compileSprites(build);

    const int line = lineOf(bad.text, bad.atLine);
    ASSERT_GE(line, 0);
    const std::string where =
        build.displayName(sources / bad.file) + (line ? ":" + std::to_string(line) : "");
    // The newline after the reason makes the whole message count: a reason that goes on with more
    // text would not match. Other messages may stand before or after it.
    EXPECT_NE(errors.str().find(where + ": " + bad.reason + "\n"), std::string::npos)
        << errors.str();
    EXPECT_GE(build.errorCount(), 1);
    for (const std::string& output : bad.notWritten)
        EXPECT_FALSE(fs::exists(game / output)) << output;
    // The palette is good in every case, so it must be written even when the other palette source
    // is refused.
    EXPECT_TRUE(fs::exists(game / "tavro.pal"));
    if (!bad.siblingOutput.empty()) {
        EXPECT_TRUE(fs::exists(game / bad.siblingOutput)) << bad.siblingOutput;
    }
}

// GoogleTest accepts only letters, digits and underscores in a test name and requires names to be
// unique. "bar piece over 24 bytes" becomes "barpieceover24bytes"; two descriptions that differ
// only in spaces or punctuation would clash. The cast is needed because std::isalnum is undefined
// for negative char values.
INSTANTIATE_TEST_SUITE_P(BadSources, Refusal, testing::ValuesIn(badSources()),
                         [](const testing::TestParamInfo<BadSource>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// Limits met by the kinds other sources compile into: each either passes or names its reason.
struct LimitCase {
    const char* what;
    // Runs one check at the given position; a refusal shows as a thrown SourceError, a pass as a
    // plain return.
    std::function<void(const assets::SourcePos&)> check;
    std::string reason;  // "" when the value is within the limit
};

TEST(Limits, RefuseValuesOutsideTheGamesArrays) {
    using assets::Image;
    // Most limits are tried on both sides of the edge: tile 72 passes and 73 does not. The output
    // path given to checkBlock selects the limit, so 20 x 40 just fits a tile slot (800 + 4 = 804
    // bytes), while rustle2 at 20 x 21 needs 424 and has only 404. The portrait limit is one of
    // width and height, not of bytes.
    const std::vector<LimitCase> cases{
        {"tile 72", [](auto& at) { assets::checkTileNumber(72, at); }, ""},
        {"empty square", [](auto& at) { assets::checkTileNumber(-1, at); }, ""},
        {"tile 73", [](auto& at) { assets::checkTileNumber(73, at); },
         "tile number 73 is outside -1..72"},
        {"tile -2", [](auto& at) { assets::checkTileNumber(-2, at); },
         "tile number -2 is outside -1..72"},
        {"map 61 x 61", [](auto& at) { assets::checkMapSize(61, 61, at); }, ""},
        {"map 62 wide", [](auto& at) { assets::checkMapSize(62, 20, at); },
         "a map of 62 x 20 squares; a map is 1 x 1 .. 61 x 61"},
        {"music 65535", [](auto& at) { assets::checkMusicSize(65535, at); }, ""},
        {"music 65536", [](auto& at) { assets::checkMusicSize(65536, at); },
         "the music file is 65536 bytes; the music block holds 65535"},
        {"tile 20 x 40", [](auto& at) { assets::checkBlock(Image(20, 40), "map/07.map", at); }, ""},
        {"tile 21 x 40", [](auto& at) { assets::checkBlock(Image(21, 40), "map/07.map", at); },
         "07 is 844 bytes as a sprite block (21 x 40); a tile slot holds 804"},
        {"foliage overlay",
         [](auto& at) { assets::checkBlock(Image(20, 21), "map/rustle2.map", at); },
         "rustle2 is 424 bytes as a sprite block (20 x 21); RUSTLE holds 404"},
        {"portrait 61 x 61",
         [](auto& at) { assets::checkBlock(Image(61, 61), "pics/zoam1.pic", at); }, ""},
        {"portrait 62 x 61",
         [](auto& at) { assets::checkBlock(Image(62, 61), "pics/zoam1.pic", at); },
         "zoam1 is 62 x 61; a portrait is at most 61 x 61"},
        {"logo part", [](auto& at) { assets::checkBlock(Image(45, 45), "pics/blink.pic", at); },
         "blink is 2029 bytes as a sprite block (45 x 45); BLINK holds 2004"},
        {"full screen", [](auto& at) { assets::checkScreen(Image(320, 199), at); },
         "a full-screen picture is 320 x 200, not 320 x 199"},
    };
    // A made-up position: the checks use it only for the front of the message, and no such file is
    // read.
    const assets::SourcePos at{"src/thing.txt", 12};
    for (const LimitCase& c : cases) {
        try {
            c.check(at);
            // Reached only if the check did not throw, so a case that expects a reason fails here.
            EXPECT_EQ(c.reason, "") << c.what << " passed";
        } catch (const assets::SourceError& error) {
            // A value within the limit that is refused fails here as well, because its expected
            // text ends after the position.
            EXPECT_EQ(std::string(error.what()), "src/thing.txt:12: " + c.reason) << c.what;
        }
    }
}

}  // namespace
