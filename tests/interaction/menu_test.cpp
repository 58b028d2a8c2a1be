// The title menu: pointers, wrapping, the press animation, the tints, the About wipe, the ways
// out.
#include "interaction_rig.h"

#include "game/interaction/menu.h"

using namespace interaction_test;

namespace {

constexpr std::uint8_t titleColour = 5;
constexpr std::uint8_t pointerLeft = 200, pointerLeftPressed = 201, pointerRight = 202,
                       pointerRightPressed = 203;

// The test palette as a palette file, so the menu's LOADPAL keeps screenshots readable.
std::string paletteFile() {
    std::string text;
    char record[16];
    for (int i = 0; i < 256; ++i) {
        // Red is the low six bits and green the top two times 21, so both stay within 0 to 63 and
        // no two entries are alike: entry 5 gives 5 and 0, entry 200 gives 8 and 63.
        std::snprintf(record, sizeof record, "%03d%03d %03d\r\n", i & 63, (i >> 6) * 21, testBlue);
        text += record;
    }
    return text;
}

// Writes the palette, title picture and four pointer sprites before any boot, each pointer in its
// own colour so that one pixel tells which sprite stands there.
struct MenuRig : Rig {
    MenuRig() {
        writeTree("tavro.pal", paletteFile());
        writeTree("pics/title.pic",
                  imageFile(std::vector<std::uint8_t>(64000, titleColour), 0xA000, 0));
        writeTree("sprites/pointl.til", spriteFile(4, 4, pointerLeft));
        writeTree("sprites/pointl2.til", spriteFile(4, 4, pointerLeftPressed));
        writeTree("sprites/pointr.til", spriteFile(4, 4, pointerRight));
        writeTree("sprites/pointr2.til", spriteFile(4, 4, pointerRightPressed));
    }
    // Runs the menu with `script`; the status of its way out (-1 when it returned for Start).
    int run(const std::string& script) {
        boot(script);
        try {
            // Leaving the program arrives here as an exception carrying the exit status, while
            // choosing Start is an ordinary return. Quitting gives 0, so -1 keeps the two apart.
            game::MENU(state());
        } catch (const platform::ProgramExit& exit) {
            return exit.status;
        }
        return -1;
    }
    std::uint8_t at(const std::vector<std::uint8_t>& shot, int x, int y) const {
        // A shot is 320 pixels wide, row after row. An empty shot makes at() throw, so callers
        // check for that first.
        return shot.at(static_cast<std::size_t>(y * 320 + x));
    }
};

// Where the pointers stand for each item: left x, right x, y.
struct PointerPlace {
    int left, right, y;
};
constexpr PointerPlace places[] = {
    {97, 204, 125}, {101, 200, 140}, {115, 185, 155}, {119, 180, 170}};

void expectPointersOn(const MenuRig& rig, const std::string& shot, int item,
                      std::uint8_t left = pointerLeft, std::uint8_t right = pointerRight) {
    const auto screen = rig.shot(shot);
    ASSERT_FALSE(screen.empty()) << shot;
    const PointerPlace& p = places[item - 1];
    EXPECT_EQ(rig.at(screen, p.left, p.y), left) << shot;
    EXPECT_EQ(rig.at(screen, p.right, p.y), right) << shot;
    // The unselected places must show the bare title, which proves that the old pointer was erased
    // when the selection moved. The places lie 15 rows apart and the pointers are 4 high, so
    // neighbours cannot overlap.
    for (int other = 1; other <= 4; ++other) {
        if (other != item) {
            EXPECT_EQ(rig.at(screen, places[other - 1].left, places[other - 1].y), titleColour)
                << shot;
        }
    }
}

}  // namespace

