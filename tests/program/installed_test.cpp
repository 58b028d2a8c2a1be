// The built programs in an installed layout, staged in a temporary prefix: the programs in
// lib/games/tavro, the data tree in share/games/tavro, the public commands as relative links
// in games. Runs start from another folder with an empty home, as a new user's first run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "../support/test_pc.h"
#include "image/png.h"
#include "tests/program/title_menu.h"

using testing_pc::CommandResult;
using testing_pc::runCommand;
using testing_pc::ScratchFolder;
namespace fs = std::filesystem;

namespace {

const std::string gameFolder = TAVRO_GAME_DIR;

bool builtGameComplete() {
    for (const char* file : {"tavro", "setup", "play", "tavro.pal", "data/text.dat",
                             "fmv/zorvan.fli", "pics/title.pic"})
        if (!fs::exists(gameFolder + "/" + file)) return false;
    return true;
}

// Every file and folder under `root` with its size and modification time: what a run must
// leave as it was.
std::map<std::string, std::string> treeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        std::string state = entry.is_symlink() ? "link " + fs::read_symlink(entry.path()).string()
                            : entry.is_directory() ? "folder"
                                                   : "file";
        if (entry.is_regular_file() && !entry.is_symlink()) {
            state += " " + std::to_string(entry.file_size()) + " " +
                     std::to_string(entry.last_write_time().time_since_epoch().count());
        }
        tree[name] = state;
    }
    return tree;
}

std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

class Installed : public testing::Test {
protected:
    void SetUp() override {
        if (!builtGameComplete()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
        // The programs are copies: the folder of the running program is where its file is.
        fs::create_directories(programs());
        for (const char* program : {"tavro", "setup", "play"})
            fs::copy_file(gameFolder + "/" + program, programs() / program);
        fs::create_directories(data());
        for (const char* part :
             {"tavro.pal", "data", "fmv", "font", "map", "midi", "pics", "sprites", "wav"})
            fs::copy(gameFolder + "/" + part, data() / part, fs::copy_options::recursive);
        fs::create_directories(prefix.path() / "games");
        for (const auto& [command, program] :
             {std::pair{"tavro", "tavro"}, {"tavro-setup", "setup"}, {"tavro-play", "play"}})
            fs::create_symlink(std::string("../lib/games/tavro/") + program,
                               prefix.path() / "games" / command);
        before = treeOf(prefix.path());
    }

    fs::path programs() const { return prefix.path() / "lib/games/tavro"; }
    fs::path data() const { return prefix.path() / "share/games/tavro"; }
    std::string userConfig() const { return home.file(".config/tavro/tavro.cfg"); }
    std::string defaultConfig(const std::string& sound) const {
        return "\"Zorvan\"\r\n\"" + sound + "\"\r\n\"" + data().string() + "/\"\r\n5\r\n";
    }
    // A host where no soundfont is installed, whatever this machine has.
    std::string noSoundfont() const { return "XDG_DATA_DIRS='" + home.file("no-data") + "'"; }

    // Runs a public command from `start` with only the environment a desktop session would
    // give it (and `env`), headless on the virtual clock, with `arguments` after it.
    CommandResult run(const std::string& command, const std::string& script,
                      const std::string& env = "", const std::string& arguments = "") {
        start.write("script.txt", script);
        const std::string line =
            "cd '" + start.str() + "' && env -i PATH=/usr/bin:/bin HOME='" + home.str() +
            "' TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none TAVRO_INPUT='" +
            start.file("script.txt") + "' " + env + " '" +
            (prefix.path() / "games" / command).string() + "' " + arguments;
        return runCommand(errFile, line);
    }

    ScratchFolder prefix, home, start, errFile;
    std::map<std::string, std::string> before;
};

// Past the start-up prompt and the logo to the title menu, where the script ends. The intro
// ends at about 45 s of machine time and the menu has faded in by 47 s.
const char* const toTheMenu =
    "2000 shot startup\n2500 key Space\n25000 key Space\n54000 shot menu\n";

}  // namespace

