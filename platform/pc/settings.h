// The host settings a player chooses outside the game: the window's scale and fullscreen
// state, the music volume and soundfont, and the keys a game controller's buttons give. A
// small file of `key=value` lines in the user's folder, the buttons in `[controller]`
// sections; the TAVRO_ environment variables override what it says.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/controller_map.h"

namespace platform {

struct HostSettings {
    int scale = 0;  // whole multiples of 320x240; 0: chosen from the desktop size
    bool fullscreen = false;
    int volume = 100;            // of the music, 0..100
    std::string soundfont = "";  // a soundfont's path or an installed one's name; "": the system's
    // The buttons' keys from `[controller]` (under "", for every program) and from
    // `[controller.tavro]` and `[controller.play]` (under the program's name), which come after.
    std::map<std::string, ControllerBindings> controller = {};
    bool operator==(const HostSettings&) const = default;
};

inline constexpr int maxScale = 64;

// The controller sections a settings file may have: "controller" and "controller.PROGRAM".
inline constexpr const char* controllerSection = "controller";
inline constexpr const char* controllerPrograms[] = {"tavro", "play"};

// What the buttons give in `program`: its defaults, then `[controller]`, then its own section.
ControllerKeys controllerKeysFor(std::string_view program, const HostSettings& settings);

// The file's text: one `key=value` line per setting, then the controller sections.
std::string settingsText(const HostSettings& settings);
// Nothing when a line is neither blank, a # comment nor a known key with a value in range;
// `problem` then says which line.
std::optional<HostSettings> parseSettings(std::string_view text, std::string* problem = nullptr);
// The settings in `path`: the defaults when there is no file, and also, after one warning
// naming the file, when it is damaged. `replaceable`, when given, says whether the file may be
// written over: not when it is there but was ignored, so what the user wrote there is kept for
// them to mend.
HostSettings readSettings(const std::string& path, bool* replaceable = nullptr);
// Replaces the file in one step (a temporary file renamed over it); false, with a warning,
// when it cannot be written.
bool writeSettings(const std::string& path, const HostSettings& settings);
// The window's choices kept for the next start: `chosen` written to `path` ("" for none) when
// it differs from `kept`, which then holds it.
void keepSettings(const std::string& path, HostSettings& kept, const HostSettings& chosen);

}  // namespace platform
