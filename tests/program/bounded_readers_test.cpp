// Data files that are not plain files, or are huge: each reader ends at once with its BASIC
// error instead of blocking on a FIFO, reading a device for ever or holding a sparse file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../support/test_pc.h"
#include "game/core/main_program.h"
#include "game/core/startup.h"
#include "game/core/timing.h"
#include "game/palette/palette_store.h"
#include "platform/dos/dos.h"
#include "setup/config.h"

using testing_pc::errorOf;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;
namespace fs = std::filesystem;

namespace {

const std::string gameFolder = TAVRO_GAME_DIR;

enum class Kind { Fifo, DevZero, DevNull, Folder, Sparse };

struct KindCase {
    const char* name;
    Kind kind;
    int error;
};

const KindCase kinds[] = {
    {"a FIFO with no writer", Kind::Fifo, 75},  {"a link to /dev/zero", Kind::DevZero, 75},
    {"a link to /dev/null", Kind::DevNull, 75}, {"a folder", Kind::Folder, 75},
    {"a 2 GB sparse file", Kind::Sparse, 15},  // all NULs: one item past the string limit
};

void make(const std::string& path, Kind kind) {
    fs::create_directories(fs::path(path).parent_path());
    fs::remove_all(path);
    switch (kind) {
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Kind::DevZero:
            fs::create_symlink("/dev/zero", path);
            break;
        case Kind::DevNull:
            fs::create_symlink("/dev/null", path);
            break;
        case Kind::Folder:
            fs::create_directory(path);
            break;
        case Kind::Sparse: {
            std::ofstream(path, std::ios::binary);
        }
            fs::resize_file(path, std::uintmax_t{2} << 30);
            break;
    }
}

// The game's readers of outside text, each run in `root` with its file in place.
struct ReaderCase {
    const char* file;  // relative to root
    std::function<void(platform::Pc&, const ScratchFolder&)> read;
};

void linkGameFile(const ScratchFolder& root, const std::string& relative) {
    fs::create_directories(fs::path(root.file(relative)).parent_path());
    fs::create_symlink(gameFolder + "/" + relative, root.file(relative));
}

const ReaderCase readers[] = {
    {"tavro.cfg",
     [](platform::Pc& pc, const ScratchFolder& root) {
         pc.dos().chdir(root.str());
         setup::readConfig(pc.dos());
     }},
    {"tavro.pal",
     [](platform::Pc& pc, const ScratchFolder& root) {
         pc.dos().chdir(root.str());
         game::LOADPAL(pc, "tavro.pal");
     }},
    {"data/check.dat",
     [](platform::Pc& pc, const ScratchFolder& root) {
         // The logo scene reads check.dat after its palette and picture, from the real tree.
         linkGameFile(root, "tavro.pal");
         linkGameFile(root, "pics");
         game::GameState state(pc);
         game::DELAY(state.kernel, 1);
         pc.dos().chdir(root.str());
         game::MEMCHECK(state);
     }},
};

}  // namespace

TEST(BoundedReaders, DataFilesThatAreNotPlainOrAreHugeEndWithTheirError) {
    if (!fs::exists(gameFolder + "/pics/check.pic")) GTEST_SKIP() << "the data tree is not built";
    for (const ReaderCase& reader : readers) {
        for (const KindCase& kind : kinds) {
            ScratchFolder root;
            make(root.file(reader.file), kind.kind);
            platform::Pc pc(headlessOptions());
            EXPECT_EQ(errorOf([&] { reader.read(pc, root); }), kind.error)
                << reader.file << " as " << kind.name;
            pc.dos().closeAll();
        }
    }
}

// The same holds for every way of opening: nothing that is not a plain file is opened, and a
// FIFO never makes the open wait for a writer.
TEST(BoundedReaders, EveryFileModeRefusesWhatIsNotAFile) {
    using platform::FileMode;
    for (const KindCase& kind : kinds) {
        if (kind.kind == Kind::Sparse) continue;
        for (const FileMode mode : {FileMode::Input, FileMode::ReadOnly, FileMode::Binary,
                                    FileMode::Output, FileMode::Append}) {
            ScratchFolder root;
            make(root.file("x.dat"), kind.kind);
            platform::Pc pc(headlessOptions());
            pc.dos().chdir(root.str());
            EXPECT_EQ(errorOf([&] { pc.dos().open(1, "x.dat", mode); }), 75)
                << kind.name << ", mode " << static_cast<int>(mode);
            EXPECT_FALSE(pc.dos().isOpen(1));
        }
    }
}

// A FIFO as the palette stops the start-up through the palette's own trap.
TEST(BoundedReaders, AFifoAsThePaletteStopsThroughItsTrap) {
    ScratchFolder root;
    for (const char* folder : {"data", "fmv", "font", "map", "midi", "pics", "sprites", "wav"})
        root.write(std::string("game/") + folder + "/.keep", "");
    root.write("game/data/text.dat", "dialogue");
    make(root.file("game/tavro.pal"), Kind::Fifo);
    root.write("start/tavro.cfg", "\"Zorvan\"\r\n\"n\"\r\n\"" + root.str() + "/game/\"\r\n5\r\n");
    root.write("keys.txt", "1000 key Space\n");
    platform::PcOptions options = headlessOptions();
    options.inputScript = root.file("keys.txt");
    platform::Pc pc(options);
    pc.dos().chdir(root.str() + "/start");
    game::GameState state(pc);
    testing::internal::CaptureStderr();
    game::runGame(state);
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> screen = testing_pc::textScreen(pc);
    EXPECT_NE(std::find(screen.begin(), screen.end(), "    Palette data not found!"), screen.end());
}
