// The start-up enters the install folder and then its data folders in a fixed order, one dot
// each: a missing folder stops it after the dots of the folders before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/program/start_up_run.h"

namespace {

using start_up_run::GameFolder;

class FolderOrder : public testing::TestWithParam<int> {};

TEST_P(FolderOrder, AMissingFolderStopsAfterTheOnesBeforeIt) {
    const std::string missing = start_up_run::dataFolders[GetParam()];
    GameFolder folder;
    std::filesystem::remove_all(folder.root.path() / "game" / missing);
    const std::vector<std::string> rows = start_up_run::startUpScreen(folder);
    ASSERT_GT(rows.size(), 7u);
    const std::string label = "\xfe Testing config file integrity";
    // The install folder's dot, then one for each folder found.
    EXPECT_EQ(rows[6], label + std::string(36 - label.size(), ' ') +
                           std::string(static_cast<std::size_t>(GetParam()) + 1, '.'));
    EXPECT_EQ(rows[7], "Path not found");
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderOrder, testing::Range(0, 8), [](const auto& info) {
    return std::string("no_") + start_up_run::dataFolders[info.param];
});

}  // namespace
