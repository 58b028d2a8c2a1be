// The host side: where the programs find their files, the host settings file and the long
// options every command answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../support/test_pc.h"
#include "platform/host/command_line.h"
#include "platform/host/host.h"
#include "platform/pc/settings.h"

using namespace platform;
using testing_pc::ScratchFolder;

// ---------------------------------------------------------------------------------------------
// Folders.

TEST(HostFolders, PortableInstalledOrNeither) {
    // Three layouts stand side by side under one root, so the program folder passed in decides
    // which one a case sees.
    ScratchFolder root;
    root.write("portable/tavro.cfg", "");
    root.write("usr/lib/games/tavro/tavro", "");
    root.write("usr/share/games/tavro/tavro.pal", "");
    root.write("build/tavro/tavro", "");
    // This test creates nothing below home, so the expected user folders are worked out as paths
    // and need not exist yet.
    const std::string home = root.str() + "/home";
    struct Case {
        std::string program, xdg;
        bool installed;
        std::string data, user;
    };
    const Case cases[] = {
        // tavro.cfg beside the program: everything stays there.
        {root.str() + "/portable", "", false, "", root.str() + "/portable"},
        // The installed layout: the data tree beside, the user's files in the XDG folder.
        {root.str() + "/usr/lib/games/tavro", "", true, root.str() + "/usr/share/games/tavro",
         home + "/.config/tavro"},
        {root.str() + "/usr/lib/games/tavro/", root.str() + "/xdg/", true,
         root.str() + "/usr/share/games/tavro", root.str() + "/xdg/tavro"},
        // A relative XDG_CONFIG_HOME is not valid and is ignored.
        {root.str() + "/usr/lib/games/tavro", "xdg", true, root.str() + "/usr/share/games/tavro",
         home + "/.config/tavro"},
        // Neither (a build folder before it has a tavro.cfg): no user folder, no settings.
        {root.str() + "/build/tavro", "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.xdg);
        // The second installed case ends both the program folder and the XDG folder with a slash,
        // and the expected paths have none doubled or left over.
        const HostFolders folders = hostFoldersFor(c.program, c.xdg, home);
        EXPECT_EQ(folders.installed, c.installed);
        EXPECT_EQ(folders.dataFolder, c.data);
        EXPECT_EQ(folders.userFolder, c.user);
        // Without a user folder the settings path must be empty too; simply joining the two would
        // give "/settings.ini", a file at the root of the disk.
        EXPECT_EQ(folders.settingsPath(), c.user.empty() ? "" : c.user + "/settings.ini");
    }
}

// Screenshots go below the pictures folder the user's desktop names.
TEST(HostFolders, PicturesFolderFollowsTheUserDirs) {
    ScratchFolder root;
    const std::string home = root.str() + "/home";
    // $HOME in the file stands for the home folder given to picturesFolderFor, not the one of the
    // process running the test: with a root of /tmp/x the answer is /tmp/x/home/Bilder.
    root.write("home/.config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    root.write("xdg/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/photos/\"\n");
    root.write("none/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
    struct Case {
        std::string environment, configHome, home, expected;
    };
    // The sources are tried in order: the environment value, the user-dirs file, then Pictures
    // below home. A relative environment value is passed over like a relative config folder, so
    // "relative" still ends at Bilder.
    const Case cases[] = {
        {"", "", home, home + "/Bilder"},                      // ~/.config/user-dirs.dirs
        {"", root.str() + "/xdg", home, "/srv/photos"},        // the file in $XDG_CONFIG_HOME
        {"", "xdg", home, home + "/Bilder"},                   // a relative one is ignored
        {"", root.str() + "/none", home, home + "/Pictures"},  // the home folder itself: none
        {"", root.str() + "/missing", home, home + "/Pictures"},
        {"/data/pics/", root.str() + "/xdg", home, "/data/pics"},  // the variable comes first
        {"relative", "", home, home + "/Bilder"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment + " | " + c.configHome + " | " + c.home);
        EXPECT_EQ(picturesFolderFor(c.environment, c.configHome, c.home), c.expected);
    }
}

TEST(HostFolders, TheUsersFolderIsMadeForTheUserOnly) {
    ScratchFolder root;
    // Neither a nor b exists yet, so makeUserFolder has to create the parents as well, and the
    // loop below checks the mode of each level it made.
    const std::string folder = root.str() + "/a/b/tavro";
    EXPECT_TRUE(makeUserFolder(folder));
    EXPECT_TRUE(makeUserFolder(folder));  // already there
    // Masking with perms::all keeps only the nine rwx bits, so a setgid bit inherited from the
    // parent folder does not matter. What is left must be exactly 0700; a folder made with the
    // common 0755 fails.
    for (const char* made : {"/a", "/a/b", "/a/b/tavro"})
        EXPECT_EQ(
            std::filesystem::status(root.str() + made).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
            << made;
    // A file in the way, above the folder or where it goes, is named with the host's reason.
    root.write("file", "");
    // Both cases must name root/file, the thing in the way, even when the folder asked for lies
    // below it. The element type of the list comes from the spelled-out first pair, and the loop's
    // folder hides the one above.
    for (const auto& [folder, said] :
         {std::pair{"/file/tavro", "/file (File exists)"}, {"/file", "/file (File exists)"}}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(makeUserFolder(root.str() + folder));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  programName() + ": cannot create the folder " + root.str() + said + "\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Settings.

TEST(Settings, LinesAndValues) {
    struct Case {
        const char* text;
        // nullopt means the text was refused as a whole, which is different from a HostSettings
        // holding default values.
        std::optional<HostSettings> settings;
    };
    // The rows fix the limits: volume 100 is accepted and 101 refused, scale 0 is accepted and 65
    // refused. Blanks around names and values and a carriage return are dropped, and the last line
    // needs no newline. An unknown name is an error, not something to skip.
    const Case cases[] = {
        {"", HostSettings{}},
        {"scale=3\nfullscreen=1\nvolume=40\n", HostSettings{3, true, 40}},
        {"# comment\n\n  volume = 0 \r\nscale=0", HostSettings{0, false, 0}},
        {"volume=100\nvolume=7\n", HostSettings{0, false, 7}},  // the last one counts
        {"volume=101\n", std::nullopt},
        {"volume=-1\n", std::nullopt},
        {"scale=65\n", std::nullopt},
        {"scale=2x\n", std::nullopt},
        {"fullscreen=yes\n", std::nullopt},
        {"fullscreen=2\n", std::nullopt},
        {"colour=blue\n", std::nullopt},
        {"scale\n", std::nullopt},
        {"scale=\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseSettings(c.text), c.settings);
    }
    // What the file says is read back the same.
    const HostSettings chosen{4, true, 55};
    // This ties settingsText to parseSettings: renaming a key or changing a value's form in only
    // one of them fails here.
    EXPECT_EQ(parseSettings(settingsText(chosen)), chosen);
}

TEST(Settings, WrittenInOneStepAndReadBack) {
    ScratchFolder folder;
    const std::string path = folder.file("settings.ini");
    EXPECT_EQ(readSettings(path), HostSettings{});  // no file: the defaults, quietly
    EXPECT_TRUE(writeSettings(path, {2, false, 80}));
    EXPECT_EQ(readSettings(path), (HostSettings{2, false, 80}));
    // The second write meets an existing file, so replacing is tested as well as creating.
    EXPECT_TRUE(writeSettings(path, {3, true, 80}));
    EXPECT_EQ(readSettings(path), (HostSettings{3, true, 80}));
    // The new text must not stay behind under the .new name once writeSettings has reported
    // success.
    EXPECT_FALSE(folder.exists("settings.ini.new"));

    testing::internal::CaptureStderr();
    // writeSettings does not create the folder it writes into: with "missing" absent it fails and
    // says so.
    EXPECT_FALSE(writeSettings(folder.file("missing/settings.ini"), {}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write the settings file"),
              std::string::npos);
}

// The damaged line is quoted, cut to 60 characters when it is longer (a binary file), never
// in the middle of a character or an escape.
TEST(Settings, ADamagedFileIsIgnoredWithOneWarningNamingIt) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    // "\x7F" is a literal of its own because a hex escape takes in every hex digit after it, and
    // the E of ELF is one. The zero bytes come from the count constructor, since a string built
    // from a plain literal would stop at the first of them.
    const std::string binary = std::string("\x7F") + "ELF\x02\x01\x01" + std::string(1000, '\0');
    // Ten is what fits in 60 characters: \x7F takes 4, ELF 3 and the next three escapes 12, making
    // 19; ten escaped zeros of 4 add 40, making 59. An eleventh would reach 63, so it is left out
    // whole.
    std::string tenNuls;
    for (int i = 0; i < 10; ++i) tenNuls += "\\x00";
    // In the third case the two-byte character would fill bytes 60 and 61, so it is dropped whole
    // and 59 letters remain. The fourth is exactly 60 long and gets no dots. The leading newline
    // in both shows that empty lines are counted.
    for (const Case& c : {
             Case{"scale=3\nvolume=loud\n", "line 2 \"volume=loud\""},
             Case{binary, "line 1 \"\\x7FELF\\x02\\x01\\x01" + tenNuls + "...\""},
             Case{"\n" + std::string(59, 'a') + "\xC3\xA9",
                  "line 2 \"" + std::string(59, 'a') + "...\""},
             Case{"\n" + std::string(60, 'b'), "line 2 \"" + std::string(60, 'b') + "\""},
         }) {
        ScratchFolder folder;
        folder.write("settings.ini", c.text);
        testing::internal::CaptureStderr();
        // The first case has a good scale=3 before its bad line, yet the defaults come back: one
        // bad line discards the whole file.
        EXPECT_EQ(readSettings(folder.file("settings.ini")), HostSettings{});
        const std::string err = testing::internal::GetCapturedStderr();
        // Comparing all of stderr, rather than searching it, also proves that there is just one
        // warning.
        EXPECT_EQ(err, programName() + ": ignoring the damaged settings file " +
                           folder.file("settings.ini") + " (" + c.quoted +
                           "); using the defaults\n");
    }
}

// The environment overrides the file; a bad variable falls back to what the file says.
TEST(Settings, TheEnvironmentOverridesTheFile) {
    ScratchFolder folder;
    folder.write("settings.ini", "scale=3\nfullscreen=1\nvolume=30\n");
    const std::string path = folder.file("settings.ini");
    struct Case {
        // A null pointer stands for a variable that is not set at all.
        const char *scale, *fullscreen, *volume;
        int wantScale;
        bool wantFullscreen;
        int wantVolume;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 3, true, 30},
        {"2", "0", "90", 2, false, 90},
        {"big", "7", "200", 3, true, 30},
    };
    // One capture spans all the cases, so the warnings of the last one are still there to be
    // searched after the loop.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        // The environment outlives each case, so a value must be overwritten or removed every
        // time. The first case depends on this too, as the shell that started the test may have
        // set these variables.
        const auto set = [](const char* name, const char* value) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        };
        set("TAVRO_SCALE", c.scale);
        set("TAVRO_FULLSCREEN", c.fullscreen);
        set("TAVRO_VOLUME", c.volume);
        const PcOptions options = optionsFrom("tavro", VideoKind::Headless, path);
        EXPECT_EQ(options.scale, c.wantScale);
        EXPECT_EQ(options.fullscreen, c.wantFullscreen);
        EXPECT_EQ(options.audio.volume, c.wantVolume);
        // What is written back starts from the file, not from the overrides.
        EXPECT_EQ(options.settings, (HostSettings{3, true, 30}));
        EXPECT_EQ(options.settingsPath, path);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ignoring TAVRO_VOLUME=200"), std::string::npos) << err;
    // The variables belong to the whole process and would otherwise change the options of tests
    // that run later.
    for (const char* name : {"TAVRO_SCALE", "TAVRO_FULLSCREEN", "TAVRO_VOLUME"}) ::unsetenv(name);

    // A child window taking its parent's place writes nothing back.
    ::setenv("TAVRO_WINDOW", "0,0,640,480,0", 1);
    EXPECT_EQ(optionsFrom("play", VideoKind::Headless, path).settingsPath, "");
    ::unsetenv("TAVRO_WINDOW");
}

// ---------------------------------------------------------------------------------------------
// --help and --version.

TEST(CommandLine, HelpVersionAndAnythingElse) {
    struct Case {
        std::vector<std::string> arguments;
        // No status means the program should carry on; 0 means the option was answered and 2 that
        // the arguments were refused.
        std::optional<int> status;
        std::string out, err;  // beginnings
    };
    const std::string name = programName();
    // --help and --version are each accepted only alone: given together they are refused, and the
    // message names the first.
    const Case cases[] = {
        {{}, std::nullopt, "", ""},
        {{"--help"}, 0, "Usage: " + name + " [--help | --version]\nAbout " + name + ".\n", ""},
        {{"--version"}, 0, name + " " + programVersion() + "\n", ""},
        {{"--verbose"},
         2,
         "",
         name + ": unexpected argument \"--verbose\"\nUsage: " + name + " [--help | --version]\n"},
        {{"file"}, 2, "", name + ": unexpected argument \"file\"\n"},
        {{"--help", "--version"}, 2, "", name + ": unexpected argument \"--help\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The %s in the text passed here is filled with the program's name, as the --help case
        // expects.
        EXPECT_EQ(answerArguments(c.arguments, noArguments, "About %s.\n"), c.status);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, c.out);
        // Only the beginning of stderr is compared, which lets the "file" case leave out what
        // follows its first line; stdout above must match in full.
        EXPECT_EQ(err.substr(0, c.err.size()), c.err);
        // An expected text of length zero matches the beginning of anything, so this check is what
        // catches unexpected output on stderr.
        EXPECT_EQ(err.empty(), c.err.empty());
    }
    // The --version case builds its expected text from programVersion() itself and would pass with
    // an empty version.
    EXPECT_STRNE(programVersion(), "");
}
