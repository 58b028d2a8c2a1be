// What the fuzz targets share: a headless PC on the virtual clock, and a scratch folder in which
// each input is written as the file under test.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/test_pc.h"
#include "platform/errors.h"
#include "platform/pc.h"

namespace fuzz {

inline platform::PcOptions headlessOptions(int xmsKb = 65536) {
    platform::PcOptions options = testing_pc::headlessOptions();
    options.xmsKb = xmsKb;
    return options;
}

class Harness {
public:
    // `name` names the scratch folder; `relativeFile` is where each input goes inside it.
    Harness(const char* name, const std::string& relativeFile, int xmsKb = 65536) : pc(headlessOptions(xmsKb)) {
        std::string pattern = std::string("/tmp/tavro-") + name + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        file = folder + "/" + relativeFile;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    }
    ~Harness() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Writes the input as the file under test.
    void write(const std::uint8_t* data, std::size_t size) const {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) std::abort();
        if (size && std::fwrite(data, 1, size, out) != size) std::abort();
        std::fclose(out);
    }

    platform::Pc pc;
    std::string folder;
    std::string file;
};

// Runs `action`; a BASIC error is an expected outcome of bad input, anything else a fault.
template <class Action>
void expectingBasicErrors(Action action) {
    try {
        action();
    } catch (const platform::BasicError&) {
    }
}

}  // namespace fuzz