TEST_F(Installed, FirstRunWritesTheUsersConfigurationAndReachesTheMenu) {
    const CommandResult first = run("tavro", toTheMenu, noSoundfont());
    EXPECT_EQ(first.status, 3) << first.err;  // waiting at the menu when the script ran out
    // The intro's player was found in the programs' folder (it prints its banner).
    EXPECT_NE(first.out.find("Reelvue v1.01"), std::string::npos) << first.out;
    EXPECT_TRUE(title_menu::showsTheTitleMenu(start.file("menu.png"), data().string()));
    EXPECT_NE(start.read("startup.txt").find("  Directory:    " + data().string() + "/"),
              std::string::npos);

    EXPECT_EQ(home.read(".config/tavro/tavro.cfg"), defaultConfig("n"));  // no soundfont here
    EXPECT_NE(first.err.find("tavro: wrote " + userConfig() + " "), std::string::npos) << first.err;
    // Only the configuration in the user's folder, and nothing anywhere under the prefix.
    EXPECT_EQ(filesUnder(home.path()), std::vector<std::string>{".config/tavro/tavro.cfg"});
    EXPECT_EQ(fs::status(home.path() / ".config/tavro").permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_EQ(treeOf(prefix.path()), before);
    EXPECT_EQ(filesUnder(start.path()),
              (std::vector<std::string>{"menu.png", "script.txt", "startup.png", "startup.txt"}));

    // The next run uses the file and says nothing about it.
    const CommandResult second = run("tavro", toTheMenu);
    EXPECT_EQ(second.status, 3);
    EXPECT_EQ(second.err.find("wrote"), std::string::npos) << second.err;
}

TEST_F(Installed, TheUsersFolderFollowsXdgConfigHomeWhenItIsAbsolute) {
    struct Case {
        std::string value;
        std::string folder;  // relative to the home folder
    };
    for (const Case& c : {Case{home.str() + "/elsewhere", "elsewhere/tavro"},
                          Case{"relative/config", ".config/tavro"}}) {
        SCOPED_TRACE(c.value);
        fs::remove_all(home.path() / ".config");
        const CommandResult r =
            run("tavro", toTheMenu, noSoundfont() + " XDG_CONFIG_HOME='" + c.value + "'");
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(home.read(c.folder + "/tavro.cfg"), defaultConfig("n"));
    }
    EXPECT_FALSE(fs::exists(start.path() / "relative"));
}

TEST_F(Installed, SetupRewritesTheUsersFileAfterCheckingTheFolderTyped) {
    ASSERT_EQ(run("tavro", toTheMenu).status, 3);
    // A folder that does not exist is refused as ever; the data folder is accepted.
    const CommandResult r =
        run("tavro-setup",
            "0 key y\n+10 type /nonexistent/folder/\n+10 key Enter\n+10 key 3 Enter\n"
            "+10 type " +
                data().string() + "/\n+10 key Enter\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(home.read(".config/tavro/tavro.cfg"),
              "\"Zorvan\"\r\n\"y\"\r\n\"" + data().string() + "/\"\r\n3\r\n");
    EXPECT_EQ(filesUnder(home.path()), std::vector<std::string>{".config/tavro/tavro.cfg"});
    EXPECT_EQ(treeOf(prefix.path()), before);
}

TEST_F(Installed, TheSoundCardIsThereWithoutAnAudioOutputUnlessTheUserEmptiedBlaster) {
    home.write(".config/tavro/tavro.cfg",
               "\"Zorvan\"\r\n\"y\"\r\n\"" + data().string() + "/\"\r\n5\r\n");
    // Music asked for on a host without an audio output: one warning, and the game plays on.
    const CommandResult silent = run(
        "tavro",
        toTheMenu +
            std::string("55000 key Enter\n75000 key Space\n100000 key Space\n105000 shot room\n"),
        "TAVRO_AUDIO=sdl SDL_AUDIODRIVER=no-such-driver");
    EXPECT_EQ(silent.status, 3) << silent.err;
    EXPECT_NE(start.read("startup.txt").find("    BLASTER Environment found!"), std::string::npos);
    EXPECT_TRUE(start.exists("room.png"));
    // One line says so; the other is the end of the script.
    const std::string warning = silent.err.substr(0, silent.err.find('\n') + 1);
    EXPECT_EQ(warning.rfind("tavro: no audio output", 0), 0u) << silent.err;
    EXPECT_NE(warning.find("music is off\n"), std::string::npos) << silent.err;
    EXPECT_EQ(silent.err.substr(warning.size()), "input script exhausted\n");

    // With sound "n" the audio device is never opened, so nothing is said about it.
    home.write(".config/tavro/tavro.cfg", defaultConfig("n"));
    const CommandResult quiet =
        run("tavro", toTheMenu, "TAVRO_AUDIO=sdl SDL_AUDIODRIVER=no-such-driver");
    EXPECT_EQ(quiet.status, 3);
    EXPECT_EQ(quiet.err, "input script exhausted\n");
    home.write(".config/tavro/tavro.cfg", defaultConfig("y"));

    // An empty BLASTER is the user's: the no-card screen ends the game before the menu.
    fs::remove(start.path() / "menu.png");
    const CommandResult noCard = run("tavro", toTheMenu, "BLASTER=");
    EXPECT_EQ(noCard.status, 1) << noCard.err;
    EXPECT_FALSE(start.exists("menu.png"));
}

// The public commands, by the names they are started as.
TEST_F(Installed, EveryPublicCommandAnswersHelpAndVersion) {
    struct Case {
        std::string command, arguments;
        int status;
        std::string out, err;  // beginnings
    };
    const Case cases[] = {
        {"tavro", "--help", 0, "Usage: tavro [--help | --version]\n", ""},
        {"tavro", "--version", 0, std::string("tavro ") + TAVRO_VERSION + "\n", ""},
        {"tavro", "--fullscreen", 2, "",
         "tavro: unexpected argument \"--fullscreen\"\nUsage: tavro [--help | --version]\n"},
        {"tavro-setup", "--help", 0, "Usage: tavro-setup [--help | --version]\n", ""},
        {"tavro-setup", "--version", 0, std::string("tavro-setup ") + TAVRO_VERSION + "\n", ""},
        {"tavro-setup", "now", 2, "", "tavro-setup: unexpected argument \"now\"\n"},
        {"tavro-play", "--help", 0, "Usage: tavro-play [options] FILE\n", ""},
        {"tavro-play", "-m2 --version", 0, std::string("tavro-play ") + TAVRO_VERSION + "\n", ""},
        // The player's own options are as they were: -h is its header bar, -x unknown.
        {"tavro-play", "-x", 1, "\nReelvue v1.01", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.arguments);
        const std::string line =
            "cd '" + start.str() + "' && env -i PATH=/usr/bin:/bin HOME='" + home.str() + "' '" +
            (prefix.path() / "games" / c.command).string() + "' " + c.arguments + " < /dev/null";
        const auto [status, out, err] = runCommand(errFile, line);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.substr(0, c.out.size()), c.out) << out;
        EXPECT_EQ(err.substr(0, c.err.size()), c.err) << err;
        if (c.err.empty()) {
            EXPECT_EQ(err, "");
        }
    }
    // Nothing was started: no user folder.
    EXPECT_FALSE(home.exists(".config"));
}

