// What the fuzz targets share: a headless PC on the virtual clock, and a scratch folder in
// memory (/dev/shm) in which each input is written as the file under test.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/test_pc.h"
#include "platform/dos/errors.h"
#include "platform/pc/pc.h"

namespace fuzz {

inline platform::PcOptions headlessOptions(int xmsKb = 65536) {
    platform::PcOptions options = testing_pc::headlessOptions();
    options.xmsKb = xmsKb;
    return options;
}

// Where the scratch folders go: /dev/shm when there is one, so that handing each input over as
// a file costs a copy in memory rather than a disk write.
inline std::string scratchRoot() {
    const char* shm = "/dev/shm";
    if (::access(shm, W_OK | X_OK) == 0) return shm;
    return std::filesystem::temp_directory_path().string();
}

class Harness {
public:
    // `name` names the scratch folder; `relativeFile` is where each input goes inside it.
    Harness(const char* name, const std::string& relativeFile, int xmsKb = 65536)
        : pc(headlessOptions(xmsKb)) {
        std::string pattern = scratchRoot() + "/tavro-" + name + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        file = folder + "/" + relativeFile;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0) std::abort();
    }
    ~Harness() {
        ::close(fd_);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Writes the input as the file under test (in memory when the folder is RAM-backed), through
    // a descriptor held open for the whole run: two calls, and no path to look up, per input.
    // The code under test only reads the file; one that replaced it (a new file renamed over
    // it) would leave the descriptor on the old one.
    void write(const std::uint8_t* data, std::size_t size) const {
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) std::abort();
    }

    platform::Pc pc;
    std::string folder;
    std::string file;

private:
    int fd_ = -1;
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
