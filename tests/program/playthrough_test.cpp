// A whole play of the built game, headless on the virtual clock, from one input script: every
// conversation (long and short), the fireplace, the bed, the throw-out, the transformation
// and Esc. The script is worked out from the compiled maps, so it follows the maps as they
// change; the screenshots it takes are checked against what the game's own data says they
// must show.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "../support/test_pc.h"
#include "game/graphics/blit.h"
#include "game/graphics/image_file.h"
#include "game/interaction/font.h"
#include "game/interaction/scene_scripts.h"
#include "game/interaction/textbox.h"
#include "game/palette/palette_store.h"
#include "game/world/render.h"
#include "image/png.h"
#include "playthrough_screens.h"
#include "route_planner.h"

namespace {

using route_planning::Arrow;
using route_planning::Move;
using route_planning::Outcome;
using route_planning::Place;
using route_planning::Planner;
using testing_pc::ScratchFolder;
namespace scenes = game::scenes;
using namespace playthrough;

bool dataTreeComplete() {
    for (const char* file : {"tavro",
                             "play",
                             "tavro.pal",
                             "data/tavro.map",
                             "data/house_n.map",
                             "data/house_n1.map",
                             "data/house_n2.map",
                             "data/house_n3.map",
                             "data/house_n4.map",
                             "data/check.dat",
                             "data/text.dat",
                             "data/load.pal",
                             "fmv/zorvan.fli",
                             "midi/rumbo.MID",
                             "pics/check.pic",
                             "pics/title.pic",
                             "pics/load.pic",
                             "pics/zoam11.pic",
                             "pics/zorvan3.pic",
                             "map/72.map",
                             "map/61C.map",
                             "sprites/zoamsu.til",
                             "sprites/zoamx7.til",
                             "sprites/npc5.til",
                             "font/Z.fnt",
                             "font/ques.fnt"})
        if (!std::filesystem::exists(gameFolder + file)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Machine time the script gives each action before its next key. Every figure is well above
// what the action takes: a key that comes early is eaten by a walk or a box, one that comes
// late only costs machine time.

constexpr std::int64_t stepMs = 700;        // ten walking frames of ~35 ms
constexpr std::int64_t turnMs = 300;        // a blocked step: one frame
constexpr std::int64_t doorMs = 3500;       // a step, the new map and a fade out and in (~1.3 s)
constexpr std::int64_t sleepMs = 18000;     // a step, four fades and ~9.6 s of sleeping portraits
constexpr std::int64_t sleepShotMs = 6000;  // into the sleeping portraits
constexpr std::int64_t throwOutMs = 13000;  // new map, fades, 7.5 s of shaking, the fall
constexpr std::int64_t transformMs = 2500;  // six frames of 250 ms
constexpr std::int64_t boxOpenMs = 100;
constexpr std::int64_t characterMs = 32;  // DELAY 25 and the poll after each character
constexpr std::int64_t lineMarginMs = 600;
constexpr std::int64_t shotBeforeCloseMs = 150;

std::int64_t typingMs(std::string_view text) {
    std::int64_t ms = boxOpenMs + lineMarginMs;
    for (char c : text) ms += characterMs + (cue(c) ? cue(c)->pauseMs : 0);
    return ms;
}

// ---------------------------------------------------------------------------------------------
// The play: the script and what its screenshots must show.

struct BoxShot {
    std::string shot;
    scenes::DialogueLine line;
};

struct Play {
    std::string script;
    std::vector<BoxShot> boxes;  // one shot of every line that waits for a key
    std::string sleepShot;       // during the sleeping portraits
    std::string townShot;        // just after landing in the town
    std::string failure;         // why the maps make the play impossible, "" when they don't
};

class PlayWriter {
public:
    explicit PlayWriter(Planner& planner) : planner_(planner) {}

    // The play, or the reason the maps make it impossible.
    Play writeOrExplain() {
        try {
            return write();
        } catch (const Impossible&) {
            return play_;
        }
    }

private:
    struct Impossible {};

    Play write() {
        startUp();
        // In zoam's home: the god, the fire and the bed.
        converse(scenes::god);
        faceTheFire();
        sleep();
        visit("house_n1", scenes::characterTwo);
        visit("house_n3", scenes::characterFour);
        visit("house_n4", scenes::characterFive, [this] { transformation(); });
        // Character 3 throws zoam out; back in, the short line.
        walkTo("house_n2");
        converseLong(scenes::characterThree);
        throwOut();
        walkTo("house_n2");
        converseShort(scenes::characterThree);
        key("Esc", 0);
        // Shots were noted ahead of the keys that follow them; the script runs in time order.
        std::stable_sort(lines_.begin(), lines_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, action] : lines_)
            play_.script += std::to_string(at) + " " + action + "\n";
        return play_;
    }

    void key(std::string_view name, std::int64_t afterMs) {
        lines_.push_back({t_, "key " + std::string(name)});
        t_ += afterMs;
    }
    void shot(const std::string& name, std::int64_t atMs) {
        lines_.push_back({atMs, "shot " + name});
    }
    [[noreturn]] void impossible(const std::string& why) {
        play_.failure = why;
        throw Impossible{};
    }

    // Past the start-up prompt, the logo scene, the menu, the loading screen and the
    // greeting, to the first room on (5, 6) of house_n with the god on (7, 5).
    void startUp() {
        for (std::int64_t at : {2500, 25000, 65000, 90000}) lines_.push_back({at, "key Space"});
        lines_.push_back({45000, "key Enter"});
        t_ = 95000;
        here_ = {"house_n", 5, 6, 7, 5, 1};
    }

    void follow(const std::vector<Move>& moves) {
        for (const Move& m : moves) {
            key(route_planning::keyName(m.arrow), m.outcome == Outcome::Doorway ? doorMs : stepMs);
            here_ = m.to;
        }
    }

    void walkTo(const std::string& loc) {
        auto moves = planner_.route(here_, [&](const Place& p) { return p.loc == loc; });
        if (!moves) impossible(loc + " cannot be reached from " + describe(here_));
        follow(*moves);
    }

    // To a square beside something (the arrow towards it only turns the player) and facing it.
    void walkToFace(const std::string& what,
                    const std::function<bool(const Place&, Arrow)>& thing) {
        const auto facing = [&](const Place& p) -> std::optional<Arrow> {
            for (Arrow a : route_planning::arrows)
                if (thing(p, a) && planner_.press(p, a).outcome == Outcome::Turned) return a;
            return std::nullopt;
        };
        auto moves = planner_.route(here_, [&](const Place& p) { return facing(p).has_value(); });
        if (!moves)
            impossible("no square to face " + what + " from can be reached from " +
                       describe(here_));
        follow(*moves);
        key(route_planning::keyName(*facing(here_)), turnMs);
    }

    void faceTheCharacter() {
        walkToFace("character " + std::to_string(here_.npc) + " in " + here_.loc, [](const Place& p,
                                                                                     Arrow a) {
            return p.mapX + route_planning::dx(a) == p.nx && p.mapY + route_planning::dy(a) == p.ny;
        });
    }

    // One line of dialogue, typed from now; the ones that wait are shot and closed with Enter
    // (which the main loop ignores).
    void say(const scenes::DialogueLine& line) {
        const std::int64_t done = t_ + typingMs(line.TEXT);
        if (line.PAWS != "n") {
            const std::string name = "box" + std::to_string(play_.boxes.size() + 1);
            shot(name, done - shotBeforeCloseMs);
            play_.boxes.push_back({name, line});
            t_ = done;
            key("Enter", 0);
        } else {
            t_ = done;
        }
    }
    void say(std::span<const scenes::DialogueLine> lines) {
        for (const scenes::DialogueLine& line : lines) say(line);
    }

    void converseLong(const scenes::Conversation& conversation) {
        faceTheCharacter();
        key("Space", 0);
        say(conversation.first);
        t_ += turnMs;
    }
    void converseShort(const scenes::Conversation& conversation) {
        faceTheCharacter();
        key("Space", 0);
        say(conversation.again);
        t_ += turnMs;
    }
    void converse(const scenes::Conversation& conversation) {
        converseLong(conversation);
        converseShort(conversation);
    }

    void visit(const std::string& house, const scenes::Conversation& conversation,
               const std::function<void()>& afterwards = {}) {
        walkTo(house);
        converseLong(conversation);
        if (afterwards) afterwards();
        converseShort(conversation);
        walkTo("tavro");
    }

    void faceTheFire() {
        walkToFace("a fireplace in " + here_.loc, [this](const Place& p, Arrow a) {
            const int x = p.mapX + route_planning::dx(a), y = p.mapY + route_planning::dy(a);
            const auto tile = planner_.tile(p.loc, x, y);
            return tile && game::isFireplace(*tile) && !(x == p.nx && y == p.ny);
        });
        key("Space", 0);
        say(scenes::fireplaceRemark);
        t_ += turnMs;
    }

    // A sideways step onto the bed.
    void sleep() {
        const auto ontoBed = [&](const Place& p) -> std::optional<Arrow> {
            for (Arrow a : {Arrow::Left, Arrow::Right})
                if (planner_.press(p, a).outcome == Outcome::Slept && planner_.press(p, a).to != p)
                    return a;
            return std::nullopt;
        };
        auto moves = planner_.route(here_, [&](const Place& p) { return ontoBed(p).has_value(); });
        if (!moves)
            impossible("no bed in " + here_.loc + " can be stepped onto from " + describe(here_));
        follow(*moves);
        const Arrow a = *ontoBed(here_);
        play_.sleepShot = "sleeping";
        shot(play_.sleepShot, t_ + sleepShotMs);
        here_ = planner_.press(here_, a).to;
        key(route_planning::keyName(a), sleepMs);
    }

    void transformation() {
        t_ += transformMs;
        say(scenes::transformed);
        say(scenes::changedBack);
        t_ += turnMs;
    }

    // The fight ends in the town, on (16, 5) below the house's door; the character's square
    // stays where it was in the house.
    void throwOut() {
        t_ += throwOutMs;
        say(scenes::thrownOut);
        play_.townShot = "town";
        shot(play_.townShot, t_ + 300);
        t_ += turnMs + 300;
        here_ = {"tavro", 16, 5, here_.nx, here_.ny, here_.npc};
    }

    Planner& planner_;
    Place here_;
    std::int64_t t_ = 0;
    std::vector<std::pair<std::int64_t, std::string>> lines_;  // machine time (ms), action
    Play play_;
};

// ---------------------------------------------------------------------------------------------
// The run.

struct GameRun {
    int status = -1;
    std::string stdoutText, stderrText;
};

// The run starts in `start`, with a configuration naming the built game folder and a delay
// factor of 0. The resting character's idle pictures come every SPEED x 250 main-loop passes,
// and their map drawing takes (and throws away) any key that arrives meanwhile; with 0 they
// never come, so no scripted key can fall into one.
GameRun runGame(const ScratchFolder& start, const std::string& script) {
    start.write("tavro.cfg", "\"Zorvan\"\r\n\"y\"\r\n\"" + gameFolder + "\"\r\n0\r\n");
    start.write("script.txt", script);
    const std::string dir = start.str();
    const std::string command = "cd '" + dir + "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual" +
                                " TAVRO_AUDIO=none BLASTER='A220 I5 D1 H5 T6'" + " TAVRO_INPUT='" +
                                dir + "/script.txt' TAVRO_SHOTS='" + dir + "'" + " '" + gameFolder +
                                "tavro' > '" + dir + "/stdout.txt' 2> '" + dir + "/stderr.txt'";
    GameRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.stdoutText = start.read("stdout.txt");
    run.stderrText = start.read("stderr.txt");
    return run;
}

class Playthrough : public ::testing::Test {
protected:
    void SetUp() override {
        if (!dataTreeComplete())
            GTEST_SKIP() << "the data tree in " << gameFolder << " is not complete";
    }
};

TEST_F(Playthrough, EveryGoalOfThePlayCanBeReachedOnTheCompiledMaps) {
    Planner planner(gameFolder);
    const Play play = PlayWriter(planner).writeOrExplain();
    EXPECT_EQ(play.failure, "");
}

TEST_F(Playthrough, AWholePlayFromTheFirstRoomToTheClosingText) {
    Planner planner(gameFolder);
    const Play play = PlayWriter(planner).writeOrExplain();
    ASSERT_EQ(play.failure, "") << "the maps make the play impossible";
    ScratchFolder start;
    const GameRun run = runGame(start, play.script);

    EXPECT_EQ(run.status, 0) << run.stderrText << "\nthe script:\n" << play.script;
    EXPECT_NE(run.stdoutText.find("Hey!  You finally got the long awaited demo!"),
              std::string::npos)
        << run.stdoutText;
    EXPECT_NE(run.stdoutText.find("    -- the Tavro team"), std::string::npos);

    Reference ref;
    const auto load = [&](const std::string& name) {
        image::Picture picture;
        EXPECT_TRUE(image::readPng(start.file(name + ".png"), picture)) << "no shot " << name;
        return picture;
    };

    // Every line that waits for a key: the panel with its frame and the text's cells filled,
    // and with a speaker the plate and the portrait in their frames, the portrait the frame
    // the text's last character chose and the plate the speaker's name.
    std::map<std::string, std::set<std::pair<int, int>>> nameGlyphs;
    for (const BoxShot& box : play.boxes) {
        SCOPED_TRACE(box.shot + ": \"" + std::string(box.line.TEXT) + "\"");
        const image::Picture p = load(box.shot);
        if (p.rgb.empty()) continue;
        EXPECT_EQ(frameMismatch(p, ref, panelFrame), "");
        const std::vector<bool> shown = panelCells(p, ref), typed = textCells(box.line.TEXT);
        EXPECT_EQ(shown, typed) << "shown:" << cellPicture(shown)
                                << "\ntyped:" << cellPicture(typed);
        if (box.line.PIC.empty()) {
            EXPECT_NE(frameMismatch(p, ref, plateFrame), "") << "a name plate without a speaker";
            continue;
        }
        const std::string speaker(box.line.PIC);
        EXPECT_EQ(frameMismatch(p, ref, plateFrame), "");
        EXPECT_EQ(frameMismatch(p, ref, portraitFrame), "");
        const int frame = lastPortraitFrame(box.line.TEXT);
        EXPECT_EQ(portraitMismatch(p, ref, speaker + std::to_string(frame) + ".pic"), "");
        // The name's glyphs: the same for every line of one speaker, within its letters' cells
        // and reaching into the last of them.
        const auto glyphs = plateGlyphs(p, ref);
        const int end = game::nameX + 8 * static_cast<int>(speaker.size());
        ASSERT_FALSE(glyphs.empty());
        EXPECT_LT(std::max_element(glyphs.begin(), glyphs.end())->first, end);
        EXPECT_GE(std::max_element(glyphs.begin(), glyphs.end())->first, end - 8);
        auto [known, first] = nameGlyphs.emplace(speaker, glyphs);
        if (!first) {
            EXPECT_TRUE(known->second == glyphs) << "the plate shows another name";
        }
    }
    EXPECT_EQ(nameGlyphs.size(), 2u) << "both speakers with portraits spoke";

    // Asleep: the room black behind the box, the panel the darkest blue of black beneath it,
    // and the sleeping portrait in its frame.
    {
        SCOPED_TRACE("sleeping");
        const image::Picture p = load(play.sleepShot);
        if (!p.rgb.empty()) {
            long lit = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) {
                    const bool box =
                        (y >= 136 && y <= 182) || (x <= 68 && y >= 69) || (x <= 160 && y >= 120);
                    if (!box) lit += at(p, x, y) != ref.colour(0);
                }
            EXPECT_EQ(lit, 0) << "pixels of the room still show";
            for (int y = 139; y <= 179; ++y)
                for (int x = 5; x <= 315; ++x)
                    ASSERT_EQ(at(p, x, y), ref.colour(158)) << "panel at (" << x << "," << y << ")";
            EXPECT_EQ(frameMismatch(p, ref, portraitFrame), "");
            std::vector<std::string> tried;
            bool matched = false;
            for (int frame : {4, 5, 6}) {
                const std::string why =
                    portraitMismatch(p, ref, "zoam" + std::to_string(frame) + ".pic");
                matched = matched || why.empty();
                tried.push_back(why);
            }
            EXPECT_TRUE(matched) << tried[0] << "; " << tried[1] << "; " << tried[2];
        }
    }

    // Thrown out: the town with the view's corner on (8, 0) and zoam landed on window square
    // (8, 5), which is (16, 5) of the town, standing facing up; the box over it has given the
    // screen back. Animated squares show whichever frame the map was drawn in, so those are
    // left out.
    {
        SCOPED_TRACE("thrown out");
        const image::Picture p = load(play.townShot);
        if (!p.rgb.empty()) {
            std::set<std::pair<int, int>> animated;
            image::Picture town = ref.town(8, 0, animated);
            const std::vector<std::uint8_t> zoam = ref.block("sprites/zoamsu.til");
            for (int y = 0; y < game::blockHeight(zoam); ++y)
                for (int x = 0; x < game::blockWidth(zoam); ++x)
                    if (const std::uint8_t c = game::blockPixel(zoam, x, y)) {
                        const Rgb rgb = ref.colour(c);
                        std::copy(rgb.begin(), rgb.end(), town.pixel(160 + x, 88 + y));
                    }
            std::vector<std::string> differing;
            for (int wy = 0; wy < game::windowRows; ++wy)
                for (int wx = 0; wx < game::windowColumns; ++wx) {
                    if (animated.count({wx, wy})) continue;
                    bool same = true;
                    for (int y = 20 * wy; y < 20 * wy + 20 && same; ++y)
                        for (int x = 20 * wx; x < 20 * wx + 20 && same; ++x)
                            same = at(p, x, y) == at(town, x, y);
                    if (!same)
                        differing.push_back("(" + std::to_string(wx) + "," + std::to_string(wy) +
                                            ")");
                }
            EXPECT_TRUE(differing.empty())
                << "window squares unlike the town's with zoam on (16, 5): "
                << ::testing::PrintToString(differing);
        }
    }
}

}  // namespace
