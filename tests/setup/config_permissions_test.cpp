// Writing tavro.cfg as an ordinary user: what the folder's and the file's permissions allow is
// what happens, the file keeps its mode, the old file survives every failure byte for byte and
// no temporary file is left. The writer runs in a child, as nobody when the tests run as root.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "../support/test_pc.h"
#include "setup/config.h"

using testing_pc::errorOf;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;
namespace fs = std::filesystem;

namespace {

constexpr uid_t nobody = 65534;
constexpr int cannotSwitchUser = 200;
const std::string oldText = "\"Zorvan\"\r\n\"n\"\r\n";  // short, so that it fits under a size limit

setup::Config newConfig() {
    setup::Config config;
    config.sound = "y";
    config.directory = "/games/tavro/";
    config.delay = 3;
    return config;
}

// The error code of writeConfig in `folder`, run in a child with the file size limit `limit`
// (0: none): as nobody when we are root, else as ourselves. Nothing when the child cannot
// become nobody.
std::optional<int> writeAsUser(const std::string& folder, rlim_t limit) {
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(cannotSwitchUser);
        ::umask(022);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        if (limit) {
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        platform::Pc pc(headlessOptions());
        pc.dos().chdir(folder);
        ::_exit(errorOf([&] { setup::writeConfig(pc.dos(), newConfig()); }));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == cannotSwitchUser) return std::nullopt;
    return WEXITSTATUS(status);
}

// Makes `path` belong to the user the writer runs as.
void giveToUser(const std::string& path) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0) << path;
    }
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(ConfigPermissions, WhatTheFolderAndTheFileAllowIsWhatHappens) {
    struct Case {
        const char* name;
        mode_t folderMode;
        std::optional<mode_t> fileMode;  // of the old tavro.cfg; nothing: there is none
        bool othersFolder;               // folder and file belong to root (a sticky folder)
        rlim_t sizeLimit;
        int error;
        bool replaced;
        mode_t modeAfter;
    };
    const Case cases[] = {
        {"a read-only file in a writable folder", 0755, 0444, false, 0, 75, false, 0444},
        {"a writable file in a folder the user cannot write", 0555, 0644, false, 0, 0, true, 0644},
        {"a file of its own mode", 0755, 0604, false, 0, 0, true, 0604},
        {"a new file in a writable folder", 0755, std::nullopt, false, 0, 0, true, 0644},
        {"a new file in a folder the user cannot write", 0555, std::nullopt, false, 0, 75, false,
         0},
        {"a rename the sticky folder refuses", 01777, 0666, true, 0, 0, true, 0666},
        {"a full disk under the temporary file", 0755, 0644, false, 20, 61, false, 0644},
        {"a full disk while rewriting in place", 0555, 0644, false, 20, 61, false, 0644},
    };
    ScratchFolder root;
    fs::permissions(root.path(), fs::perms(0755));
    const std::string newText = setup::configText(newConfig());
    ASSERT_GT(newText.size(), 20u);
    ASSERT_LT(oldText.size(), 20u);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersFolder && ::geteuid() != 0) {
            std::printf("skipped \"%s\": needs root to make a folder of another owner\n", c.name);
            continue;
        }
        const std::string folder = root.file("case" + std::to_string(++index));
        const std::string file = folder + "/tavro.cfg";
        fs::create_directory(folder);
        if (c.fileMode) {
            root.write("case" + std::to_string(index) + "/tavro.cfg", oldText);
            if (!c.othersFolder) giveToUser(file);
            ASSERT_EQ(::chmod(file.c_str(), *c.fileMode), 0);
        }
        if (!c.othersFolder) giveToUser(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

        const std::optional<int> error = writeAsUser(folder, c.sizeLimit);
        if (!error)
            GTEST_SKIP() << "cannot run the writer as an unprivileged user (uid " << nobody << ")";
        EXPECT_EQ(*error, c.error);
        if (c.replaced || c.fileMode) {
            EXPECT_EQ(root.read("case" + std::to_string(index) + "/tavro.cfg"),
                      c.replaced ? newText : oldText);
            EXPECT_EQ(modeOf(file), c.modeAfter);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
        if (c.othersFolder) {
            struct stat st {};
            ::stat(file.c_str(), &st);
            EXPECT_EQ(st.st_uid, 0u) << "rewritten in place, so still root's";
        }
        EXPECT_FALSE(fs::exists(file + ".new"));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  c.replaced || c.fileMode ? 1 : 0);
        ::chmod(folder.c_str(), 0755);
    }
}

TEST(ConfigPermissions, ALinkedConfigurationStaysALink) {
    ScratchFolder folder;
    folder.write("dotfiles/tavro.cfg", oldText);
    std::filesystem::create_directory(folder.file("game"));
    std::filesystem::create_symlink(folder.file("dotfiles/tavro.cfg"),
                                    folder.file("game/tavro.cfg"));
    platform::Pc pc(headlessOptions());
    pc.dos().chdir(folder.file("game"));
    setup::writeConfig(pc.dos(), newConfig());
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("game/tavro.cfg")));
    EXPECT_EQ(folder.read("dotfiles/tavro.cfg"), setup::configText(newConfig()));
    EXPECT_FALSE(std::filesystem::exists(folder.file("dotfiles/tavro.cfg.new")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("game/tavro.cfg.new")));
}

// Whoever runs it, root included: a tavro.cfg that nobody may write is read-only.
TEST(ConfigPermissions, AFileNobodyMayWriteIsReadOnlyForEveryUser) {
    ScratchFolder folder;
    folder.write("tavro.cfg", oldText);
    ASSERT_EQ(::chmod(folder.file("tavro.cfg").c_str(), 0444), 0);
    platform::Pc pc(headlessOptions());
    pc.dos().chdir(folder.str());
    EXPECT_EQ(errorOf([&] { setup::writeConfig(pc.dos(), newConfig()); }), 75);
    EXPECT_EQ(folder.read("tavro.cfg"), oldText);
    EXPECT_EQ(modeOf(folder.file("tavro.cfg")), 0444u);
    EXPECT_FALSE(std::filesystem::exists(folder.file("tavro.cfg.new")));
}
