// The PC's options from the host settings and the TAVRO_ environment variables, and what a
// parent program hands its child in the environment.
#include "platform/pc/pc_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/host/host.h"

namespace platform {

namespace {

// Unset and set-to-nothing both come back as "", so callers treat an empty variable as one that
// was not given.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void unknown(const char* name, const std::string& value, const char* allowed) {
    warn(std::string("ignoring ") + name + "=" + value + " (expected " + allowed + ")");
}

// An empty variable gives `fallback` as it is, without testing it against lo and hi; only text
// from the environment is checked and warned about.
int integer(const char* name, int fallback, int lo, int hi) {
    const std::string text = variable(name);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "80%" stops at the '%' and is refused, as is "101" where hi
    // is 100. A number too large for long comes back as the limit of long, which the range test
    // refuses as well.
    if (*end != '\0' || value < lo || value > hi) {
        const std::string range =
            "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        unknown(name, text, range.c_str());
        return fallback;
    }
    return static_cast<int>(value);
}

}  // namespace

PcOptions optionsFromEnvironment(const std::string& program, VideoKind defaultVideo) {
    return optionsFrom(program, defaultVideo, hostFolders().settingsPath());
}

// Defaults are set first and the environment is laid over them. The settings have to be read
// before soundfont, scale, fullscreen and volume, which fall back to them.
PcOptions optionsFrom(const std::string& program, VideoKind defaultVideo,
                      const std::string& settingsPath) {
    PcOptions options;
    options.program = program;
    options.video = defaultVideo;
    options.clock = ClockKind::Real;
    options.audio.kind = AudioKind::Sdl;

    const std::string video = variable("TAVRO_VIDEO");
    if (video == "window")
        options.video = VideoKind::Window;
    else if (video == "terminal")
        options.video = VideoKind::Terminal;
    else if (video == "headless")
        options.video = VideoKind::Headless;
    else if (!video.empty())
        unknown("TAVRO_VIDEO", video, "window, terminal or headless");

    const std::string clock = variable("TAVRO_CLOCK");
    // "real" changes nothing, as it is already set above; it is tested only so that it brings no
    // warning.
    if (clock == "virtual")
        options.clock = ClockKind::Virtual;
    else if (!clock.empty() && clock != "real")
        unknown("TAVRO_CLOCK", clock, "real or virtual");

    options.inputScript = variable("TAVRO_INPUT");
    options.shotsDir = variable("TAVRO_SHOTS");
    options.record = variable("TAVRO_RECORD");

    const std::string audio = variable("TAVRO_AUDIO");
    if (audio == "none")
        options.audio.kind = AudioKind::None;
    else if (audio.rfind("wav:", 0) == 0 && audio.size() > 4) {
        // The path is what follows the four characters of the prefix: "wav:out.wav" gives
        // "out.wav". A bare "wav:" fails the size test and ends in the warning below.
        options.audio.kind = AudioKind::Wav;
        options.audio.wavPath = audio.substr(4);
    } else if (!audio.empty() && audio != "sdl")
        unknown("TAVRO_AUDIO", audio, "sdl, none or wav:PATH");
    bool settingsReplaceable = true;
    options.settings = readSettings(settingsPath, &settingsReplaceable);
    options.audio.soundfont = variable("TAVRO_SOUNDFONT");
    if (options.audio.soundfont.empty()) options.audio.soundfont = options.settings.soundfont;
    options.scale = integer("TAVRO_SCALE", options.settings.scale, 0, maxScale);
    // Only 0 and 1 are taken; "yes" or "2" is warned about and the setting stands.
    options.fullscreen =
        integer("TAVRO_FULLSCREEN", options.settings.fullscreen ? 1 : 0, 0, 1) == 1;
    options.audio.volume = integer("TAVRO_VOLUME", options.settings.volume, 0, 100);
    options.placement = variable("TAVRO_WINDOW");
    // A child's window takes its parent's place: its size is not the player's choice. A file
    // that was ignored is not written over with the defaults and the window's choices.
    if (options.placement.empty() && settingsReplaceable) options.settingsPath = settingsPath;
    options.xmsKb = integer("TAVRO_XMS_KB", 65536, 0, 4 * 1024 * 1024);
    machineTimeFromEnvironment(options);
    handOverFromEnvironment(options);
    // This has to follow handOverFromEnvironment(), which fills windowId: a program drawing in its
    // parent's window writes no settings back.
    if (!options.windowId.empty()) options.settingsPath.clear();
    return options;
}

// Unlike integer(), this refuses bad values without a warning and leaves the field as it was.
void machineTimeFromEnvironment(PcOptions& options) {
    const auto number = [](const char* name, long long lo) -> std::optional<long long> {
        const char* text = std::getenv(name);
        if (!text || !*text) return std::nullopt;
        // strtoll sets errno on overflow but never clears it, so an old error would otherwise
        // refuse a good number.
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (errno != 0 || *end != '\0' || value < lo) return std::nullopt;
        return value;
    };
    if (const auto start = number("TAVRO_MACHINE_NS", 0)) options.startNs = *start;
    // Descriptors 0 to 2 are the standard streams, so "2" is ignored and "5" taken. The upper
    // bound keeps the cast to int in range.
    if (const auto fd = number("TAVRO_MACHINE_FD", 3); fd && *fd <= 1'000'000)
        options.endTimeFd = static_cast<int>(*fd);
}

void handOverFromEnvironment(PcOptions& options) {
    // Unset, malformed and out-of-range values all become -1, so both descriptor fields are
    // overwritten on every call.
    const auto descriptor = [](const char* name) {
        const char* text = std::getenv(name);
        if (!text || !*text) return -1;
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        return errno == 0 && *end == '\0' && value >= 3 && value <= 1'000'000
                   ? static_cast<int>(value)
                   : -1;
    };
    options.handOverFd = descriptor("TAVRO_PC_FD");
    options.linkFd = descriptor("TAVRO_PC_LINK_FD");
    // The null test is needed because a std::string must not be made from a null pointer.
    const char* window = std::getenv("TAVRO_WINDOW_ID");
    options.windowId = window ? window : "";
}

}  // namespace platform