TEST(Menu, UpAndDownWrapAroundTheFourItems) {
    MenuRig rig;
    // The items visited are 1, up to 4, down to 1, two down to 3, no move, then 4 and back to 1.
    // Enter on item 1 is Start, hence the -1.
    EXPECT_EQ(rig.run("2000 shot start\n"
                      "2100 key Up\n2200 shot up\n"
                      "2300 key Down\n2400 shot down\n"
                      "2500 key Down Down\n2600 shot about\n"
                      "2700 key Left Right Esc\n2800 shot others\n"
                      "2900 key Down Down\n3000 shot wrapped\n"
                      "3100 key Enter\n"),
              -1);
    expectPointersOn(rig, "start", 1);
    expectPointersOn(rig, "up", 4);
    expectPointersOn(rig, "down", 1);
    expectPointersOn(rig, "about", 3);
    expectPointersOn(rig, "others", 3);  // left, right and Esc do nothing
    expectPointersOn(rig, "wrapped", 1);
}

TEST(Menu, LoadGameShowsThePressAnimationAndStays) {
    MenuRig rig;
    EXPECT_EQ(
        rig.run("2000 key Down Enter\n2200 shot pressed\n3000 shot after\n3100 key Up Space\n"),
        -1);
    // Taken 200 ms after Enter, while the pressed sprites are up. By 3000 the normal ones are back
    // on the same item, and the script can still go up and start with Space.
    expectPointersOn(rig, "pressed", 2, pointerLeftPressed, pointerRightPressed);
    expectPointersOn(rig, "after", 2);
}

TEST(Menu, TintsApplyOnceUntilTheNextCall) {
    MenuRig rig;
    EXPECT_EQ(
        rig.run("2000 key w\n3000 shot gray\n3100 key r\n4000 shot stillGray\n"
                "4100 key X\n4500 shot restored\n4600 key R\n5500 shot noTint\n5600 key Enter\n"),
        -1);
    const auto rgb = [&](const std::string& shot) {
        image::Picture picture;
        EXPECT_TRUE(image::readPng(rig.treePath("shots/" + shot + ".png"), picture)) << shot;
        const std::uint8_t* c = picture.pixel(0, 0);
        // The PNG has eight bits a channel and the palette six, so two bits are shifted away
        // before comparing.
        return std::array<int, 3>{c[0] >> 2, c[1] >> 2, c[2] >> 2};
    };
    // The title colour (5, 0, 40): grey is the mean, 15.
    EXPECT_EQ(rgb("gray"), (std::array<int, 3>{15, 15, 15}));
    // A second tint is ignored while the first is in force. Restoring the colours does not allow
    // another one either, as the last shot shows.
    EXPECT_EQ(rgb("stillGray"), (std::array<int, 3>{15, 15, 15}));
    EXPECT_EQ(rgb("restored"), (std::array<int, 3>{5, 0, 40}));
    EXPECT_EQ(rgb("noTint"), (std::array<int, 3>{5, 0, 40}));
}

TEST(Menu, AboutWipesTheScreenAndStartsOver) {
    MenuRig rig;
    // Even rows first: about half-way through the wipe the even rows are black, the odd ones not.
    EXPECT_EQ(rig.run("2000 key Down Down\n2100 key Enter\n3100 shot wiping\n7000 shot over\n7100 "
                      "key Enter\n"),
              -1);
    const auto wiping = rig.shot("wiping");
    ASSERT_FALSE(wiping.empty());
    EXPECT_EQ(rig.at(wiping, 10, 100), 0);
    EXPECT_EQ(rig.at(wiping, 10, 101), titleColour);
    // The pointers are back on item 1 although About is item 3, so the menu began afresh.
    expectPointersOn(rig, "over", 1);
}

TEST(Menu, StartReturnsAndQuitEndsInTextMode) {
    {
        MenuRig rig;
        EXPECT_EQ(rig.run("2000 key Enter\n"), -1);
        // Start leaves the 320 by 200 graphics mode on for the game; Quit must put back text mode
        // 3.
        EXPECT_EQ(rig.pc().video().mode(), 0x13);
    }
    {
        MenuRig rig;
        EXPECT_EQ(rig.run("2000 key Up Enter\n"), 0);
        EXPECT_EQ(rig.pc().video().mode(), 0x03);
    }
}
