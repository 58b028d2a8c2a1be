// The soundfonts the music driver can play through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The soundfont to use: `requested` (TAVRO_SOUNDFONT, else the settings' soundfont=) when it
// is a readable file ("~/" is the home folder) or, without a slash, the name of an installed
// soundfont; else, after one warning, the first General MIDI soundfont in the standard folders;
// "" when there is none.
std::string findSoundfont(const std::string& requested);

// The folders installed soundfonts are looked for in, the user's before the system's:
// $XDG_DATA_HOME (~/.local/share) soundfonts, sounds/sf2 and sounds/sf3, then
// /usr/local/share/soundfonts, /usr/share/sounds/sf2, /usr/share/sounds/sf3, /usr/share/soundfonts.
std::vector<std::string> soundfontFolders();
// The soundfont in `folders` that `name` names ("opl3", "FluidR3_GM", "TimGM6mb.sf2"): names
// are compared by their letters and digits alone, in any case; the file of that very name
// comes first, then the first whose name without its extension is `name`, then the first that
// starts with it. "" when none does.
std::string soundfontNamed(std::string_view name, const std::vector<std::string>& folders);
// How much the music is raised (in dB) when it plays through `soundfont` so that every
// soundfont Debian packages sounds as loud (0 for any other).
double soundfontTrimDb(const std::string& soundfont);
// The synthesizer's gain for the music at `volume` (0 to 100) through `soundfont`, the same for
// every driver that plays through FluidSynth (the Linux one and the web page's).
double musicGain(int volume, const std::string& soundfont);

}  // namespace platform
