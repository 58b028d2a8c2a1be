// The installed game: `cmake --install` into a staging root (DESTDIR) gives the layout a
// package ships, and the staged programs run from another folder as an ordinary user's would,
// keeping their files in the user's configuration folder and writing nothing under the prefix.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "../support/test_pc.h"
#include "image/png.h"
#include "tests/program/title_menu.h"

using testing_pc::CommandResult;
using testing_pc::runCommand;
using testing_pc::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// Installs the build once into a scratch folder, then checks the result in separate tests: the
// installed tree, its desktop entry and manual pages, the command-line answers, and a real run of
// the game followed by its setup. The tests share that tree and the install's result through
// static members of the fixture. The last test compares snapshots of the tree taken around its
// runs, so the programs must leave it exactly as it was.
const std::string binaryFolder = TAVRO_BINARY_DIR;
const std::string gameFolder = TAVRO_GAME_DIR;
// The prefix below the staging root, without its leading '/'.
const std::string prefix = fs::path(TAVRO_INSTALL_PREFIX).relative_path().string();

// The shell's own lookup exits with 0 only if it finds the command. The validation test uses this
// to pass over a tool the machine lacks instead of failing.
bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Every entry below `root` with what can change about it: size, time and kind.
using Snapshot = std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type, int>>;
// Keys are relative to `root`. Folders are entries too, and their write times change when
// something is created or removed in them, so even a file that was written and deleted again can
// show up as a difference.
Snapshot snapshot(const fs::path& root) {
    Snapshot entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The link itself is examined, not its target, so a link is recorded as a link with size
        // 0. The write time below does follow the link.
        const fs::file_status status = entry.symlink_status();
        const bool regular = fs::is_regular_file(status);
        entries[fs::relative(entry.path(), root).string()] = {regular ? entry.file_size() : 0,
                                                              fs::last_write_time(entry.path()),
                                                              static_cast<int>(status.type())};
    }
    return entries;
}

// One staged install shared by the tests of this file: installing takes a few seconds.
class StagedInstall : public testing::Test {
protected:
    // DESTDIR is put in front of the absolute prefix: with the prefix /usr, files land in
    // stage/usr. The result is only stored here and is judged in SetUp.
    static void SetUpTestSuite() {
        scratch_ = new ScratchFolder;
        installed_ = runCommand(*scratch_, "DESTDIR='" + scratch_->file("stage") +
                                               "' cmake --install '" + binaryFolder + "'");
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so after a failed install each
    // test reports the install's output instead of a list of missing files.
    void SetUp() override { ASSERT_EQ(installed_.status, 0) << installed_.out << installed_.err; }

    static fs::path stageRoot() { return scratch_->path() / "stage"; }
    // `prefix` must stay relative: joining a path with an absolute one drops the left side, so
    // "/usr" would lead out of the staging root to the real system.
    static fs::path staged(const std::string& relative) { return stageRoot() / prefix / relative; }
    static std::string dataFolder() { return staged("share/games/tavro").string(); }

    static ScratchFolder* scratch_;
    static CommandResult installed_;
};

ScratchFolder* StagedInstall::scratch_ = nullptr;
CommandResult StagedInstall::installed_;

}  // namespace