// The user's tavro.cfg outlived the data folder it names. One a first run wrote (an install's
// data tree: a moved prefix, an earlier install elsewhere) is pointed at this game's data tree,
// keeping the sound and delay answers, and the game starts; any other ends on the start-up's
// error screen as before, with one line saying which folder and what to do.
TEST_F(Installed, AConfigurationWhoseDataFolderIsGoneIsMendedOrExplained) {
    const std::string moved =
        "\"Zorvan\"\r\n\"y\"\r\n\"/opt/old-prefix/share/games/tavro/\"\r\n3\r\n";
    home.write(".config/tavro/tavro.cfg", moved);
    const CommandResult mended = run("tavro", toTheMenu);
    EXPECT_EQ(mended.status, 3) << mended.err;
    EXPECT_EQ(home.read(".config/tavro/tavro.cfg"),
              "\"Zorvan\"\r\n\"y\"\r\n\"" + data().string() + "/\"\r\n3\r\n");
    EXPECT_EQ(mended.err, "tavro: the game folder /opt/old-prefix/share/games/tavro named in " +
                              userConfig() + " is gone; it now names " + data().string() +
                              "/ (sound and delay factor kept)\ninput script exhausted\n");
    EXPECT_TRUE(start.exists("menu.png"));
    // Said once: the next run finds its data.
    EXPECT_EQ(run("tavro", toTheMenu).err, "input script exhausted\n");

    const std::string own = "\"Zorvan\"\r\n\"n\"\r\n\"/home/someone/games/tavro/\"\r\n5\r\n";
    home.write(".config/tavro/tavro.cfg", own);
    fs::remove(start.path() / "menu.png");
    const CommandResult explained = run("tavro", toTheMenu);
    EXPECT_NE(explained.status, 0);
    EXPECT_EQ(home.read(".config/tavro/tavro.cfg"), own);
    EXPECT_EQ(explained.err.rfind("tavro: the game folder /home/someone/games/tavro/ named in " +
                                      userConfig() +
                                      " does not exist; run tavro-setup to choose it again\n",
                                  0),
              0u)
        << explained.err;
    EXPECT_NE(start.read("startup.txt").find("Path not found"), std::string::npos);
    EXPECT_FALSE(start.exists("menu.png"));
}

