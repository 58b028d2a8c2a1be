/*
 * Works out what a program needs to know of its Linux host: its name for messages, its own folder,
 * and the user, data, pictures and videos folders. hostFolders, picturesFolder and videosFolder
 * read the environment and pass the values to their "For" counterparts, which decide from those
 * arguments and from what is on the disk. The program name is state shared by the whole process:
 * setProgramName stores it and warn puts it before each message, so it is set before the first
 * warning is due.
 */
#include "platform/host.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef TAVRO_VERSION
#define TAVRO_VERSION "0"
#endif

namespace platform {

namespace {

// A function-local static is built on first use, so a warning raised while other globals are still
// being constructed already finds a name.
std::string& nameSlot() {
    static std::string name = "tavro";
    return name;
}

// Unset and empty variables both come back as "", since std::string cannot be built from a null
// pointer.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The size check keeps the root: "/a//" becomes "/a", but "/" stays "/".
std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The home folder from the password database, for a session without HOME.
std::string homeOfUser() {
    // The entry lives in storage owned by the C library that a later lookup may overwrite, so the
    // folder is copied into the result at once.
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

void setProgramName(std::string_view argv0) {
    const auto slash = argv0.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
    // An argv0 that is empty or ends in a slash has no base name, and the earlier name then stays.
    if (!base.empty()) nameSlot() = std::string(base);
}

const std::string& programName() {
    return nameSlot();
}

void warn(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", programName().c_str(), message.c_str());
}

const char* programVersion() {
    return TAVRO_VERSION;
}

std::string runningProgramFolder() {
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    const std::string exe(buffer, static_cast<std::size_t>(n));
    const auto slash = exe.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return exe.substr(0, slash);
}

HostFolders hostFoldersFor(const std::string& programFolder, const std::string& xdgConfigHome,
                           const std::string& home) {
    HostFolders folders;
    folders.programFolder = withoutTrailingSeparator(programFolder);
    // A tavro.cfg beside the program wins over an installed data tree: `installed` stays false and
    // dataFolder empty.
    if (exists(folders.programFolder + "/tavro.cfg")) {
        folders.userFolder = folders.programFolder;
        return folders;
    }
    const std::filesystem::path data =
        (std::filesystem::path(folders.programFolder) / dataFromProgramFolder).lexically_normal();
    // With neither tavro.cfg nor a data tree, userFolder stays empty, so callers must expect "".
    if (!isFolder(data.string())) return folders;
    folders.installed = true;
    folders.dataFolder = withoutTrailingSeparator(data.string());
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base directory rules say.
    std::string config = xdgConfigHome;
    // HOME, then the password database, then /tmp supply the base: HOME "/home/u/" gives
    // "/home/u/.config", and the user folder becomes "/home/u/.config/tavro".
    if (config.empty() || config.front() != '/') {
        const std::string base = home.empty() ? homeOfUser() : home;
        config = (base.empty() ? std::string("/tmp") : withoutTrailingSeparator(base)) + "/.config";
    }
    folders.userFolder = withoutTrailingSeparator(config) + "/tavro";
    return folders;
}

HostFolders hostFolders() {
    return hostFoldersFor(runningProgramFolder(), variable("XDG_CONFIG_HOME"), variable("HOME"));
}

namespace {

// A folder of user-dirs.dirs: `variable` (XDG_PICTURES_DIR) as the environment gives it when
// absolute, else its line in the file, else `fallback` (Pictures) in the home folder.
std::string userDirFor(const std::string& variable, const std::string& fromEnvironment,
                       const std::string& fallback, const std::string& xdgConfigHome,
                       const std::string& home) {
    if (!fromEnvironment.empty() && fromEnvironment.front() == '/')
        return withoutTrailingSeparator(fromEnvironment);
    // Unlike hostFoldersFor, this does not ask the password database: without HOME there is no
    // folder to offer.
    if (home.empty()) return "";
    const std::string homeFolder = withoutTrailingSeparator(home);
    const std::string config = !xdgConfigHome.empty() && xdgConfigHome.front() == '/'
                                   ? withoutTrailingSeparator(xdgConfigHome)
                                   : homeFolder + "/.config";
    std::string folder;
    std::ifstream dirs(config + "/user-dirs.dirs");
    const std::string key = variable + "=\"";
    // A file that cannot be opened yields no lines and leads to the fallback. Later matches
    // overwrite earlier ones, so the last absolute value wins.
    for (std::string line; std::getline(dirs, line);) {
        if (line.rfind(key, 0) != 0 || line.size() <= key.size() || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // "$HOME" is five characters: with home "/home/u", "$HOME/Pics" becomes "/home/u/Pics".
        if (value.rfind("$HOME", 0) == 0) value = homeFolder + value.substr(5);
        if (!value.empty() && value.front() == '/') folder = withoutTrailingSeparator(value);
    }
    // A folder set to the home folder itself means the user has none.
    if (folder.empty() || folder == homeFolder) folder = homeFolder + "/" + fallback;
    return folder;
}

}  // namespace

std::string picturesFolderFor(const std::string& xdgPicturesDir, const std::string& xdgConfigHome,
                              const std::string& home) {
    return userDirFor("XDG_PICTURES_DIR", xdgPicturesDir, "Pictures", xdgConfigHome, home);
}

std::string picturesFolder() {
    return picturesFolderFor(variable("XDG_PICTURES_DIR"), variable("XDG_CONFIG_HOME"),
                             variable("HOME"));
}

std::string videosFolderFor(const std::string& xdgVideosDir, const std::string& xdgConfigHome,
                            const std::string& home) {
    return userDirFor("XDG_VIDEOS_DIR", xdgVideosDir, "Videos", xdgConfigHome, home);
}

std::string videosFolder() {
    return videosFolderFor(variable("XDG_VIDEOS_DIR"), variable("XDG_CONFIG_HOME"),
                           variable("HOME"));
}

bool makeUserFolder(const std::string& folder) {
    std::error_code error;
    if (isFolder(folder)) return true;
    // Folders made here are the user's own: the base directory rules ask for mode 0700.
    std::filesystem::path made;
    for (const auto& part : std::filesystem::path(folder)) {
        made /= part;
        if (isFolder(made.string())) continue;
        // EEXIST is let through because another process may make the folder between the check and
        // the call.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            warn("cannot create the folder " + made.string() + " (" + std::strerror(errno) + ")");
            return false;
        }
    }
    return isFolder(folder);
}

StderrMuted::StderrMuted() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Standard error is redirected only once a copy of it is held, as it could not be brought back
    // otherwise.
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
}

void StderrMuted::restore() {
    if (saved_ < 0) return;
    // Text still buffered from the muted time must go to /dev/null before the descriptor is
    // switched back.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
}

}  // namespace platform
