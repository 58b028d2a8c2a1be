// The programs' own files on the host: what is read (a bounded regular file, else one warning
// and the defaults) and how everything is written (a temporary file beside it, renamed over it,
// the old file kept on any failure).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "image/png.h"
#include "platform/host/host.h"
#include "platform/host/host_file.h"
#include "platform/host/png_file.h"
#include "platform/music/midi.h"
#include "platform/pc/pc.h"
#include "platform/pc/settings.h"

using namespace platform;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;
namespace fs = std::filesystem;

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The kinds of file a reader may find where it expects a small text.
struct FileKind {
    const char* name;
    std::function<void(const std::string& path)> make;
    HostText::Outcome outcome;
    const char* problem;  // Refused: what the warning says
};

const std::vector<FileKind>& fileKinds() {
    static const std::vector<FileKind> kinds = {
        {"a regular file", [](const std::string& p) { writeText(p, "scale=2\n"); },
         HostText::Outcome::Read, ""},
        {"nothing", [](const std::string&) {}, HostText::Outcome::Missing, ""},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         HostText::Outcome::Refused, "is a FIFO"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); },
         HostText::Outcome::Refused, "is a folder"},
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         HostText::Outcome::Refused, "is a device"},
        {"a huge sparse file",
         [](const std::string& p) {
             writeText(p, "");
             fs::resize_file(p, 2'000'000'000);
         },
         HostText::Outcome::Refused, "is larger than 64 KB"},
    };
    return kinds;
}

struct ChildResult {
    int status = -1;
    std::string err;  // what it wrote on standard error
};

