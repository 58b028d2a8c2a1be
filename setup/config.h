// tavro.cfg, the one link between the setup program and the game: four items, each ended by
// CR LF — the marker "Zorvan", the sound answer, the game folder and the delay factor.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class Dos;
}

namespace setup {

inline constexpr const char* configName = "tavro.cfg";
inline constexpr const char* configMarker = "Zorvan";

struct Config {
    std::string marker = configMarker;
    std::string sound;      // "y" or "n"
    std::string directory;  // as typed, normally ending with a separator
    float delay = 0;        // 1..9, fractions allowed
};

// What an installed game's first run writes: the marker, sound "y" when music can be heard,
// `dataFolder` with a trailing separator, and the delay factor 5.
Config defaultConfig(const std::string& dataFolder, bool sound);

// The file's exact bytes: strings in double quotes, the delay in the shortest float form.
std::string configText(const Config& config);

// Writes tavro.cfg in the current folder. The new file replaces an existing one only once it
// is complete, so a failed write leaves a working configuration in place. Raises the
// platform's error when the folder cannot be written.
void writeConfig(platform::Dos& dos, const Config& config);

// Reads tavro.cfg item by item (the game's start-up shows its progress between the items).
class ConfigReader {
public:
    // Opens tavro.cfg in the current folder for reading.
    explicit ConfigReader(platform::Dos& dos);
    ~ConfigReader();
    ConfigReader(const ConfigReader&) = delete;
    ConfigReader& operator=(const ConfigReader&) = delete;
    std::string nextString();
    float nextNumber();

private:
    platform::Dos& dos_;
    int number_;
};

// Reads the four items of tavro.cfg from the current folder with the sequential item reader
// (file not found, input past end, ... are raised as the platform's errors).
Config readConfig(platform::Dos& dos);

}  // namespace setup