// Setup's screen keeps its one message; standard error says why the folder was refused.
TEST_F(Installed, SetupSaysWhyItAsksForTheFolderAgain) {
    ASSERT_EQ(run("tavro", toTheMenu).status, 3);
    ASSERT_EQ(::chmod(userConfig().c_str(), 0444), 0);
    const CommandResult r =
        run("tavro-setup",
            "0 key y\n+10 type /nonexistent/folder/\n+10 key Enter\n+10 key 3 Enter\n"
            "+10 type " +
                data().string() + "/\n+10 key Enter\n+10 shot refused\n");
    EXPECT_EQ(r.status, 3) << r.err;  // asked a third time, when the script has ended
    EXPECT_NE(start.read("refused.txt").find("Directory invalid.  Please re-enter."),
              std::string::npos);
    EXPECT_EQ(r.err,
              "tavro-setup: the folder \"/nonexistent/folder/\" cannot be entered (Path not "
              "found)\n"
              "tavro-setup: cannot write tavro.cfg (" +
                  userConfig() + ": the file is read-only)\ninput script exhausted\n");
    ::chmod(userConfig().c_str(), 0644);
}

// A file where the user's folder goes ends the game and the setup program at once, and says so.
TEST_F(Installed, AFileWhereTheUsersFolderGoesIsNamed) {
    home.write(".config/tavro", "");
    for (const char* program : {"tavro", "tavro-setup"}) {
        const CommandResult r = run(program, "0 key y\n");
        EXPECT_EQ(r.status, 1) << program;
        EXPECT_NE(r.err.find(std::string(program) + ": cannot create the folder " +
                             home.file(".config/tavro") + " (File exists)\n"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(home.read(".config/tavro"), "");
}

// A tavro.cfg the game cannot read keeps the DOS program's error screen, and standard error
// names the file and the host's reason after its text.
TEST_F(Installed, AConfigurationThatCannotBeReadIsNamedWithTheReason) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        const char* reason;
        bool evenForRoot;  // root reads any file
    };
    const Case cases[] = {
        {"a folder", [](const std::string& file) { fs::create_directories(file); },
         "Is a directory", true},
        {"a file nobody may read",
         [this](const std::string& file) {
             home.write(".config/tavro/tavro.cfg", defaultConfig("n"));
             fs::permissions(file, fs::perms::none);
         },
         "Permission denied", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.evenForRoot && ::geteuid() == 0) continue;
        fs::remove_all(home.path() / ".config");
        fs::remove(start.path() / "startup.txt");
        c.make(userConfig());
        const CommandResult r = run("tavro", toTheMenu);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("tavro: Path/File access error\ntavro: " + userConfig() + ": " +
                             c.reason + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(start.read("startup.txt").find("Path/File access error"), std::string::npos);
    }
}

// A settings file that is not a file (here a FIFO, which an open would wait on for ever) is
// refused at once by every program, with one warning, and each goes on with the defaults.
TEST_F(Installed, EveryProgramRefusesASettingsFileThatIsNoFile) {
    fs::create_directories(home.path() / ".config/tavro");
    const std::string settings = home.file(".config/tavro/settings.ini");
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    const std::string warning =
        ": ignoring the settings file " + settings + " (is a FIFO); using the defaults\n";
    const CommandResult game = run("tavro", toTheMenu);
    EXPECT_EQ(game.status, 3) << game.err;
    EXPECT_EQ(game.err.rfind("tavro" + warning, 0), 0u) << game.err;
    const CommandResult setup = run("tavro-setup", "0 key y\n");
    EXPECT_EQ(setup.err.rfind("tavro-setup" + warning, 0), 0u) << setup.err;
    const CommandResult play =
        run("tavro-play", "", "", "'" + (data() / "fmv/zorvan.fli").string() + "' -m1");
    EXPECT_EQ(play.err.rfind("tavro-play" + warning, 0), 0u) << play.err;
    EXPECT_EQ(fs::status(settings).type(), fs::file_type::fifo);
}

// The first run asks for music whenever there is a soundfont, even with no audio output open
// at that moment (an ssh session, audio not started yet) or none asked for in this one run
// (TAVRO_AUDIO=none): the file is kept for good, and a run without sound plays on in silence.
TEST_F(Installed, TheFirstRunAnswersSoundYesWhenASoundfontIsThere) {
    start.write("font.sf2", "a soundfont the first run only sees");
    const std::string soundfont =
        noSoundfont() + " TAVRO_SOUNDFONT='" + start.file("font.sf2") + "'";
    for (const std::string& audio : {std::string("TAVRO_AUDIO=sdl SDL_AUDIODRIVER=no-such-driver"),
                                     std::string("TAVRO_AUDIO=none")}) {
        SCOPED_TRACE(audio);
        fs::remove_all(home.path() / ".config");
        const CommandResult first = run("tavro", toTheMenu, soundfont + " " + audio);
        EXPECT_EQ(first.status, 3) << first.err;
        EXPECT_EQ(home.read(".config/tavro/tavro.cfg"), defaultConfig("y"));
        EXPECT_NE(first.err.find("(sound y, delay factor 5)"), std::string::npos) << first.err;
        EXPECT_TRUE(start.exists("menu.png"));
    }
}