// Runs `action` in a child whose files may grow to `sizeLimit` bytes at most (a full disk for
// everything it writes): its exit status and standard error.
ChildResult inChildWithFullDisk(rlim_t sizeLimit, const std::function<int()>& action) {
    std::fflush(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        const rlimit size{sizeLimit, sizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        const int status = action();
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        result.err.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Picture smallPicture() {
    Picture picture;
    picture.width = 8;
    picture.height = 4;
    picture.aspectHeight = 4;
    picture.rgb.assign(8 * 4 * 3, 0x55);
    return picture;
}

// Every writer of the programs, by the file it writes: each writes its file `name` in
// `folder` and says whether it succeeded.
struct Writer {
    const char* name;
    const char* file;
    std::function<bool(const std::string& folder)> write;
};

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"the settings", "settings.ini",
         [](const std::string& folder) {
             return writeSettings(folder + "/settings.ini", {3, true, 40});
         }},
        {"a screenshot", "shot.png",
         [](const std::string& folder) {
             return storePng(folder + "/shot.png", smallPicture()) == 0;
         }},
        {"tavro.cfg", "tavro.cfg",
         [](const std::string& folder) {
             Pc pc(headlessOptions());
             pc.dos().chdir(folder);
             try {
                 pc.dos().writeWholeFile("tavro.cfg",
                                         "\"Zorvan\"\r\n\"y\"\r\n\"/games/\"\r\n5\r\n");
             } catch (const BasicError&) {
                 return false;
             }
             return true;
         }},
        {"rendered music", "music.wav",
         [](const std::string& folder) {
             AudioOptions audio;
             audio.kind = AudioKind::Wav;
             audio.wavPath = folder + "/music.wav";
             // No soundfont: the file follows machine time in silence. The synthesizer's
             // threads would not survive the fork of the full-disk tests.
             ::setenv("XDG_DATA_DIRS", "/nonexistent", 1);
             auto driver = makeMidiDriver(audio);
             ::unsetenv("XDG_DATA_DIRS");
             driver->start();
             driver->advanceTo(2'000'000'000);
             driver->shutdown();
             struct stat st {};
             return ::stat(audio.wavPath.c_str(), &st) == 0 && st.st_size > 100'000;
         }},
    };
    return all;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

TEST(HostFileReading, OnlyABoundedRegularFileIsRead) {
    ScratchFolder folder;
    int index = 0;
    for (const FileKind& kind : fileKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string path = folder.file("file" + std::to_string(++index));
        kind.make(path);
        const HostText read = readHostText(path);
        EXPECT_EQ(read.outcome, kind.outcome);
        EXPECT_EQ(read.problem, kind.problem);
        if (kind.outcome != HostText::Outcome::Read) {
            EXPECT_TRUE(read.text.empty());
        }
    }
    // NUL bytes are read as they are, and shown escaped in a message.
    folder.write("nul", std::string("a\0b\n", 4));
    EXPECT_EQ(readHostText(folder.file("nul")).text, std::string("a\0b\n", 4));
    EXPECT_EQ(shownInMessage(std::string("a\0b\x7f\n", 5)), "a\\x00b\\x7F\\x0A");
}

// Whatever is wrong with the settings or the user-dirs file, the reader says so in one line
// naming the file and the reason, and goes on with the defaults.
TEST(HostFileReading, EveryReaderWarnsOnceAndGoesOnWithTheDefaults) {
    ScratchFolder folder;
    const std::string home = folder.str();
    for (const FileKind& kind : fileKinds()) {
        if (kind.outcome != HostText::Outcome::Refused) continue;
        SCOPED_TRACE(kind.name);
        fs::remove_all(folder.path() / "settings.ini");
        fs::remove_all(folder.path() / ".config");
        fs::create_directory(folder.path() / ".config");
        kind.make(folder.file("settings.ini"));
        kind.make(folder.file(".config/user-dirs.dirs"));

        testing::internal::CaptureStderr();
        EXPECT_EQ(readSettings(folder.file("settings.ini")), HostSettings{});
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  programName() + ": ignoring the settings file " + folder.file("settings.ini") +
                      " (" + kind.problem + "); using the defaults\n");

        testing::internal::CaptureStderr();
        EXPECT_EQ(picturesFolderFor("", "", home), home + "/Pictures");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  programName() + ": ignoring " + folder.file(".config/user-dirs.dirs") + " (" +
                      kind.problem + "); using " + home + "/Pictures\n");
    }
    // A damaged line is quoted with its NUL byte shown.
    fs::remove_all(folder.path() / "settings.ini");
    folder.write("settings.ini", std::string("scale=2\0\n", 9));
    testing::internal::CaptureStderr();
    EXPECT_EQ(readSettings(folder.file("settings.ini")), HostSettings{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              programName() + ": ignoring the damaged settings file " +
                  folder.file("settings.ini") + " (line 1 \"scale=2\\x00\"); using the defaults\n");
}

// The window's choices are written back only over a settings file that was read: one that
// was ignored keeps what the user wrote there.
TEST(HostFileReading, AnIgnoredSettingsFileIsNotWrittenOver) {
    ScratchFolder folder;
    const std::string path = folder.file("settings.ini");
    folder.write("settings.ini", "scale=2\n");
    EXPECT_EQ(optionsFrom("tavro", VideoKind::Headless, path).settingsPath, path);
    folder.write("settings.ini", "scale=2\n[controler]\na=Space\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(optionsFrom("tavro", VideoKind::Headless, path).settingsPath, "");
    testing::internal::GetCapturedStderr();
}

// ---------------------------------------------------------------------------------------------
// Writing

// The new version has the old one's mode.
TEST(HostFileWriting, EveryWriterReplacesItsFileWholeAndLeavesNothingElse) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        ScratchFolder folder;
        folder.write(writer.file, "old bytes");
        fs::permissions(folder.file(writer.file), fs::perms(0640));
        EXPECT_TRUE(writer.write(folder.str()));
        EXPECT_NE(folder.read(writer.file), "old bytes");
        EXPECT_EQ(fs::status(folder.file(writer.file)).permissions(), fs::perms(0640));
        EXPECT_EQ(entriesOf(folder.str()), std::vector<std::string>{writer.file});
    }
}

// A disk that fills up under any writer: the old file stays byte for byte, a new one is not
// left half written, and no temporary file remains.
TEST(HostFileWriting, AFullDiskKeepsTheOldFileAndLeavesNoPartialOne) {
    for (const Writer& writer : writers()) {
        for (const bool hadFile : {true, false}) {
            SCOPED_TRACE(std::string(writer.name) + (hadFile ? ", replacing a file" : ", new"));
            ScratchFolder folder;
            if (hadFile) folder.write(writer.file, "old bytes");
            const auto [status, err] =
                inChildWithFullDisk(20, [&] { return writer.write(folder.str()) ? 1 : 0; });
            EXPECT_EQ(status, 0) << "the writer did not see its failure";
            if (hadFile) {
                EXPECT_EQ(folder.read(writer.file), "old bytes");
                EXPECT_EQ(entriesOf(folder.str()), std::vector<std::string>{writer.file});
            } else {
                EXPECT_TRUE(entriesOf(folder.str()).empty());
            }
            if (std::string(writer.file) != "tavro.cfg" && std::string(writer.file) != "shot.png") {
                EXPECT_EQ(err.find("cannot write"), err.rfind("cannot write"))
                    << "said twice: " << err;
                EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
                EXPECT_NE(err.find("File too large"), std::string::npos) << err;
            }
        }
    }
}

