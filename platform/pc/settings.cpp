/*
 * Reads and writes the settings as text, all or nothing: parseSettings refuses the whole text at
 * the first bad line, and readSettings then falls back to the defaults and marks the file as not
 * replaceable. Lines before the first section header go to apply, later ones to applyButton.
 * settingsText writes in that same order, so its sections must stay last. keepSettings writes only
 * when the choices have changed.
 */
#include "platform/pc/settings.h"

#include <charconv>

#include "platform/host/host.h"
#include "platform/host/host_file.h"

namespace platform {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return goes too, so a file with CRLF line ends reads the same.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<int> wholeNumber(std::string_view text, int lo, int hi) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: for "80%" the conversion stops at the percent sign, short
    // of the end, and nothing is returned. A number too big for int comes back as an error, so it
    // is refused as well.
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
    if (key == "soundfont") {
        // Any text is accepted here, an empty one included, so a wrong name doesn't make the file
        // count as damaged.
        settings.soundfont = value;
        return true;
    }
    return false;
}

// The program a `[NAME]` section's buttons are for ("" for every one); nothing when NAME is
// not a controller section.
std::optional<std::string> sectionProgram(std::string_view name) {
    if (name == controllerSection) return "";
    // Only the listed programs match: "controller.play" gives "play", while "controller." or
    // another name gives nothing and so fails the line.
    for (const char* program : controllerPrograms)
        if (name == std::string(controllerSection) + "." + program) return program;
    return std::nullopt;
}

// Applies one `button=key` of a controller section; false for an unknown button or key.
bool applyButton(ControllerBindings& bindings, std::string_view button, std::string_view key) {
    const auto which = controllerButtonNamed(button);
    if (!which || !isControllerKeyName(key)) return false;
    bindings.keys[static_cast<int>(*which)] = std::string(key);
    return true;
}

// A damaged line as a message quotes it: its first 60 characters at most (a binary file's first
// "line" may be a kilobyte of escapes), and "..." after a cut, which never splits a character
// or an escape.
std::string quotedLine(std::string_view line) {
    constexpr std::size_t shownAtMost = 60;
    std::string shown;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t next = at + 1;
        // Takes in the UTF-8 continuation bytes (10xxxxxx), so a character of several bytes is
        // escaped and counted as one piece.
        while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80)
            ++next;
        const std::string piece = shownInMessage(line.substr(at, next - at));
        // The length is measured after escaping, in bytes and without the quotes or dots. With 58
        // bytes shown, a 4-byte escape would make 62, so the cut comes before it; a text of
        // exactly 60 is shown whole.
        if (shown.size() + piece.size() > shownAtMost) return "\"" + shown + "...\"";
        shown += piece;
        at = next;
    }
    return "\"" + shown + "\"";
}

std::string sectionText(const std::string& program, const ControllerBindings& bindings) {
    std::string text =
        "\n[" + std::string(controllerSection) + (program.empty() ? "" : "." + program) + "]\n";
    for (int i = 0; i < controllerButtonCount; ++i) {
        // A button without a key of its own gets no line, so it keeps following the defaults when
        // the file is read back.
        if (!bindings.keys[i]) continue;
        text += std::string(controllerButtonName(static_cast<ControllerButton>(i))) + "=" +
                *bindings.keys[i] + "\n";
    }
    return text;
}

}  // namespace

ControllerKeys controllerKeysFor(std::string_view program, const HostSettings& settings) {
    ControllerKeys keys = defaultControllerKeys(program);
    // The order matters: the section for every program comes first and the program's own last, so
    // the more specific one has the final say.
    for (const std::string& section : {std::string(), std::string(program)}) {
        const auto bindings = settings.controller.find(section);
        if (bindings != settings.controller.end()) applyBindings(keys, bindings->second);
    }
    return keys;
}

std::string settingsText(const HostSettings& settings) {
    std::string text =
        "# tavro's window and music settings; TAVRO_SCALE, TAVRO_FULLSCREEN, TAVRO_VOLUME and "
        "TAVRO_SOUNDFONT override them\n";
    text += "scale=" + std::to_string(settings.scale) + "\n";
    text += std::string("fullscreen=") + (settings.fullscreen ? "1" : "0") + "\n";
    text += "volume=" + std::to_string(settings.volume) + "\n";
    if (!settings.soundfont.empty()) text += "soundfont=" + settings.soundfont + "\n";
    // The map is sorted, so the "" entry, written as [controller], comes before the named
    // programs, and equal settings give equal text.
    for (const auto& [program, bindings] : settings.controller)
        if (!bindings.empty()) text += sectionText(program, bindings);
    return text;
}

std::optional<HostSettings> parseSettings(std::string_view text, std::string* problem) {
    HostSettings settings;
    int number = 0;
    // The controller section the lines belong to; none before the first section header.
    std::optional<std::string> section;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // Without a final newline `end` is npos: the line above took all the rest, and the text is
        // emptied here to end the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (line.empty() || line.front() == '#') continue;
        bool good = false;
        // A lone "[" can't pass both tests, so the line has at least two characters and the size
        // less 2 can't wrap around.
        if (line.front() == '[' && line.back() == ']') {
            section = sectionProgram(trimmed(line.substr(1, line.size() - 2)));
            good = section.has_value();
        } else if (const auto eq = line.find('='); eq != std::string_view::npos) {
            // Split at the first equals sign, so a soundfont path may contain others.
            const std::string_view key = trimmed(line.substr(0, eq));
            const std::string_view value = trimmed(line.substr(eq + 1));
            // No header leads back to the plain settings: after a section starts, a line such as
            // "volume=50" is looked up as a button.
            good = section ? applyButton(settings.controller[*section], key, value)
                           : apply(settings, key, value);
        }
        if (!good) {
            if (problem) *problem = "line " + std::to_string(number) + " " + quotedLine(line);
            return std::nullopt;
        }
    }
    // A section without lines says nothing; it is not kept, so equal settings compare equal.
    std::erase_if(settings.controller, [](const auto& entry) { return entry.second.empty(); });
    return settings;
}

HostSettings readSettings(const std::string& path, bool* replaceable) {
    // Stays true for an empty path, a missing file and a good one; only a file that is there but
    // couldn't be used turns it false.
    if (replaceable) *replaceable = true;
    if (path.empty()) return {};
    const HostText file = readHostText(path);
    if (file.outcome == HostText::Outcome::Missing) return {};
    std::string what = "settings file ";
    std::string problem = file.problem;
    if (file.outcome == HostText::Outcome::Read) {
        if (auto settings = parseSettings(file.text, &problem)) return *settings;
        what = "damaged settings file ";
    }
    warn("ignoring the " + what + path + " (" + shownInMessage(problem) + "); using the defaults");
    if (replaceable) *replaceable = false;
    return {};
}

bool writeSettings(const std::string& path, const HostSettings& settings) {
    const int error = replaceFile(path, settingsText(settings));
    if (error == 0) return true;
    warn("cannot write the settings file " + path + " (" + hostErrorText(error) + ")");
    return false;
}

void keepSettings(const std::string& path, HostSettings& kept, const HostSettings& chosen) {
    if (path.empty() || chosen == kept) return;
    // The player's first start of an installed copy may come before the game made the folder.
    const auto slash = path.find_last_of('/');
    // Nothing to make for a bare file name or one directly under the root, where the slash is at
    // 0.
    if (slash != std::string::npos && slash > 0 && !makeUserFolder(path.substr(0, slash))) return;
    // `kept` changes only after a successful write, so a failed one is tried again at the next
    // call.
    if (writeSettings(path, chosen)) kept = chosen;
}

}  // namespace platform
