// What the kernel's tests share: a headless PC on the virtual clock with its kernel context,
// and scratch folders for files.
#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "game/core/kernel.h"
#include "platform/pc.h"

namespace kernel_test {

inline platform::PcOptions headlessOptions() {
    platform::PcOptions options;
    options.video = platform::VideoKind::Headless;
    options.clock = platform::ClockKind::Virtual;
    options.audio.kind = platform::AudioKind::None;
    return options;
}

// A headless machine and the kernel context on it.
struct Machine {
    explicit Machine(platform::PcOptions options = headlessOptions())
        : pc(std::move(options)), kernel(pc) {}
    platform::Pc pc;
    game::Kernel kernel;
};

// A fresh folder under the system's temporary folder, removed (permissions restored) at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("tavro-kernel-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

}  // namespace kernel_test
