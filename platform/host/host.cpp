/*
 * Works out where the program's files live on the host from the running executable's location, the
 * environment and what exists on disk, and reports trouble under the program's name. Functions
 * taking folders as arguments hold the rules, and thin wrappers without arguments feed them the
 * real environment. The pictures and videos look-ups share one path: environment first, then a
 * line in user-dirs.dirs, then a default below the home folder. The program name is the one piece
 * of shared state; warnings issued before setProgramName carry the default name.
 */
#include "platform/host/host.h"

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

#include "platform/host/host_file.h"

#ifndef TAVRO_VERSION
#define TAVRO_VERSION "0"
#endif
#ifndef TAVRO_DATA_FROM_PROGRAMS
#define TAVRO_DATA_FROM_PROGRAMS "../../../share/games/tavro"
#endif
#ifndef TAVRO_INSTALL_DATA
#define TAVRO_INSTALL_DATA "share/games/tavro"
#endif

namespace platform {

namespace {

// A static inside the function is built on first use, so the name is ready even for a caller
// running before main.
std::string& nameSlot() {
    static std::string name = "tavro";
    return name;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// examined counts as none.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The size test keeps the root: "/usr//" becomes "/usr", but "/" stays "/".
std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The home folder from the password database, for a session without HOME.
std::string homeOfUser() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

void setProgramName(std::string_view argv0) {
    // "/usr/bin/tavro-setup" gives "tavro-setup"; an empty argument or one ending in a slash
    // leaves the earlier name in place.
    const auto slash = argv0.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
    if (!base.empty()) nameSlot() = std::string(base);
}

const std::string& programName() {
    return nameSlot();
}

void warn(const std::string& message) {
    // Standard output is buffered, so it is flushed first to keep earlier output ahead of the
    // warning when both go to one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", programName().c_str(), message.c_str());
}

const char* programVersion() {
    return TAVRO_VERSION;
}

const char* dataFromProgramFolder() {
    return TAVRO_DATA_FROM_PROGRAMS;
}

const char* installedDataFolder() {
    return TAVRO_INSTALL_DATA;
}

std::string runningProgramFolder() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    const std::string exe(buffer, static_cast<std::size_t>(n));
    const auto slash = exe.find_last_of('/');
    // For a program directly in the root the slash is at 0, and substr would give "" instead of
    // "/".
    if (slash == std::string::npos || slash == 0) return "/";
    return exe.substr(0, slash);
}

HostFolders hostFoldersFor(const std::string& programFolder, const std::string& xdgConfigHome,
                           const std::string& home) {
    HostFolders folders;
    folders.programFolder = withoutTrailingSeparator(programFolder);
    // This test comes before the one for the data tree, so a tavro.cfg beside the program makes it
    // portable even inside an installed layout.
    if (exists(folders.programFolder + "/tavro.cfg")) {
        folders.userFolder = folders.programFolder;
        return folders;
    }
    // Normalising works on the text alone: "/usr/lib/games/tavro" with the default
    // "../../../share/games/tavro" becomes "/usr/share/games/tavro".
    const std::filesystem::path data =
        (std::filesystem::path(folders.programFolder) / dataFromProgramFolder()).lexically_normal();
    // userFolder is still empty here, which makes settingsPath() give "".
    if (!isFolder(data.string())) return folders;
    folders.installed = true;
    folders.dataFolder = withoutTrailingSeparator(data.string());
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base directory rules say.
    std::string config = xdgConfigHome;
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

// The last absolute line `variable`="..." of a user-dirs.dirs text ("$HOME" expanded to
// `homeFolder`), or "".
std::string userDirLineOf(std::string_view text, std::string_view variable,
                          const std::string& homeFolder) {
    std::string folder;
    // The key includes the equals sign and opening quote and must start the line, so indented or
    // commented lines and longer variable names do not match.
    const std::string key = std::string(variable) + "=\"";
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // A line of just the key ends in its own opening quote; without the size test the length
        // computed below would wrap round.
        if (line.substr(0, key.size()) != key || line.size() <= key.size() || line.back() != '"')
            continue;
        std::string value(line.substr(key.size(), line.size() - key.size() - 1));
        if (value.rfind("$HOME", 0) == 0) value = homeFolder + value.substr(5);
        // A later match replaces an earlier one, while a relative or empty value leaves the
        // earlier one standing.
        if (!value.empty() && value.front() == '/') folder = withoutTrailingSeparator(value);
    }
    return folder;
}

// A folder of user-dirs.dirs: `variable` as the environment gives it when absolute, else its
// line in <config>/user-dirs.dirs, else `fallback` in the home folder.
std::string userDirFor(std::string_view variable, const std::string& fromEnvironment,
                       const std::string& fallback, const std::string& xdgConfigHome,
                       const std::string& home) {
    if (!fromEnvironment.empty() && fromEnvironment.front() == '/')
        return withoutTrailingSeparator(fromEnvironment);
    // Here the password database is not consulted, unlike in hostFoldersFor.
    if (home.empty()) return "";
    const std::string homeFolder = withoutTrailingSeparator(home);
    const std::string config = !xdgConfigHome.empty() && xdgConfigHome.front() == '/'
                                   ? withoutTrailingSeparator(xdgConfigHome)
                                   : homeFolder + "/.config";
    const std::string dirsPath = config + "/user-dirs.dirs";
    const HostText dirs = readHostText(dirsPath);
    std::string folder;
    if (dirs.outcome == HostText::Outcome::Read)
        folder = userDirLineOf(dirs.text, variable, homeFolder);
    // A folder set to the home folder itself means the user has none.
    if (folder.empty() || folder == homeFolder) folder = homeFolder + "/" + fallback;
    // The warning waits until the folder is settled so that it can name it.
    if (dirs.outcome == HostText::Outcome::Refused)
        warn("ignoring " + dirsPath + " (" + dirs.problem + "); using " + folder);
    return folder;
}

}  // namespace

std::string picturesLineOf(std::string_view text, const std::string& homeFolder) {
    return userDirLineOf(text, "XDG_PICTURES_DIR", homeFolder);
}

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
    // For "/a/b" the path grows as "/", "/a", "/a/b", so each parent exists before its child is
    // made.
    for (const auto& part : std::filesystem::path(folder)) {
        made /= part;
        if (isFolder(made.string())) continue;
        // EEXIST is a folder made meanwhile, or a file in the way (then that is the reason).
        if (::mkdir(made.c_str(), 0700) != 0) {
            // Saved at once, because the stat inside isFolder may overwrite errno.
            const int error = errno;
            if (error == EEXIST && isFolder(made.string())) continue;
            warn("cannot create the folder " + made.string() + " (" + std::strerror(error) + ")");
            return false;
        }
    }
    return isFolder(folder);
}

// The flush sends text already buffered to the real standard error before the switch. If dup
// fails, saved_ stays negative and nothing is redirected, since there would be no way back.
StderrMuted::StderrMuted() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    // Descriptor 2 keeps /dev/null open by itself after dup2.
    if (null >= 0) ::close(null);
}

void StderrMuted::restore() {
    if (saved_ < 0) return;
    // Whatever was buffered while muted must go to /dev/null before the old descriptor returns.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    // Makes a second call, such as the destructor's after an explicit restore(), do nothing.
    saved_ = -1;
}

}  // namespace platform
