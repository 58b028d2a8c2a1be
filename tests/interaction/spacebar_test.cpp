/*
 * Presses the action button in a prepared house scene and checks who answers, what the dialogue
 * boxes show and where the player ends up. A boot lays down a fixed timetable of shots and keys on
 * the rig's clock. A press runs the game until it returns and then collects the numbered shots
 * left behind, so boxes are read afterwards and not during the talk. The count of shots read
 * carries over between the presses of one boot, which must supply a key for each waiting line.
 * Expected boxes come partly from the game's dialogue tables and partly from literal text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/graphics/blit.h"
#include "game/interaction/scene_scripts.h"
#include "game/interaction/spacebar.h"
#include "tests/interaction/interaction_rig.h"
#include "tests/support/case_name.h"

namespace {

using interaction_test::expectedBox;
using interaction_test::readBox;
using interaction_test::ShownLine;
using interaction_test::solidBlock;
using interaction_test::spriteFile;

// Each line of a conversation waits for its key; the keys come this far apart, and a shot of
// the box is taken a second before each.
constexpr int keyIntervalS = 30;

// Colours of the sprites, none of them a glyph colour.
constexpr std::uint8_t standingDown = 110, standingUp = 111, flying = 112, townGround = 120;
std::uint8_t characterColour(int npc) {
    return static_cast<std::uint8_t>(130 + npc);
}
std::uint8_t transformationColour(int frame) {
    return static_cast<std::uint8_t>(140 + frame);
}

void copyBlock(std::span<std::uint8_t> to, const std::vector<std::uint8_t>& block) {
    // Copies the whole block without a size check, so the target must be at least as long.
    std::copy(block.begin(), block.end(), to.begin());
}

// A house with its character on the square below the player, and a town to be thrown into.
class Spacebar : public testing::Test {
protected:
    Spacebar() {
        for (const char* speaker : {"zoam", "zorvan"}) {
            for (int frame = 1; frame <= 11; ++frame)
                rig.writeTree(std::string("pics/") + speaker + std::to_string(frame) + ".pic",
                              spriteFile(4, 4, static_cast<std::uint8_t>(200 + frame)));
        }
        // Starts at 2 because the first frame is no file here: boot() puts it straight into
        // ZOAMX1.
        for (int frame = 2; frame <= 7; ++frame)
            rig.writeTree("sprites/zoamx" + std::to_string(frame) + ".til",
                          spriteFile(20, 32, transformationColour(frame)));
        std::string town = "30, 12\n";
        // A size line of 30 by 12 is followed by 360 cells of tile 2, the one tile boot() fills,
        // so all bare ground in the town shows a single colour.
        for (int i = 0; i < 30 * 12; ++i) town += "2,";
        rig.writeTree("data/tavro.map", town + "\n");
    }

    // Boots with `lines` keys for the dialogue box to wait for.
    void boot(int lines) {
        std::string script;
        for (int k = 1; k <= lines; ++k) {
            const int at = k * keyIntervalS * 1000;
            script += std::to_string(at - 1000) + " shot line" + std::to_string(k) + "\n";
            script += std::to_string(at) + " key Enter\n";
        }
        rig.boot(script);
        game::GameState& s = rig.state();
        s.LOC = "house_n";
        s.PRESENT = "y";
        s.FACE = "d";
        s.MAPX = s.X = 5;
        s.MAPY = s.Y = 6;
        // The drawing position follows from the square: 20 * 5 is 100 and 20 * 6 - 12 is 108. The
        // 12 is the height by which a 32 pixel sprite rises above its 20 pixel tile.
        s.PUTX = 100;
        s.PUTY = 108;
        s.NX = 5;
        s.NY = 7;
        s.NPC = 1;
        copyBlock(s.ZOAMSD, solidBlock(20, 32, standingDown));
        copyBlock(s.ZOAMSU, solidBlock(20, 32, standingUp));
        copyBlock(s.ZOAMX1, solidBlock(20, 32, flying));
        for (int npc = 1; npc <= 5; ++npc)
            copyBlock(s.NPCS[npc], solidBlock(20, 32, characterColour(npc)));
        copyBlock(s.NPC1B, solidBlock(20, 32, characterColour(1)));
        copyBlock(s.TILES[2], solidBlock(20, 20, townGround));
        game::BLASTCLS(rig.screen(), 16);
        // A new boot numbers its shots from line1 again, so the count has to start over with it.
        shown = 0;
    }

    // Presses the action button; returns the boxes it waited on, read from their shots.
    std::vector<ShownLine> press() {
        game::SPACEBAR(rig.state());
        std::vector<ShownLine> boxes;
        for (;;) {
            // Shots are taken as the rig's clock passes them, so the first one that does not exist
            // marks where this press stopped. The next press goes on from there.
            const std::vector<std::uint8_t> shot = rig.shot("line" + std::to_string(shown + 1));
            if (shot.empty()) break;
            ++shown;
            boxes.push_back(readBox(shot));
        }
        return boxes;
    }

    interaction_test::Rig rig;
    int shown = 0;  // shots read so far
};

// The boxes a list of lines shows, without those that do not wait.
std::vector<ShownLine> waitingBoxes(std::span<const game::scenes::DialogueLine> lines) {
    std::vector<ShownLine> boxes;
    for (const auto& line : lines)
        if (line.PAWS != "n") boxes.push_back(expectedBox(line.PIC, line.TEXT));
    return boxes;
}

std::vector<ShownLine> operator+(std::vector<ShownLine> a, const std::vector<ShownLine>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What one character must do on the first and on later presses. The counter is a pointer to the
// member of the game state that records the first talk, so one test body serves all five
// characters.
struct CharacterCase {
    int npc;
    float game::GameState::*counter;
    std::vector<ShownLine> firstPress;  // beyond the conversation's own lines
    ShownLine first;                    // the conversation's first line
    ShownLine again;                    // the short line of every later press
    bool againStays;                    // the short line is left on the screen
};

std::ostream& operator<<(std::ostream& out, const CharacterCase& c) {
    return out << "character " << c.npc;
}

class Conversations : public Spacebar, public testing::WithParamInterface<CharacterCase> {};

TEST_P(Conversations, FirstPressTalksAtLengthLaterPressesShowTheShortLine) {
    const CharacterCase& c = GetParam();
    // In the order of the character numbers, 1 to 5, as the lookup below uses the number less one.
    const game::scenes::Conversation* conversations[] = {
        &game::scenes::god, &game::scenes::characterTwo, &game::scenes::characterThree,
        &game::scenes::characterFour, &game::scenes::characterFive};
    const game::scenes::Conversation& conversation = *conversations[c.npc - 1];
    const std::vector<ShownLine> expected = waitingBoxes(conversation.first) + c.firstPress;

    // One key for each expected box and two more for the later presses, which show one line each.
    boot(static_cast<int>(expected.size()) + 2);
    rig.state().NPC = static_cast<float>(c.npc);
    // The scenes move the player; the character stays where it was for the later presses.
    const auto facing = [&] {
        game::GameState& s = rig.state();
        s.FACE = "d";
        // Puts the player on the character's column, one row above and looking down, wherever the
        // first scene left him.
        s.MAPX = s.NX;
        s.MAPY = static_cast<std::int16_t>(s.NY - 1);
    };
    const std::vector<ShownLine> first = press();
    ASSERT_EQ(first.size(), expected.size());
    EXPECT_EQ(first, expected);
    // The expected list comes from the same tables the game reads, so a wrong table would go
    // unnoticed; this literal text checks it independently.
    EXPECT_EQ(first.front(), c.first);
    EXPECT_EQ(rig.state().*c.counter, 1);

    for (int later = 0; later < 2; ++later) {
        facing();
        EXPECT_EQ(press(), std::vector<ShownLine>{c.again});
        if (c.againStays) {
            // Reads the live screen after the press has returned, when the box would be gone if
            // the game had cleared it.
            EXPECT_EQ(readBox({rig.screen().begin(), rig.screen().end()}), c.again);
        }
    }
    // Still 1 after three presses: the counter records that the first talk took place, not how
    // many there were.
    EXPECT_EQ(rig.state().*c.counter, 1);
}

const ShownLine jock = expectedBox("zoam", "Jock. ");

// The literal texts are as read from the box: capitals, with rows of 38 characters joined without
// a separator. A row that ends early leaves extra blanks, and a full one leaves none, which is why
// "YEARSAGO?" is right and must not be tidied.
INSTANTIATE_TEST_SUITE_P(
    Spacebar, Conversations,
    testing::Values(
        CharacterCase{1,
                      &game::GameState::NTALK,
                      {},
                      {"ZOAM", "MIGHT I ASK WHO OR WHAT THE HELL YOU  ARE SUPPOSED TO BE?"},
                      {"ZORVAN", "GO FORTH MY MINION."},
                      false},
        CharacterCase{2,
                      &game::GameState::ATALK,
                      {},
                      {"ZOAM", "HEY THERE, YOU INCONSIDERATE PIECE OF DOG FECES."},
                      {"", "I ASKED YOU TO LEAVE."},
                      false},
        CharacterCase{3,
                      &game::GameState::JTALK,
                      {jock},
                      {"ZOAM", "GHUTEN TAG, YOU RABBIT PENETRATING    JERK OFF."},
                      {"", "GET OUT, UNSHAVEN RIFF RAFF!"},
                      true},
        CharacterCase{4,
                      &game::GameState::HTALK,
                      {},
                      {"ZOAM",
                       "WHOA.  WASN'T THE 70'S, LIKE, 30 YEARSAGO?  DAMNATION, QUIT "
                       "LIVING IN THE   PAST!"},
                      {"ZOAM", "GET A TRIM, DUDE."},
                      false},
        CharacterCase{5,
                      &game::GameState::PTALK,
                      waitingBoxes(game::scenes::transformed) +
                          std::vector<ShownLine>{expectedBox("zoam", "Aah.  Much better... ")},
                      {"ZOAM", "HOLY CRAP!  DAMN, DON'T YOU GET ANY   SUN?!"},
                      {"ZOAM", "NO!  NOT AGAIN!"},
                      false}),
    [](const auto& info) { return "character_" + std::to_string(info.param.npc); });

TEST_F(Spacebar, TheGodsConversationHasTwelveLinesEndingWithGoodbye) {
    boot(12);
    const std::vector<ShownLine> lines = press();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[2], (ShownLine{"ZOAM", "YEAH."}));  // after two cues
    EXPECT_EQ(lines[11],
              (ShownLine{"ZORVAN", "ABSOLUTELY NOTHING.  JUST FELT LIKE   TYPING THAT.  BYE."}));
}

TEST_F(Spacebar, NothingInFrontDoesNothing) {
    boot(0);
    // Moves the character away from the square below the player. With no keys scripted and no time
    // passing, the press must return without showing or drawing anything.
    rig.state().NX = 10;
    const std::vector<std::uint8_t> before(rig.screen().begin(), rig.screen().end());
    const std::int64_t start = rig.nowNs();
    EXPECT_TRUE(press().empty());
    EXPECT_EQ(rig.nowNs(), start);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.screen().begin()));
}

// For "" and "x", which name no direction, the character is expected on square (0, 0): that is the
// square looked at when FACE matches nothing.
struct Facing {
    const char* face;
    int nx, ny;  // the character on the square in front (the player stands on 5, 6)
};

std::ostream& operator<<(std::ostream& out, const Facing& f) {
    return out << "FACE \"" << f.face << "\", character on (" << f.nx << ", " << f.ny << ")";
}

class SpacebarFacing : public Spacebar, public testing::WithParamInterface<Facing> {};

TEST_P(SpacebarFacing, LooksAtTheSquareInFront) {
    boot(1);
    game::GameState& s = rig.state();
    s.FACE = GetParam().face;
    s.NX = static_cast<std::int16_t>(GetParam().nx);
    s.NY = static_cast<std::int16_t>(GetParam().ny);
    // Marks the first talk as done, so the press gives only the short line and one key is enough.
    s.NTALK = 1;
    EXPECT_EQ(press(), std::vector<ShownLine>{expectedBox("zorvan", "go forth my minion. ")});
}

INSTANTIATE_TEST_SUITE_P(Spacebar, SpacebarFacing,
                         testing::Values(Facing{"d", 5, 7}, Facing{"u", 5, 5}, Facing{"l", 4, 6},
                                         Facing{"r", 6, 6}, Facing{"", 0, 0}, Facing{"x", 0, 0}),
                         [](const auto& info) {
                             // An empty face would add nothing to the test's name, so it is
                             // spelled "none".
                             return std::string("facing_") +
                                    (*info.param.face ? info.param.face : "none");
                         });

const ShownLine fireplaceRemark{"ZOAM",
                                "HEY WHAT THE HELL?  IT'S ONLY THE DEMOAND ALREADY YOU'RE TRYING "
                                "TO KILL ME! JESUS, PRESERVE YOUR HATRED FOR THE   FINAL VERSION!"};

TEST_F(Spacebar, AFireplaceInFrontGivesTheRemark) {
    for (const float fireplace : {54.0f, 56.0f}) {
        boot(1);
        // Moves the character off, so that the fireplace on square (5, 7) is the only thing that
        // can answer.
        rig.state().NX = 10;
        rig.state().MAP(5, 7) = fireplace;
        EXPECT_EQ(press(), std::vector<ShownLine>{fireplaceRemark}) << fireplace;
    }
}

TEST_F(Spacebar, AFireplaceThatIsAlsoTheCharactersSquareGivesBoth) {
    boot(2);
    rig.state().MAP(5, 7) = 56;
    rig.state().NTALK = 1;
    // The order matters: the fireplace speaks first and the character after it, each waiting for
    // its own key.
    EXPECT_EQ(press(),
              (std::vector<ShownLine>{fireplaceRemark, {"ZORVAN", "GO FORTH MY MINION."}}));
}

TEST_F(Spacebar, TheThrowOutLandsZoamInTheTown) {
    boot(5);
    game::GameState& s = rig.state();
    s.NPC = 3;
    const std::vector<ShownLine> lines = press();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.back(), jock);
    EXPECT_EQ(s.LOC, "tavro");
    EXPECT_EQ(s.SIZEX, 30);  // the town's map was loaded
    // The landing values have to agree: MAPX 16 is X 8 plus VISIBLEX 8, MAPY 5 is Y 5 plus 0, PUTX
    // is 20 * 8 = 160 and PUTY is 20 * 5 - 12 = 88.
    EXPECT_EQ(s.MAPX, 16);
    EXPECT_EQ(s.MAPY, 5);
    EXPECT_EQ(s.X, 8);
    EXPECT_EQ(s.Y, 5);
    EXPECT_EQ(s.VISIBLEX, 8);
    EXPECT_EQ(s.VISIBLEY, 0);
    EXPECT_EQ(s.PUTX, 160);
    EXPECT_EQ(s.PUTY, 88);
    EXPECT_EQ(s.PRESENT, "");
    EXPECT_EQ(s.JTALK, 1);
    EXPECT_EQ(s.FACE, "d");  // unchanged
    EXPECT_EQ(s.NX, 5);
    EXPECT_EQ(s.NY, 7);
    EXPECT_EQ(s.NPC, 3);
    // The town with zoam landed, standing facing up; the shakes are over.
    EXPECT_EQ(rig.pixel(160, 88), standingUp);
    // The opposite corner of the 20 by 32 sprite drawn from (160, 88). The pixel one row above
    // that start must already be ground.
    EXPECT_EQ(rig.pixel(179, 119), standingUp);
    EXPECT_EQ(rig.pixel(160, 87), townGround);
    EXPECT_EQ(rig.pixel(20, 20), townGround);
    EXPECT_EQ(rig.pc().crtc().reg(8), 0);
    // "Jock." was shown over that picture.
    const std::vector<std::uint8_t> last = rig.shot("line5");
    EXPECT_EQ(last[100 * 320 + 165], standingUp);
}

TEST_F(Spacebar, TheTransformationShowsItsLastFrameThenTurnsZoamBack) {
    // Ten lines of conversation, five while transformed and one after turning back.
    boot(16);
    game::GameState& s = rig.state();
    s.NPC = 5;
    // The character stands above this time, so the "d" expected at the end must have been set by
    // the scene.
    s.FACE = "u";
    s.NY = 5;
    const std::vector<ShownLine> lines = press();
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[10], (ShownLine{"ZOAM", "WHO THE HELL AM I SUPPOSED TO BE?"}));
    EXPECT_EQ(lines[15], (ShownLine{"ZOAM", "AAH.  MUCH BETTER..."}));
    // Horblatt stands where zoam stood while the five lines are shown...
    for (int k = 11; k <= 15; ++k)
        EXPECT_EQ(rig.shot("line" + std::to_string(k))[110 * 320 + 101], transformationColour(7));
    // ...and zoam is back for the last.
    EXPECT_EQ(rig.shot("line16")[110 * 320 + 101], standingDown);
    EXPECT_EQ(rig.pixel(101, 110), standingDown);
    EXPECT_EQ(s.PTALK, 1);
    EXPECT_EQ(s.FACE, "d");
    EXPECT_EQ(s.LOC, "house_n");
}

TEST_F(Spacebar, AMissingTransformationFrameIsFileNotFound) {
    rig.removeTree("sprites/zoamx5.til");
    // Ten keys carry the conversation up to the transformation, where the removed frame is needed.
    boot(10);
    rig.state().NPC = 5;
    EXPECT_EQ(testing_pc::errorOf([&] { press(); }), 53);
}

TEST_F(Spacebar, SnoozeEndsWithZoamStandingFacingDownOnHisSquare) {
    boot(0);
    game::GameState& s = rig.state();
    s.FACE = "l";
    s.X = 3;
    s.Y = 4;
    const std::vector<std::uint8_t> palette = interaction_test::dacLevels(rig.pc());
    // Twenty cues of 250 ms and two of 2000 ms make 9000 ms, a lower bound that leaves room for
    // the rest of the scene.
    EXPECT_GE(rig.timeOf([&] { game::SNOOZE(s); }),
              (20 * 250 + 2 * 2000) * 1'000'000LL);  // the portrait cues
    EXPECT_EQ(s.PICNUM, 6);
    EXPECT_EQ(s.FACE, "d");
    // The palette must end exactly as it was before the scene.
    EXPECT_EQ(interaction_test::dacLevels(rig.pc()), palette);
    // X 3 and Y 4 give (60, 68) as the top left corner, and the next check takes the bottom right
    // one, (79, 99).
    EXPECT_EQ(rig.pixel(60, 68), standingDown);  // (20 X, 20 Y - 12)
    EXPECT_EQ(rig.pixel(79, 99), standingDown);
    EXPECT_EQ(rig.pixel(100, 128), characterColour(1));  // the room and its character
    EXPECT_EQ(rig.pixel(5, 72), 16);                     // no portrait left
    // The second buffer has to match the screen, so that later drawing from it does not bring back
    // parts of the scene.
    EXPECT_TRUE(std::equal(rig.screen().begin(), rig.screen().end(), s.BUFFER2.data()));
}

}  // namespace
