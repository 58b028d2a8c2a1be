// A clone that was moved keeps its build folder, configured for the old place; CMake refuses
// such a folder, so ./run and ./test first clear what CMake generated there, and only that.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/test_pc.h"

using testing_pc::ScratchFolder;

namespace {

const std::string sourceFolder = TAVRO_SOURCE_DIR;

int movedBuild(const ScratchFolder& scratch, const std::string& source) {
    const std::string line = "'" + sourceFolder + "/scripts/moved-build.sh' run '" + source +
                             "' '" + scratch.file("build") + "' > '" + scratch.file("out.txt") +
                             "' 2>&1";
    const int raw = std::system(line.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A build folder as CMake and the game leave it, its cache naming `configuredFor`.
void makeBuild(const ScratchFolder& scratch, const std::string& configuredFor) {
    scratch.write("build/CMakeCache.txt", "CMAKE_HOME_DIRECTORY:INTERNAL=" + configuredFor + "\n");
    scratch.write("build/CMakeFiles/cmake.check_cache", "x");
    scratch.write("build/game/tavro/CMakeFiles/tavro.dir/main.cpp.o", "x");
    scratch.write("build/tavro/tavro.cfg", "\"Zorvan\"\r\n");
    scratch.write("build/tavro/SAVE1.DAT", "saved");
}

TEST(MovedClone, BuildFolderOfAnotherPlaceIsClearedButTheGameFolderStays) {
    ScratchFolder scratch;
    makeBuild(scratch, scratch.file("old-place"));
    ASSERT_EQ(movedBuild(scratch, sourceFolder), 0) << scratch.read("out.txt");
    EXPECT_FALSE(scratch.exists("build/CMakeCache.txt"));
    EXPECT_FALSE(scratch.exists("build/CMakeFiles"));
    EXPECT_FALSE(scratch.exists("build/game/tavro/CMakeFiles"));
    EXPECT_EQ(scratch.read("build/tavro/tavro.cfg"), "\"Zorvan\"\r\n");
    EXPECT_EQ(scratch.read("build/tavro/SAVE1.DAT"), "saved");
    EXPECT_NE(scratch.read("out.txt").find("run: "), std::string::npos);
}

TEST(MovedClone, BuildFolderOfThisPlaceIsLeftAlone) {
    ScratchFolder scratch;
    // Named through a symbolic link: the same folder all the same.
    std::filesystem::create_directory_symlink(sourceFolder, scratch.path() / "link");
    for (const std::string& configured : {sourceFolder, scratch.file("link")}) {
        makeBuild(scratch, configured);
        ASSERT_EQ(movedBuild(scratch, sourceFolder), 0) << scratch.read("out.txt");
        EXPECT_TRUE(scratch.exists("build/CMakeCache.txt")) << configured;
        EXPECT_TRUE(scratch.exists("build/game/tavro/CMakeFiles/tavro.dir/main.cpp.o"));
        EXPECT_EQ(scratch.read("out.txt"), "");
    }
}

TEST(MovedClone, FolderNeverConfiguredIsLeftAlone) {
    ScratchFolder scratch;
    scratch.write("build/tavro/tavro.cfg", "x");
    EXPECT_EQ(movedBuild(scratch, sourceFolder), 0);
    EXPECT_TRUE(scratch.exists("build/tavro/tavro.cfg"));
}

}  // namespace