// Music rendering that runs out of disk on the way stops there, saying so once; the old file
// stays and nothing of the new one is left.
TEST(HostFileWriting, RenderedMusicThatCannotBeWrittenStopsAtOnce) {
    ScratchFolder folder;
    folder.write("music.wav", "old bytes");
    const Writer& music = writers().back();
    ASSERT_EQ(std::string(music.file), "music.wav");
    const auto [status, err] =
        inChildWithFullDisk(100'000, [&] { return music.write(folder.str()) ? 1 : 0; });
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.find(programName() + ": cannot write " + folder.file("music.wav") +
                       " (File too large); the music rendering stops\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("cannot write"), err.rfind("cannot write")) << err;
    EXPECT_EQ(folder.read("music.wav"), "old bytes");
    EXPECT_EQ(entriesOf(folder.str()), std::vector<std::string>{"music.wav"});
}

// A link planted where the writer puts its temporary file is neither followed nor replaced:
// the writer refuses that name, and picks names nobody can foresee.
TEST(HostFileWriting, ALinkAtTheTemporaryNameIsNeverFollowed) {
    ScratchFolder folder;
    folder.write("victim.txt", "kept");
    fs::create_symlink(folder.file("victim.txt"), folder.file("settings.ini.tmp"));
    {
        ReplacementFile file(folder.file("settings.ini"), nullptr, folder.file("settings.ini.tmp"));
        EXPECT_EQ(file.error(), EEXIST);
        EXPECT_FALSE(file.write("new"));
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(folder.read("victim.txt"), "kept");
    EXPECT_TRUE(fs::is_symlink(folder.file("settings.ini.tmp")));
    EXPECT_FALSE(folder.exists("settings.ini"));

    // The fixed names earlier versions used are no longer touched by any writer.
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const std::string stale = folder.file(std::string(writer.file) + ".new");
        fs::create_symlink(folder.file("victim.txt"), stale);
        EXPECT_TRUE(writer.write(folder.str()));
        EXPECT_EQ(folder.read("victim.txt"), "kept");
        EXPECT_TRUE(fs::is_symlink(stale));
    }
}

// Two programs writing the settings at once: every read sees one of the two complete files,
// and no write fails.
TEST(HostFileWriting, TwoWritersNeverLeaveADamagedFile) {
    ScratchFolder folder;
    const std::string path = folder.file("settings.ini");
    const HostSettings mine{2, false, 10}, theirs{5, true, 90};
    ASSERT_TRUE(writeSettings(path, mine));
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (const HostSettings& settings : {mine, theirs}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < 1500; ++i) failures += writeSettings(path, settings) ? 0 : 1;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    int damaged = 0, reads = 0;
    for (bool running = true; running;) {
        const HostText text = readHostText(path);
        ++reads;
        const auto settings = parseSettings(text.text);
        if (text.outcome != HostText::Outcome::Read || !settings ||
            (*settings != mine && *settings != theirs))
            ++damaged;
        int status = 0;
        running = ::waitpid(-1, &status, WNOHANG) == 0;
        if (!running) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "a write failed";
        }
    }
    for (const pid_t pid : children) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
    EXPECT_EQ(damaged, 0) << "of " << reads << " reads";
    EXPECT_EQ(entriesOf(folder.str()), std::vector<std::string>{"settings.ini"});
}

// A target that is a device or a folder is never replaced; a link to a file stays a link.
TEST(HostFileWriting, OnlyARegularFileIsReplacedAndALinkStaysALink) {
    ScratchFolder folder;
    fs::create_symlink("/dev/null", folder.file("device"));
    fs::create_directory(folder.file("folder"));
    EXPECT_EQ(replaceFile(folder.file("device"), "x"), notARegularFile);
    EXPECT_EQ(replaceFile(folder.file("folder"), "x"), notARegularFile);
    EXPECT_TRUE(fs::is_symlink(folder.file("device")));
    EXPECT_TRUE(fs::is_directory(folder.file("folder")));

    folder.write("dotfiles/settings.ini", "old");
    fs::create_symlink(folder.file("dotfiles/settings.ini"), folder.file("settings.ini"));
    EXPECT_TRUE(writeSettings(folder.file("settings.ini"), {2, false, 50}));
    EXPECT_TRUE(fs::is_symlink(folder.file("settings.ini")));
    EXPECT_EQ(readSettings(folder.file("dotfiles/settings.ini")), (HostSettings{2, false, 50}));
}

// ---------------------------------------------------------------------------------------------
// F12

namespace {

// A screen whose user presses F12 once.
class F12Backend : public Backend {
public:
    void present(const Picture&, const TextScreen&) override {}
    void pollEvents(EventSink& sink) override {
        if (!pressed_) sink.screenshotRequested();
        pressed_ = true;
    }
    void waitEvents(int, EventSink& sink) override { pollEvents(sink); }
    bool interactive() const override { return true; }

private:
    bool pressed_ = false;
};

void pressF12(const PcOptions& options) {
    Pc pc(options);
    pc.useBackend(std::make_unique<F12Backend>());
    pc.service();
}

}  // namespace

TEST(UserScreenshots, ANumberIsTakenOnlyByASavedPicture) {
    ScratchFolder folder;
    const std::string shots = folder.file("pictures/Screenshots");
    fs::create_directories(shots);
    // A dangling link holds its number and is not written through.
    fs::create_symlink(folder.file("elsewhere.png"), shots + "/tavro-0001.png");
    ::setenv("XDG_PICTURES_DIR", folder.file("pictures").c_str(), 1);
    PcOptions options = headlessOptions();
    options.program = "tavro";
    // A full disk: nothing is saved and the number stays free.
    const std::string full = inChildWithFullDisk(20, [&] {
                                 pressF12(options);
                                 return 0;
                             }).err;
    EXPECT_NE(
        full.find("cannot save a screenshot as " + shots + "/tavro-0002.png (File too large)"),
        std::string::npos)
        << full;
    EXPECT_EQ(entriesOf(shots), std::vector<std::string>{"tavro-0001.png"});

    testing::internal::CaptureStderr();
    pressF12(options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              programName() + ": screenshot saved to " + shots + "/tavro-0002.png\n");
    ::unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(entriesOf(shots), (std::vector<std::string>{"tavro-0001.png", "tavro-0002.png"}));
    EXPECT_FALSE(folder.exists("elsewhere.png"));
    Picture saved;
    EXPECT_TRUE(readPng(shots + "/tavro-0002.png", saved));
}

// A screenshot that cannot be saved says which step failed, on what, and the host's reason.
TEST(UserScreenshots, AFolderThatCannotBeMadeOrWrittenSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(const std::string& pictures)> make;
        std::string said;  // the pictures folder goes in before its first /
        bool evenForRoot;  // root may write anywhere
    };
    const Case cases[] = {
        {"a dangling link where the folder goes",
         [](const std::string& pictures) {
             fs::create_directories(pictures);
             fs::create_symlink(pictures + "/nowhere/folder", pictures + "/Screenshots");
         },
         ": cannot create the folder /Screenshots (File exists)", true},
        {"a read-only pictures folder",
         [](const std::string& pictures) {
             fs::create_directories(pictures);
             fs::permissions(pictures, fs::perms::owner_read | fs::perms::owner_exec);
         },
         ": cannot create the folder /Screenshots (Permission denied)", false},
        {"a read-only screenshot folder",
         [](const std::string& pictures) {
             fs::create_directories(pictures + "/Screenshots");
             fs::permissions(pictures + "/Screenshots",
                             fs::perms::owner_read | fs::perms::owner_exec);
         },
         ": cannot save a screenshot as /Screenshots/tavro-0001.png (Permission denied)", false},
    };
    PcOptions options = headlessOptions();
    options.program = "tavro";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.evenForRoot && ::geteuid() == 0) continue;
        ScratchFolder folder;
        const std::string pictures = folder.file("pictures");
        c.make(pictures);
        ::setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
        testing::internal::CaptureStderr();
        pressF12(options);
        const std::string err = testing::internal::GetCapturedStderr();
        ::unsetenv("XDG_PICTURES_DIR");
        std::string said = c.said;
        said.insert(said.find('/'), pictures);
        EXPECT_EQ(err, programName() + said + "\n");
        fs::permissions(pictures, fs::perms::owner_all);
        if (fs::is_directory(pictures + "/Screenshots"))
            fs::permissions(pictures + "/Screenshots", fs::perms::owner_all);
    }
}
