// The settings file's soundfont= line and [controller] sections, and how a soundfont named
// there is found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../support/test_pc.h"
#include "platform/machine/controller_map.h"
#include "platform/music/midi.h"
#include "platform/music/soundfonts.h"
#include "platform/pc/settings.h"

namespace {

using platform::BiosKey;
using platform::ControllerBindings;
using platform::ControllerButton;
using platform::HostSettings;
using platform::parseSettings;

// Buttons left out of the list keep what a new ControllerBindings holds. That differs from listing
// one with "", which stands for a line such as "x=" that takes the button's key away.
ControllerBindings bind(std::initializer_list<std::pair<ControllerButton, const char*>> keys) {
    ControllerBindings b;
    for (const auto& [button, key] : keys) b.keys[static_cast<int>(button)] = key;
    return b;
}

// The map's key is the program named in the section header, as in "play" for [controller.play],
// and "" for the plain [controller] section that serves every program.
HostSettings withControllers(std::map<std::string, ControllerBindings> controller,
                             std::string soundfont = "") {
    HostSettings s;
    s.soundfont = std::move(soundfont);
    s.controller = std::move(controller);
    return s;
}

struct SettingsCase {
    const char* name;
    const char* text;
    // One bad line is enough: in AnUnknownButton the good "a=Space" before it isn't kept either.
    std::optional<HostSettings> settings;  // nothing: the file is damaged
};

class ControllerSettings : public ::testing::TestWithParam<SettingsCase> {};

// Accepted text is also written out with settingsText and parsed again, so a change to the parser
// or the writer alone shows up here. Refused text has no settings to write, so it skips that half.
TEST_P(ControllerSettings, ParseOrAreRefused) {
    EXPECT_EQ(parseSettings(GetParam().text), GetParam().settings);
    if (GetParam().settings) {
        EXPECT_EQ(parseSettings(settingsText(*GetParam().settings)), GetParam().settings)
            << "written back as read";
    }
}

// Several cases fix how a line is split. Blanks around names, values and headers are dropped, but
// those inside a value stay, as in "my font.sf2". The value begins after the first equals sign, so
// "rightshoulder==" binds the = key. A # that starts a line makes it a comment, while in "a=#" it
// is the key. A header with no button lines leaves no entry in the map, so the result equals a
// plain HostSettings.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControllerSettings,
    ::testing::Values(
        SettingsCase{"SoundfontByName", "soundfont=opl3\n", withControllers({}, "opl3")},
        SettingsCase{"SoundfontByPath", "soundfont = /home/me/my font.sf2 \n",
                     withControllers({}, "/home/me/my font.sf2")},
        SettingsCase{"EmptySoundfontIsTheSystems", "soundfont=\n", HostSettings{}},
        SettingsCase{"AnUnknownButton", "[controller]\na=Space\nlb=x\n", std::nullopt},
        SettingsCase{"ButtonsByTheirNames",
                     "[controller]\na=Space\nStart = Enter\nleftshoulder=-\nrightshoulder==\n"
                     "x=\nlefttrigger=F5\ndpup=w\n",
                     withControllers({{"", bind({{ControllerButton::A, "Space"},
                                                 {ControllerButton::Start, "Enter"},
                                                 {ControllerButton::LeftShoulder, "-"},
                                                 {ControllerButton::RightShoulder, "="},
                                                 {ControllerButton::X, ""},
                                                 {ControllerButton::LeftTrigger, "F5"},
                                                 {ControllerButton::DpadUp, "w"}})}})},
        SettingsCase{"ProgramSections",
                     "[controller.play]\nb=Esc\n[ controller ]\na=#\n[controller.tavro]\ny=Up\n",
                     withControllers({{"play", bind({{ControllerButton::B, "Esc"}})},
                                      {"", bind({{ControllerButton::A, "#"}})},
                                      {"tavro", bind({{ControllerButton::Y, "Up"}})}})},
        SettingsCase{"AnEmptySectionSaysNothing", "[controller]\n# nothing yet\n", HostSettings{}},
        SettingsCase{"TheLastLineForAButtonCounts", "[controller]\na=Space\na=Enter\n",
                     withControllers({{"", bind({{ControllerButton::A, "Enter"}})}})},
        SettingsCase{"AnUnknownKeyName", "[controller]\na=Spacebar\n", std::nullopt},
        SettingsCase{"AnUnknownSection", "[window]\nscale=2\n", std::nullopt},
        SettingsCase{"ASetupSection", "[controller.setup]\na=Enter\n", std::nullopt},
        SettingsCase{"AWindowSettingInASection", "[controller]\nscale=2\n", std::nullopt},
        SettingsCase{"AButtonOutsideASection", "a=Space\n", std::nullopt},
        SettingsCase{"AnUnclosedHeader", "[controller\na=Space\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each button is looked up in the program's own section, then in [controller], then in the
// defaults. The text puts tavro's section before the shared one, so the result can't depend on the
// order of sections in the file.
TEST(ControllerSettings, TheProgramsSectionComesAfterEveryProgramsAndTheDefaults) {
    const auto settings = parseSettings(
        "[controller.tavro]\nx=Esc\n[controller]\na=Enter\nx=Tab\nstart=\nguide=F1\n"
        "[controller.play]\na=Backspace\n");
    ASSERT_TRUE(settings);
    const auto tavro = platform::controllerKeysFor("tavro", *settings);
    // A BiosKey pairs the character with the scan code: Enter is 13 and 0x1C. Keys without a
    // character, such as F1 below, have 0 first.
    EXPECT_EQ(keyOf(tavro, ControllerButton::A), (BiosKey{13, 0x1C}));
    EXPECT_EQ(keyOf(tavro, ControllerButton::X), (BiosKey{27, 0x01}));
    // "start=" is an answer in itself: the lookup stops there with no key and doesn't go on to the
    // default, as it does for Back, which no section mentions.
    EXPECT_EQ(keyOf(tavro, ControllerButton::Start), std::nullopt) << "given no key";
    EXPECT_EQ(keyOf(tavro, ControllerButton::Guide), (BiosKey{0, 0x3B}));
    EXPECT_EQ(keyOf(tavro, ControllerButton::Back), (BiosKey{27, 0x01})) << "the default";
    EXPECT_EQ(keyOf(tavro, ControllerButton::DpadDown), (BiosKey{0, 0x50}));
    const auto play = platform::controllerKeysFor("play", *settings);
    EXPECT_EQ(keyOf(play, ControllerButton::A), (BiosKey{8, 0x0E}));
    // Tab comes from the shared section; the Esc that tavro's section gives x must not reach
    // another program.
    EXPECT_EQ(keyOf(play, ControllerButton::X), (BiosKey{9, 0x0F}));
    EXPECT_EQ(keyOf(play, ControllerButton::RightShoulder), (BiosKey{'+', 0x0D}));
}

TEST(ControllerSettings, WrittenBackWithTheWindowsChoices) {
    testing_pc::ScratchFolder folder;
    const std::string path = folder.file("settings.ini");
    folder.write("settings.ini", "scale=2\nsoundfont=TimGM6mb\n[controller.play]\nstart=Space\n");
    HostSettings settings = platform::readSettings(path);
    // Only this field changes between reading and writing, so the soundfont and the controller
    // section must survive a save made for the window's sake.
    settings.fullscreen = true;  // as Alt+Enter remembers it
    ASSERT_TRUE(platform::writeSettings(path, settings));
    const HostSettings back = platform::readSettings(path);
    EXPECT_EQ(back, settings);
    EXPECT_EQ(back.soundfont, "TimGM6mb");
    EXPECT_EQ(keyOf(platform::controllerKeysFor("play", back), ControllerButton::Start),
              (BiosKey{32, 0x39}));
}

// TAVRO_SOUNDFONT comes first, then the file's soundfont=.
TEST(ControllerSettings, TheEnvironmentsSoundfontComesFirst) {
    testing_pc::ScratchFolder folder;
    folder.write("settings.ini", "soundfont=opl3\n");
    const std::string path = folder.file("settings.ini");
    const char* saved = std::getenv("TAVRO_SOUNDFONT");
    // The value is copied because the pointer from getenv may no longer be valid once the
    // environment is changed. After this, saved only tells whether the variable was set at all.
    const std::string before = saved ? saved : "";
    ::unsetenv("TAVRO_SOUNDFONT");
    // The variable has just been removed, so a value set on the host running the tests can't hide
    // the one from the file.
    EXPECT_EQ(platform::optionsFrom("tavro", platform::VideoKind::Headless, path).audio.soundfont,
              "opl3");
    ::setenv("TAVRO_SOUNDFONT", "/somewhere/else.sf2", 1);
    EXPECT_EQ(platform::optionsFrom("tavro", platform::VideoKind::Headless, path).audio.soundfont,
              "/somewhere/else.sf2");
    // The environment belongs to the whole test process, so later tests must find it as it was,
    // with an unset variable unset again and not left empty.
    if (saved)
        ::setenv("TAVRO_SOUNDFONT", before.c_str(), 1);
    else
        ::unsetenv("TAVRO_SOUNDFONT");
}

struct NameCase {
    const char* name;
    const char* wanted;
    const char* found;  // in the scratch folders, "" for none
};

class SoundfontNames : public ::testing::TestWithParam<NameCase> {};

// The files all have the same contents, so notes.txt can only be turned down for its name.
TEST_P(SoundfontNames, FindTheInstalledFile) {
    testing_pc::ScratchFolder folder;
    for (const char* file : {"user/Mine.sf2", "sf2/FluidR3_GM.sf2", "sf2/OPL-3_FM_128M.sf2",
                             "sf2/TimGM6mb.sf2", "sf3/FluidR3_GM.sf3", "sf2/notes.txt"})
        folder.write(file, "RIFF");
    // The order matters: the user's folder is searched first. The bare name FluidR3_GM fits a file
    // in sf2 and another in sf3, and the one in the earlier folder is expected.
    const std::vector<std::string> folders{folder.file("user"), folder.file("sf2"),
                                           folder.file("sf3")};
    // An empty expectation stays empty; passing it to folder.file would turn "nothing found" into
    // a path.
    const std::string found = *GetParam().found ? folder.file(GetParam().found) : "";
    EXPECT_EQ(platform::soundfontNamed(GetParam().wanted, folders), found);
}

// Case and punctuation don't count when names are compared: OPL-3_FM_128M reads as opl3fm128m,
// which starts with opl3. By that rule "--" has nothing left to compare, and since an empty text
// starts every name, it has to be refused and not match the first file.
INSTANTIATE_TEST_SUITE_P(
    Names, SoundfontNames,
    ::testing::Values(NameCase{"Exact", "TimGM6mb", "sf2/TimGM6mb.sf2"},
                      NameCase{"AnyCase", "fluidr3_gm", "sf2/FluidR3_GM.sf2"},
                      NameCase{"WithItsExtension", "FluidR3_GM.sf3", "sf3/FluidR3_GM.sf3"},
                      NameCase{"WithoutIt", "FluidR3_GM", "sf2/FluidR3_GM.sf2"},
                      NameCase{"TheStartOfAName", "opl3", "sf2/OPL-3_FM_128M.sf2"},
                      NameCase{"TheUsersFirst", "mine", "user/Mine.sf2"},
                      NameCase{"NotASoundfont", "notes", ""},
                      NameCase{"Unknown", "GeneralUser", ""},
                      NameCase{"NoLettersOrDigits", "--", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The link's own name, default.sf2, says nothing about the soundfont, so the trim has to come from
// the name of the file it points to.
TEST(SoundfontTrims, FollowTheFileALinkLeadsTo) {
    testing_pc::ScratchFolder folder;
    folder.write("OPL-3_FM_128M.sf2", "RIFF");
    std::filesystem::create_symlink(folder.file("OPL-3_FM_128M.sf2"), folder.file("default.sf2"));
    folder.write("Other.sf2", "RIFF");
    EXPECT_GT(platform::soundfontTrimDb(folder.file("default.sf2")), 0.0);
    EXPECT_EQ(platform::soundfontTrimDb(folder.file("default.sf2")),
              platform::soundfontTrimDb(folder.file("OPL-3_FM_128M.sf2")));
    // A soundfont with no trim of its own, or a path with no file, gives exactly 0 dB and no
    // error.
    EXPECT_EQ(platform::soundfontTrimDb(folder.file("Other.sf2")), 0.0);
    EXPECT_EQ(platform::soundfontTrimDb(folder.file("missing.sf2")), 0.0);
}

// An installed soundfont's name is enough, TAVRO_SOUNDFONT's or the settings'.
TEST(SoundfontTrims, AnInstalledSoundfontIsFoundByName) {
    // This looks in the real folders of the host, so the test is skipped where the soundfont isn't
    // there.
    const std::string tim = platform::soundfontNamed("TimGM6mb", platform::soundfontFolders());
    if (tim.empty()) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    EXPECT_EQ(platform::findSoundfont("timgm6mb"), tim);
    // A full path to an existing file comes back unchanged, so a setting may hold either form.
    EXPECT_EQ(platform::findSoundfont(tim), tim);
}

}  // namespace
