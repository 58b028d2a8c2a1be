/*
 * Turns the setup answers into the text of the configuration file and reads them back. The items
 * carry no names, so their order is the format: configText and readConfig must stay in step.
 */
#include "setup/config.h"

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"

namespace setup {

Config defaultConfig(const std::string& dataFolder, bool sound) {
    Config config;
    config.sound = sound ? "y" : "n";
    // An empty folder stays empty, because a lone "/" would mean the root; "/data" becomes
    // "/data/" and "/data/" is kept.
    config.directory =
        dataFolder.empty() || dataFolder.back() == '/' ? dataFolder : dataFolder + "/";
    config.delay = 5;
    return config;
}

std::string configText(const Config& config) {
    const auto quoted = [](const std::string& s) { return "\"" + s + "\"\r\n"; };
    return quoted(config.marker) + quoted(config.sound) + quoted(config.directory) +
           platform::singleWriteForm(config.delay) + "\r\n";
}

void writeConfig(platform::Dos& dos, const Config& config) {
    dos.writeWholeFile(configName, configText(config));
}

// If open throws, the destructor does not run, so only a number that was really opened gets
// closed.
ConfigReader::ConfigReader(platform::Dos& dos) : dos_(dos), number_(dos.freeFile()) {
    dos_.open(number_, configName, platform::FileMode::Input);
}

ConfigReader::~ConfigReader() {
    dos_.close(number_);
}

std::string ConfigReader::nextString() {
    return dos_.file(number_).items().readString();
}

float ConfigReader::nextNumber() {
    return static_cast<float>(dos_.file(number_).items().readNumber());
}

Config readConfig(platform::Dos& dos) {
    ConfigReader reader(dos);
    Config config;
    // The marker is stored as read and not compared with configMarker here.
    config.marker = reader.nextString();
    config.sound = reader.nextString();
    config.directory = reader.nextString();
    config.delay = reader.nextNumber();
    return config;
}

}  // namespace setup
