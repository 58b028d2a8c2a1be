// The programs' place on the Linux host: the name a program was started as (every warning
// begins with it), its version, the folders it finds its files in, and a way to keep the host
// libraries' own chatter off the terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The base name of argv[0] ("tavro-setup" when started through the public command); until it
// is set, the program's own name.
void setProgramName(std::string_view argv0);
const std::string& programName();
// One line on standard error: "<program>: <message>".
void warn(const std::string& message);

// The version of the programs, as the build gives it.
const char* programVersion();

// The data tree seen from the programs' own folder in an installed layout, as the build was
// configured: <prefix>/lib/games/tavro -> <prefix>/share/games/tavro by default.
const char* dataFromProgramFolder();
// The data tree's folder below the prefix ("share/games/tavro" by default).
const char* installedDataFolder();
// The host settings file in the user's folder.
inline constexpr const char* settingsName = "settings.ini";

// Where a program finds its files.
//  - portable: its own folder holds tavro.cfg; everything is where the program was started.
//  - installed: no tavro.cfg beside the program, and the data tree at dataFromProgramFolder;
//    the user's files (tavro.cfg, the host settings) live in $XDG_CONFIG_HOME/tavro.
//  - neither (a build folder before it has a tavro.cfg): as portable, without host settings.
struct HostFolders {
    bool installed = false;
    std::string programFolder;  // absolute, no trailing separator
    std::string dataFolder;     // installed only: the data tree, absolute, no trailing separator
    std::string userFolder;     // installed: the XDG folder; portable: the program folder; else ""
    // The host settings file, or "" when there is none to read or write.
    std::string settingsPath() const {
        return userFolder.empty() ? std::string() : userFolder + "/" + settingsName;
    }
};

// The folder of the running program (symbolic links to it resolved).
std::string runningProgramFolder();
// `xdgConfigHome` and `home` as the environment gives them ("" when unset).
HostFolders hostFoldersFor(const std::string& programFolder, const std::string& xdgConfigHome,
                           const std::string& home);
// The running program's folders, from its own location and the environment.
HostFolders hostFolders();

// The user's pictures folder, by the user-dirs rules: XDG_PICTURES_DIR from the environment
// when absolute, else its line in <config>/user-dirs.dirs ($XDG_CONFIG_HOME when absolute, else
// ~/.config; "$HOME" expanded, a line naming the home folder itself meaning none), else
// ~/Pictures. Arguments as the environment gives them ("" when unset); "" without a home.
std::string picturesFolderFor(const std::string& xdgPicturesDir, const std::string& xdgConfigHome,
                              const std::string& home);
std::string picturesFolder();
// The last absolute XDG_PICTURES_DIR line of a user-dirs.dirs text ("$HOME" expanded to
// `homeFolder`), or "".
std::string picturesLineOf(std::string_view text, const std::string& homeFolder);
// The user's videos folder by the same rules (XDG_VIDEOS_DIR, else ~/Videos).
std::string videosFolderFor(const std::string& xdgVideosDir, const std::string& xdgConfigHome,
                            const std::string& home);
std::string videosFolder();

// Makes a folder and those on the way (owner-only where it creates them); false, with a
// warning, when it cannot.
bool makeUserFolder(const std::string& folder);

// Sends standard error to /dev/null until restore() or the end of the scope, for host library
// calls that report at length what the program says in one line of its own.
class StderrMuted {
public:
    StderrMuted();
    ~StderrMuted() { restore(); }
    StderrMuted(const StderrMuted&) = delete;
    StderrMuted& operator=(const StderrMuted&) = delete;
    void restore();

private:
    int saved_ = -1;
};

}  // namespace platform
