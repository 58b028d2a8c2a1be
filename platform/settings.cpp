/*
 * Turns the window and music settings into key=value text and back, and loads or saves that text
 * at a path. Reading goes from the host file through parseSettings, which cuts it into lines and
 * hands each pair to apply for the range checks. Loading is all or nothing: one bad line gives the
 * defaults and a warning, not a mix.
 */
#include "platform/settings.h"

#include <charconv>

#include "platform/host.h"
#include "platform/host_file.h"

namespace platform {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The '\r' goes too, so lines ending in "\r\n" parse like those ending in '\n'.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole text must be the number: from_chars stops at the first non-digit, so "80%" leaves
// `end` short and fails, as do an empty text, a leading '+' and a value too big for int.
std::optional<int> wholeNumber(std::string_view text, int lo, int hi) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Applies one `key=value`; false when the key is unknown or the value out of range.
bool apply(HostSettings& settings, std::string_view key, std::string_view value) {
    if (key == "scale") {
        const auto scale = wholeNumber(value, 0, maxScale);
        if (scale) settings.scale = *scale;
        return scale.has_value();
    }
    if (key == "fullscreen") {
        const auto on = wholeNumber(value, 0, 1);
        if (on) settings.fullscreen = *on == 1;
        return on.has_value();
    }
    if (key == "volume") {
        const auto volume = wholeNumber(value, 0, 100);
        if (volume) settings.volume = *volume;
        return volume.has_value();
    }
    return false;
}

}  // namespace

std::string settingsText(const HostSettings& settings) {
    return "# tavro's window and music settings; TAVRO_SCALE, TAVRO_FULLSCREEN and TAVRO_VOLUME "
           "override them\n"
           "scale=" +
           std::to_string(settings.scale) + "\n" +
           "fullscreen=" + (settings.fullscreen ? "1" : "0") + "\n" +
           "volume=" + std::to_string(settings.volume) + "\n";
}

// Keys left out keep their defaults, and a repeated key takes its last value. Blank and '#' lines
// still count towards the line number in `problem`, which may be null.
std::optional<HostSettings> parseSettings(std::string_view text, std::string* problem) {
    HostSettings settings;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline is still parsed; emptying `text` then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos ||
            !apply(settings, trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)))) {
            if (problem)
                *problem = "line " + std::to_string(number) + " \"" + std::string(line) + "\"";
            return std::nullopt;
        }
    }
    return settings;
}

HostSettings readSettings(const std::string& path) {
    if (path.empty()) return {};
    const HostText file = readHostText(path);
    // A missing file gives the defaults without a warning; other failures go on to the warning
    // below.
    if (file.outcome == HostText::Outcome::Missing) return {};
    std::string what = "settings file ";
    std::string problem = file.problem;
    if (file.outcome == HostText::Outcome::Read) {
        if (auto settings = parseSettings(file.text, &problem)) return *settings;
        what = "damaged settings file ";
    }
    warn("ignoring the " + what + path + " (" + shownInMessage(problem) + "); using the defaults");
    return {};
}

bool writeSettings(const std::string& path, const HostSettings& settings) {
    const int error = replaceFile(path, settingsText(settings));
    if (error == 0) return true;
    warn("cannot write the settings file " + path + " (" + hostErrorText(error) + ")");
    return false;
}

}  // namespace platform
