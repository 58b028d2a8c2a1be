// Finding the soundfont the music plays through, by path or by an installed soundfont's name,
// and the gain each soundfont Debian packages is played at.
#include "platform/music/soundfonts.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_file.h"

namespace platform {
namespace {

// How much louder than FluidR3_GM each soundfont Debian packages has to be played for the tune
// to come out equally loud, as bench/loudness.sh measured them, by the file's name in lower
// case; every other soundfont plays as FluidR3_GM does.
struct SoundfontTrim {
    // Must be written in lower case with its extension, because soundfontTrimDb lowers the file
    // name before comparing the whole of it.
    const char* file;
    double db;
};
constexpr SoundfontTrim soundfontTrims[] = {
    {"fluidr3_gm.sf2", 0.0},
    {"timgm6mb.sf2", 0.3},
    {"opl-3_fm_128m.sf2", 2.4},
};

// Opening the file is what proves it readable, since a regular file may still deny access. The
// error_code overload makes a missing path a plain false instead of an exception.
bool isReadableFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    return std::ifstream(path, std::ios::binary).good();
}

// The system's data folders, most important first: $XDG_DATA_DIRS, by the base directory
// rules (/usr/local/share:/usr/share when unset or empty; relative entries are not valid).
std::vector<std::string> systemDataFolders() {
    const char* value = std::getenv("XDG_DATA_DIRS");
    const std::string list = value && *value ? value : "/usr/local/share:/usr/share";
    std::vector<std::string> folders;
    std::size_t start = 0;
    // `<=` together with `end + 1` ends the loop after the last entry: for "/a:/b" (size 5) start
    // goes 0, 3, 6. The min() turns the npos of a last entry without a colon into the list's size.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        std::string folder = list.substr(start, end - start);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // Trailing slashes are already gone, so "/usr/share/" and "/usr/share" count as one
        // folder, which keeps its earliest, most important place.
        if (!folder.empty() && folder.front() == '/' &&
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

bool isSoundfontName(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".sf2" || ext == ".sf3";
}

// Readable soundfonts directly inside `folder`, by name.
std::vector<std::filesystem::path> soundfontsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // With the error_code, a folder that is missing or cannot be opened gives an empty range, so
    // callers may pass folders without checking that they exist.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (isSoundfontName(entry.path()) && isReadableFile(entry.path())) {
            found.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes the first match in soundfontNamed and the
    // front() taken by findSoundfont the same on each run.
    std::sort(found.begin(), found.end());
    return found;
}

// A soundfont's name as it is compared: letters and digits only, in lower case
// ("OPL-3_FM_128M" is "opl3fm128m").
std::string comparable(std::string_view name) {
    std::string out;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Unset and empty both come back as "", so callers need a single test; building a string from the
// null of an unset variable would be undefined.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A path as a shell would read it: "~/" is the home folder.
std::string expandHome(const std::string& path) {
    const std::string home = environmentValue("HOME");
    // substr(1) keeps the slash: with HOME=/home/me, "~/a.sf2" becomes "/home/me/a.sf2". Without
    // HOME, and for forms such as "~name/", the path stays as written.
    if (path.rfind("~/", 0) == 0 && !home.empty()) return home + path.substr(1);
    return path;
}

}  // namespace

// Folders in order of preference, the user's own before the system's; soundfontNamed lets the
// earlier folder win between equally good matches.
std::vector<std::string> soundfontFolders() {
    std::vector<std::string> folders;
    const std::string home = environmentValue("HOME");
    std::string data = environmentValue("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored like an unset one. With no HOME either, data stays empty
    // and the user's folders are left out.
    if (data.empty() || data.front() != '/') data = home.empty() ? "" : home + "/.local/share";
    if (!data.empty()) {
        for (const char* below : {"/soundfonts", "/sounds/sf2", "/sounds/sf3"})
            folders.push_back(data + below);
    }
    for (const char* system : {"/usr/local/share/soundfonts", "/usr/share/sounds/sf2",
                               "/usr/share/sounds/sf3", "/usr/share/soundfonts"})
        folders.emplace_back(system);
    return folders;
}

// Ranks matches in one pass: the exact file name first, then an equal comparable name, then a name
// that begins with the wanted one, so "opl3" finds "OPL-3_FM_128M.sf2". Returns "" when nothing
// matches.
std::string soundfontNamed(std::string_view name, const std::vector<std::string>& folders) {
    const std::string file = lowerCase(std::string(name));
    const bool withExtension = isSoundfontName(file);
    // The extension has to go before comparable() drops the dot: "timgm6mb.sf2" would otherwise
    // become "timgm6mbsf2" and equal no stem.
    const std::string wanted =
        comparable(withExtension ? std::filesystem::path(file).stem().string() : file);
    // A name of punctuation alone reduces to "", which is a prefix of every stem and would pick
    // whichever soundfont came first.
    if (wanted.empty()) return "";
    std::string sameName, startingWith;
    for (const std::string& folder : folders) {
        for (const auto& path : soundfontsIn(folder)) {
            const std::string stem = comparable(path.stem().string());
            if (withExtension && lowerCase(path.filename().string()) == file) return path.string();
            if (sameName.empty() && stem == wanted) sameName = path.string();
            if (startingWith.empty() && stem.rfind(wanted, 0) == 0) startingWith = path.string();
        }
    }
    return sameName.empty() ? startingWith : sameName;
}

double soundfontTrimDb(const std::string& soundfont) {
    std::error_code error;
    // Resolves symbolic links, so a default-GM.sf2 that points to TimGM6mb.sf2 gets that font's
    // 0.3 dB. If resolving fails, the name as given is looked up.
    const std::filesystem::path real = std::filesystem::canonical(soundfont, error);
    const std::string file =
        lowerCase((error ? std::filesystem::path(soundfont) : real).filename().string());
    for (const SoundfontTrim& trim : soundfontTrims)
        if (file == trim.file) return trim.db;
    return 0.0;
}

// Tries the request as a path, then as an installed name, and falls back to the system's
// soundfonts when both fail. An empty result means none was found.
std::string findSoundfont(const std::string& requested) {
    if (!requested.empty()) {
        const std::string path = expandHome(requested);
        if (isReadableFile(path)) return path;
        // A request containing a slash can only be a path, so it is never looked up by name.
        const bool isName = requested.find('/') == std::string::npos;
        if (isName) {
            const std::string named = soundfontNamed(requested, soundfontFolders());
            if (!named.empty()) return named;
        }
        // Shared by all calls: the exchange lets one caller warn, even across threads, and later
        // failed requests fall back silently.
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true)) {
            warn(isName ? "no soundfont " + requested +
                              " is installed or in the current folder; using the system's"
                        : "soundfont " + requested + " is not readable; using the system's");
        }
    }
    const std::vector<std::string> dataFolders = systemDataFolders();
    // The folder outranks the font: TimGM6mb in the first data folder wins over default-GM in the
    // second.
    for (const std::string& data : dataFolders) {
        for (const char* known : {"sounds/sf2/default-GM.sf2", "sounds/sf3/default-GM.sf3",
                                  "sounds/sf2/FluidR3_GM.sf2", "sounds/sf2/TimGM6mb.sf2"}) {
            const std::string path = data + "/" + known;
            if (isReadableFile(path)) return path;
        }
    }
    // Reached only when no data folder holds a known font; then the first soundfont by sorted path
    // is taken, whatever its name.
    for (const std::string& data : dataFolders) {
        for (const char* folder : {"sounds/sf2", "sounds/sf3", "soundfonts"}) {
            const auto found = soundfontsIn(data + "/" + folder);
            if (!found.empty()) return found.front().string();
        }
    }
    return "";
}

// The synthesizer's gain at full volume: with FluidR3_GM the town's tune comes out at about
// -16 LUFS with its true peak below -1 dBFS (bench/loudness.sh measures it). Lower volumes
// follow the square of the setting, which sounds roughly even across the range.
constexpr double fullVolumeGain = 1.1;

double musicGain(int volume, const std::string& soundfont) {
    const double v = std::clamp(volume, 0, 100) / 100.0;
    return fullVolumeGain * std::pow(10.0, soundfontTrimDb(soundfont) / 20.0) * v * v;
}

}  // namespace platform