TEST_F(StagedInstall, HasTheLayoutOfThePackage) {
    for (const char* file :
         {"games/tavro", "games/tavro-setup", "games/tavro-play", "bin/flic",
          "lib/games/tavro/tavro", "lib/games/tavro/setup", "lib/games/tavro/play",
          "share/games/tavro/tavro.pal", "share/games/tavro/icon.png",
          "share/applications/tavro.desktop", "share/metainfo/io.github.tavro.tavro.metainfo.xml",
          "share/man/man6/tavro.6.gz", "share/man/man6/tavro-setup.6.gz",
          "share/man/man6/tavro-play.6.gz", "share/man/man1/flic.1.gz", "share/doc/tavro/copyright",
          "share/doc/tavro/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(staged(file))) << file << " is missing";

    // The public commands are relative links into the program folder, so a copy runs too.
    for (const auto& [command, program] :
         {std::pair{"tavro", "tavro"}, {"tavro-setup", "setup"}, {"tavro-play", "play"}}) {
        const fs::path link = staged(std::string("games/") + command);
        ASSERT_TRUE(fs::is_symlink(link)) << command;
        // The stored text of the link is compared, not where it ends up, so an absolute link to
        // the same program would fail. From games/ the ".." climbs to the prefix.
        EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/games/tavro") / program) << command;
    }
    for (const char* program :
         {"lib/games/tavro/tavro", "lib/games/tavro/setup", "lib/games/tavro/play", "bin/flic"})
        EXPECT_NE(fs::status(staged(program)).permissions() & fs::perms::others_exec,
                  fs::perms::none)
            << program;

    // The whole data tree, every folder the start-up checks (wav/ is empty), and nothing of a
    // game folder's own: no programs, no tavro.cfg.
    for (const char* folder : {"data", "fmv", "font", "map", "midi", "pics", "sprites", "wav"}) {
        EXPECT_TRUE(fs::is_directory(staged(std::string("share/games/tavro/") + folder))) << folder;
        // A folder the build's game folder lacks has no entries to compare, and iterating over it
        // would throw; the staged one has already been checked.
        if (!fs::is_directory(fs::path(gameFolder) / folder)) continue;
        for (const auto& entry : fs::directory_iterator(fs::path(gameFolder) / folder))
            EXPECT_TRUE(fs::exists(staged("share/games/tavro") / folder / entry.path().filename()))
                << entry.path() << " is not installed";
    }
    for (const char* absent : {"tavro.cfg", "tavro", "setup", "play"})
        EXPECT_FALSE(fs::exists(staged("share/games/tavro") / absent)) << absent;

    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        image::Picture icon;
        ASSERT_TRUE(image::readPng(
            staged("share/icons/hicolor/" + name + "/apps/tavro.png").string(), icon))
            << name;
        // The picture's own size must agree with the folder it is filed under, so a 32-pixel icon
        // in 48x48 fails.
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
    }
}

TEST_F(StagedInstall, DesktopEntryMetainfoAndManPagesValidate) {
    if (onPath("desktop-file-validate")) {
        const CommandResult check =
            runCommand(*scratch_, "desktop-file-validate '" +
                                      staged("share/applications/tavro.desktop").string() + "'");
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        // Warnings can be printed with a status of 0, so the output must be empty as well.
        EXPECT_EQ(check.out + check.err, "");
    }
    if (onPath("appstreamcli")) {
        const CommandResult check = runCommand(
            *scratch_, "appstreamcli validate --no-net '" +
                           staged("share/metainfo/io.github.tavro.tavro.metainfo.xml").string() +
                           "'");
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
    if (onPath("groff")) {
        for (const char* page : {"man6/tavro.6.gz", "man6/tavro-setup.6.gz", "man6/tavro-play.6.gz",
                                 "man1/flic.1.gz"}) {
            const CommandResult check = runCommand(
                *scratch_, "gzip -dc '" + staged(std::string("share/man/") + page).string() +
                               "' | groff -man -ww -z");
            // A pipeline's status is that of its last command, here groff. Since -z suppresses the
            // formatted page and -ww turns on all warnings, stderr is what tells about the page.
            EXPECT_EQ(check.status, 0) << page;
            EXPECT_EQ(check.err, "") << page;
        }
    }
}

TEST_F(StagedInstall, EveryPublicCommandAnswersHelpAndVersion) {
    for (const char* command : {"games/tavro", "games/tavro-setup", "games/tavro-play", "bin/flic"})
        for (const char* option : {"--help", "--version"}) {
            const CommandResult answer = runCommand(
                *scratch_, "env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none '" +
                               staged(command).string() + "' " + option + " < /dev/null");
            EXPECT_EQ(answer.status, 0) << command << " " << option << "\n" << answer.err;
            EXPECT_FALSE(answer.out.empty()) << command << " " << option;
            // Every line fits a terminal of 80 columns (counted in characters, not bytes).
            std::size_t column = 0;
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: for C3 A9
            // only C3 adds a column. The 80th character passes and the 81st fails; the break
            // limits this to one failure for each answer.
            for (const char c : answer.out) {
                if (c == '\n') {
                    column = 0;
                } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++column > 80) {
                    ADD_FAILURE() << command << " " << option << ": a line over 80 columns";
                    break;
                }
            }
            // Started through its public name, a program goes by that name.
            if (std::string(option) == "--version") {
                // For "games/tavro-setup" the answer must begin with "tavro-setup ", although the
                // link leads to a program named setup.
                EXPECT_EQ(answer.out.rfind(fs::path(command).filename().string() + " ", 0), 0u)
                    << answer.out;
            }
        }
}

// The game from another folder with an empty home: it reaches the title menu, writes its
// first tavro.cfg in ~/.config/tavro/ and nothing under the staging root; then tavro-setup
// rewrites that file.
TEST_F(StagedInstall, RunsFromAnyFolderWithTheUsersConfiguration) {
    // Home and start folder are kept apart so that a tavro.cfg written to the wrong one is
    // noticed.
    ScratchFolder home, elsewhere;
    elsewhere.write("script.txt", "2500 key Space\n25000 key Space\n54000 shot menu\n+100 quit\n");
    const Snapshot before = snapshot(stageRoot());
    // Clearing XDG_CONFIG_HOME makes ~/.config the user's configuration folder, and HOME points it
    // at the scratch home. Clearing BLASTER keeps the tester's own sound settings out of the run.
    const std::string user =
        "cd '" + elsewhere.str() + "' && env -u XDG_CONFIG_HOME -u BLASTER HOME='" + home.str() +
        "' TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none TAVRO_SHOTS='" +
        elsewhere.str() + "' TAVRO_INPUT='" + elsewhere.str() + "/script.txt' ";

    const CommandResult game =
        runCommand(elsewhere, user + "'" + staged("games/tavro").string() + "'");
    EXPECT_EQ(game.status, 0) << game.err;
    image::Picture menu;
    ASSERT_TRUE(image::readPng(elsewhere.file("menu.png"), menu)) << game.out << game.err;
    EXPECT_EQ(menu.width, 320);
    long lit = 0;
    for (std::size_t i = 0; i < menu.rgb.size(); i += 3)
        lit += (menu.rgb[i] | menu.rgb[i + 1] | menu.rgb[i + 2]) != 0;
    // A fifth of the 64000 pixels, 12800, must be other than black.
    EXPECT_GT(lit, 320 * 200 / 5) << "the title menu is mostly black";
    EXPECT_TRUE(title_menu::showsTheTitleMenu(elsewhere.file("menu.png"), dataFolder()));

    const std::string config = home.str() + "/.config/tavro/tavro.cfg";
    ASSERT_TRUE(fs::is_regular_file(config)) << game.err;
    const std::string first = home.read(".config/tavro/tavro.cfg");
    EXPECT_EQ(first.rfind("\"Zorvan\"\r\n", 0), 0u) << first;
    // The first run is expected to store the folder with its links resolved, so the staged path is
    // resolved too before comparing. The sound answer on the line before is left unchecked.
    EXPECT_NE(first.find("\"" + fs::weakly_canonical(dataFolder()).string() + "/\"\r\n5\r\n"),
              std::string::npos)
        << first;
    EXPECT_FALSE(elsewhere.exists("tavro.cfg"))
        << "the game wrote into the folder it was started from";
    EXPECT_EQ(snapshot(stageRoot()), before) << "the game wrote under the staging root";

    // tavro-setup answers its three questions into the same file.
    elsewhere.write("setup.txt", "500 key y\n+100 type " + dataFolder() +
                                     "/\n+100 key Enter\n+100 type 3\n+100 key Enter\n");
    // `user` already sets TAVRO_INPUT to the game's script; env applies assignments in order, so
    // this later one takes effect.
    const CommandResult setup =
        runCommand(elsewhere, user + "TAVRO_INPUT='" + elsewhere.str() + "/setup.txt' '" +
                                  staged("games/tavro-setup").string() + "'");
    EXPECT_EQ(setup.status, 0) << setup.out << setup.err;
    // The key y, the typed folder and the 3 become lines two to four. Unlike after the first run,
    // the folder must appear just as it was typed, with its closing slash.
    EXPECT_EQ(home.read(".config/tavro/tavro.cfg"),
              "\"Zorvan\"\r\n\"y\"\r\n\"" + dataFolder() + "/\"\r\n3\r\n");
    EXPECT_FALSE(elsewhere.exists("tavro.cfg"));
    EXPECT_EQ(snapshot(stageRoot()), before) << "setup wrote under the staging root";
}
