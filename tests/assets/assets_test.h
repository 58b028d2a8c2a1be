// What the data compiler's tests share: scratch folders, file reading, and the data tree
// compiled once from the real sources.
#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/compiler/build.h"
#include "assets/compiler/kinds.h"

namespace assets_test {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    ScratchFolder() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("tavro-assets-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }
    void write(const std::string& name, const std::string& content) const {
        fs::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << content;
    }

private:
    fs::path path_;
};

inline std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string readText(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

// The game's data tree as the build compiled it from assets/src into the game folder (the test
// program is built after it), so the whole tree is compiled once for every test. The compiler
// writes its stamp only when every source compiled, listing the files it wrote. The palettes,
// whose names and ranges live only in the compiler, are compiled again here: they are cheap.
class CompiledTree {
public:
    CompiledTree() : palettes_(paletteFolders(), errors_) {
        readStamp();
        palettes_.makeFolders();
        assets::compilePalettes(palettes_);
    }
    CompiledTree(const CompiledTree&) = delete;
    CompiledTree& operator=(const CompiledTree&) = delete;

    fs::path game() const { return TAVRO_GAME_DIR; }
    fs::path icons() const { return fs::path(TAVRO_BINARY_DIR) / "icons"; }
    // 0 when the tree compiled; what went wrong in errors().
    int errorCount() const { return stampProblems_ + palettes_.errorCount(); }
    std::string errors() const { return errors_.str(); }
    // Every file the compiler wrote, as paths inside the game folder ("sprites/bar.til").
    const std::set<std::string>& outputs() const { return outputs_; }
    const assets::Palette* palette(const std::string& name) const {
        return palettes_.palette(name);
    }
    // A picture read back from its image file: a full screen or a sprite block; nullptr when
    // the compiler wrote no such file.
    const assets::Image* image(const std::string& path) const {
        if (!outputs_.count(path)) return nullptr;
        auto found = images_.find(path);
        if (found == images_.end()) found = images_.emplace(path, readImage(path)).first;
        return found->second.width > 0 ? &found->second : nullptr;
    }

private:
    assets::Folders paletteFolders() const {
        return {fs::path(TAVRO_SOURCE_DIR) / "assets" / "src", scratch_.path() / "game",
                scratch_.path() / "sheets"};
    }
    void readStamp() {
        std::ifstream stamp(fs::path(TAVRO_BINARY_DIR) / "assets.stamp");
        std::size_t count = 0;
        std::string line;
        if (!(stamp >> count) || !std::getline(stamp, line) || line != " files") {
            ++stampProblems_;
            errors_ << "no stamp: the last build of the data tree did not compile every source\n";
            return;
        }
        while (std::getline(stamp, line))
            if (!line.empty()) outputs_.insert(line);
        if (outputs_.size() != count) {
            ++stampProblems_;
            errors_ << "the stamp counts " << count << " files and lists " << outputs_.size()
                    << "\n";
        }
    }
    assets::Image readImage(const std::string& path) const {
        const assets::ImageFileParts parts = assets::parseImageFile(readBytes(game() / path));
        if (!parts.valid) return {};
        if (parts.data.size() != 64000) return assets::imageFromBlock(parts.data);
        assets::Image screen(320, 200);
        screen.pixels = parts.data;
        return screen;
    }

    ScratchFolder scratch_;
    std::ostringstream errors_;
    assets::Build palettes_;
    int stampProblems_ = 0;
    std::set<std::string> outputs_;
    mutable std::map<std::string, assets::Image> images_;
};

inline const CompiledTree& compiledTree() {
    static const CompiledTree tree;
    return tree;
}

}  // namespace assets_test
