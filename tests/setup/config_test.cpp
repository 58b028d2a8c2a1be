/*
 * Compares the text of tavro.cfg with literal bytes and sends a setup::Config to disk and back.
 * The text checks need no machine: they call configText on a Config filled by hand or by
 * defaultConfig. The disk checks point a headless Pc at a ScratchFolder with chdir before they
 * call writeConfig or readConfig, which get no path of their own and so work on the tavro.cfg in
 * that folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/test_pc.h"
#include "setup/config.h"

using namespace platform;
using testing_pc::errorOf;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;

TEST(ConfigFile, WrittenByteForByte) {
    struct Case {
        const char* sound;
        const char* directory;
        float delay;
        const char* text;
    };
    // Strings are quoted, the delay is bare and each value ends in CR LF. Backslashes are not
    // doubled in the file, so a directory ending in one puts it right before the closing quote. A
    // whole delay has no decimal point: 5 gives "5", 2.5 gives "2.5".
    const Case cases[] = {
        {"y", "C:\\TAVRO\\", 5, "\"Zorvan\"\r\n\"y\"\r\n\"C:\\TAVRO\\\"\r\n5\r\n"},
        {"n", "/home/me/tavro/", 2.5f, "\"Zorvan\"\r\n\"n\"\r\n\"/home/me/tavro/\"\r\n2.5\r\n"},
        {"n", "C:\\A,B\\", 8.75f, "\"Zorvan\"\r\n\"n\"\r\n\"C:\\A,B\\\"\r\n8.75\r\n"},
    };
    for (const Case& c : cases) {
        // The marker is left unset, yet the expected text starts with "Zorvan", so callers need
        // not supply it.
        setup::Config config;
        config.sound = c.sound;
        config.directory = c.directory;
        config.delay = c.delay;
        EXPECT_EQ(setup::configText(config), c.text);
    }
}

TEST(ConfigFile, ReadBackAsTheGameReadsIt) {
    ScratchFolder folder;
    Pc pc(headlessOptions());
    pc.dos().chdir(folder.str());
    setup::Config config;
    config.sound = "y";
    config.directory = "C:\\A,B\\";  // the comma stays inside the quotes
    config.delay = 3.5f;
    setup::writeConfig(pc.dos(), config);
    const setup::Config back = setup::readConfig(pc.dos());
    EXPECT_EQ(back.marker, "Zorvan");
    EXPECT_EQ(back.sound, "y");
    EXPECT_EQ(back.directory, "C:\\A,B\\");
    // 3.5 is exact in binary, so plain equality holds after the trip through decimal text.
    EXPECT_EQ(back.delay, 3.5f);
    EXPECT_FALSE(pc.dos().isOpen(1));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "tavro.cfg.new"));
}

TEST(ConfigFile, ShortOrMissingFilesRaiseThePlatformErrors) {
    ScratchFolder folder;
    Pc pc(headlessOptions());
    pc.dos().chdir(folder.str());
    const auto read = [&] { setup::readConfig(pc.dos()); };
    // 53 is BASIC's "File not found"; this read must come before the file is written below.
    EXPECT_EQ(errorOf(read), 53);
    // Marker, sound and directory are there but the delay is not, so the fourth value runs into
    // 62, "Input past end of file".
    folder.write("tavro.cfg", "\"Zorvan\"\r\n\"y\"\r\n\"C:\\\"\r\n");
    EXPECT_EQ(errorOf(read), 62);
    EXPECT_FALSE(pc.dos().isOpen(1));  // closed after the failure too
}

// What an earlier way of writing left at its fixed temporary name (a folder, a link) neither
// stops the write nor is followed.
TEST(ConfigFile, ALeftoverAtTheOldTemporaryNameIsLeftAlone) {
    ScratchFolder folder;
    folder.write("tavro.cfg", "\"Zorvan\"\r\n\"n\"\r\n\"/old/\"\r\n5\r\n");
    folder.write("elsewhere.txt", "kept");
    std::filesystem::create_symlink(folder.file("elsewhere.txt"), folder.file("tavro.cfg.new"));
    Pc pc(headlessOptions());
    pc.dos().chdir(folder.str());
    setup::Config config;
    config.sound = "y";
    config.directory = "/new/";
    config.delay = 4;
    setup::writeConfig(pc.dos(), config);
    EXPECT_EQ(folder.read("tavro.cfg"), "\"Zorvan\"\r\n\"y\"\r\n\"/new/\"\r\n4\r\n");
    // Writing through the link would change "kept"; replacing the link would fail the check after
    // this one.
    EXPECT_EQ(folder.read("elsewhere.txt"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("tavro.cfg.new")));
}

// An installed game's first run: the data folder with its trailing separator, delay 5, and
// the file as setup writes it.
TEST(ConfigFile, TheFirstRunsDefault) {
    struct Case {
        const char* data;
        bool sound;
        const char* text;
    };
    // The first folder gains a closing slash; the second already has one and must not get another.
    // The flag becomes "y" or "n".
    const Case cases[] = {
        {"/usr/share/games/tavro", true,
         "\"Zorvan\"\r\n\"y\"\r\n\"/usr/share/games/tavro/\"\r\n5\r\n"},
        {"/opt/x/share/games/tavro/", false,
         "\"Zorvan\"\r\n\"n\"\r\n\"/opt/x/share/games/tavro/\"\r\n5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(setup::configText(setup::defaultConfig(c.data, c.sound)), c.text);
    }
}
