// One run of the data compiler: where sources are read and outputs go, the palettes and
// pictures compiled so far, and the errors met.
//
// Every source file is compiled as a unit: its outputs are collected first and written only
// when the whole source compiled, so a refused source writes nothing. Files whose content did
// not change are left alone, so their times stay as they were.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assets/compiler/image.h"
#include "assets/compiler/palette.h"
#include "assets/compiler/sheet.h"
#include "assets/compiler/source_error.h"

namespace assets {

struct Folders {
    std::filesystem::path sources;     // assets/src
    std::filesystem::path game;        // the game folder
    std::filesystem::path sheets;      // where the contact sheets go
    std::filesystem::path icons = {};  // the icon theme's sizes (NxN/apps/); none when empty
};

// The folders of the game's data tree, made even when nothing goes into them (wav/).
inline constexpr const char* gameFolders[] = {"data", "fmv",  "font",    "map",
                                              "midi", "pics", "sprites", "wav"};

struct Output {
    std::string path;  // inside the game folder, '/' separated: "sprites/bar.til"
    std::vector<std::uint8_t> bytes;
};

// The outputs of one source file.
class Unit {
public:
    explicit Unit(std::string source) : source_(std::move(source)) {}
    const std::string& source() const { return source_; }
    void write(const std::string& path, std::vector<std::uint8_t> bytes);
    void write(const std::string& path, const std::string& text);
    // A picture to remember for later kinds and previews once the unit is written.
    void remember(const std::string& path, Image image) {
        images_.emplace_back(path, std::move(image));
    }
    const std::vector<Output>& outputs() const { return outputs_; }
    const std::vector<std::pair<std::string, Image>>& images() const { return images_; }

private:
    std::string source_;
    std::vector<Output> outputs_;
    std::vector<std::pair<std::string, Image>> images_;
};

class Build {
public:
    Build(Folders folders, std::ostream& errors);

    const Folders& folders() const { return folders_; }
    // The source files of `folder` (below the sources folder) ending in `extension`, by name.
    std::vector<std::filesystem::path> sources(const std::string& folder,
                                               const std::string& extension) const;
    // How a source is named in messages: relative to the working folder when it lies below it.
    std::string displayName(const std::filesystem::path& source) const;

    // Compiles one source as a unit. A SourceError is reported and nothing of the unit written.
    bool compile(const std::string& source, const std::function<void(Unit&)>& body);
    void report(const SourceError& error);
    int errorCount() const { return errors_; }

    void addPalette(Palette palette);
    const Palette* palette(const std::string& name) const;
    // The palette or a SourceError at `where`.
    const Palette& needPalette(const std::string& name, const SourcePos& where) const;

    // A picture compiled earlier in this run, by output path ("font/A.fnt"); nullptr if none.
    const Image* image(const std::string& path) const;

    void writeSheet(const std::string& name, const ContactSheet& sheet);
    // Makes the game folder and its data folders.
    void makeFolders() const;
    // Every output path written (or found unchanged) in this run.
    const std::set<std::string>& outputs() const { return written_; }

private:
    void commit(const Unit& unit);
    Folders folders_;
    std::ostream& errorStream_;
    int errors_ = 0;
    std::map<std::string, std::unique_ptr<Palette>> palettes_;
    std::map<std::string, Image> images_;
    std::set<std::string> written_;
    std::map<std::string, std::string> claimedBy_;  // lower-cased output path -> source
};

// Writes `bytes` to `path` unless the file already holds exactly them; false on failure.
bool writeIfChanged(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace assets
