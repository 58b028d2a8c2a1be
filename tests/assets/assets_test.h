// What the data compiler's tests share: scratch folders, file reading, and the data tree
// compiled once from the real sources.
#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The game's data tree compiled from assets/src into a scratch folder, once per test program.
struct CompiledTree {
    ScratchFolder folder;
    std::ostringstream errors;
    assets::Build build{{fs::path(TAVRO_SOURCE_DIR) / "assets" / "src", folder.path() / "game",
                         folder.path() / "sheets", folder.path() / "icons"},
                        errors};
    int errorCount = assets::compileAll(build);
    fs::path game() const { return folder.path() / "game"; }
};

inline const CompiledTree& compiledTree() {
    static const CompiledTree tree;
    return tree;
}

}  // namespace assets_test
