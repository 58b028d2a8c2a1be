// What the test suites share: the options of a headless PC on the virtual clock (optionally
// with an input script), scratch folders, the BASIC error an action raises, the machine time
// it takes, and the text screen read back as lines.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/errors.h"
#include "platform/pc/pc.h"

namespace testing_pc {

// No window and no sound, and a clock that moves only by waits and costs: every run of a test
// sees the same machine times.
inline platform::PcOptions headlessOptions() {
    platform::PcOptions options;
    options.video = platform::VideoKind::Headless;
    options.clock = platform::ClockKind::Virtual;
    options.audio.kind = platform::AudioKind::None;
    return options;
}

// A fresh folder under the system's temporary folder, removed (permissions restored first) at
// the end of the test.
class ScratchFolder {
public:
    ScratchFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("tavro-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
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
    std::string str() const { return path_.string(); }
    std::string file(const std::string& relative) const { return (path_ / relative).string(); }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(path_ / relative);
    }

    // Writes a file, making the folders on the way.
    void write(const std::string& relative, const std::string& content) const {
        const auto target = path_ / relative;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << content;
    }
    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
        write(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};

// What a command line run through the shell did: its exit status (-1 when it did not exit)
// and what it wrote on standard output and standard error.
struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line with its output caught in files of `scratch`.
inline CommandResult runCommand(const ScratchFolder& scratch, const std::string& line) {
    const std::string out = scratch.file("command-out.txt"), err = scratch.file("command-err.txt");
    const int raw = std::system((line + " > '" + out + "' 2> '" + err + "'").c_str());
    CommandResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = scratch.read("command-out.txt");
    result.err = scratch.read("command-err.txt");
    return result;
}

// headlessOptions() with the keys of `script`, which is written to `name` in `folder`; an
// empty script leaves the PC without an input script.
inline platform::PcOptions scriptedOptions(const ScratchFolder& folder, const std::string& script,
                                           const std::string& name = "script.txt") {
    platform::PcOptions options = headlessOptions();
    if (!script.empty()) {
        folder.write(name, script);
        options.inputScript = folder.file(name);
    }
    return options;
}

// The code of the BasicError that `action` raises, 0 when it raises none.
template <class Action>
int errorOf(Action&& action) {
    try {
        action();
    } catch (const platform::BasicError& error) {
        return error.code();
    }
    return 0;
}

// The machine time that `action` takes on `pc`.
template <class Action>
std::int64_t machineTimeOf(platform::Pc& pc, Action&& action) {
    const std::int64_t before = pc.clock().nowNs();
    action();
    return pc.clock().nowNs() - before;
}

// Row `row` of the text screen (1 to 25, as LOCATE counts them), trailing blanks cut.
inline std::string textRow(platform::Pc& pc, int row) {
    const std::uint16_t* cells = pc.video().cells() + (row - 1) * platform::Video::textColumns;
    std::string text;
    for (int column = 0; column < platform::Video::textColumns; ++column)
        text += static_cast<char>(cells[column] & 0xFF);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Every row of the text screen, from the top, trailing blanks cut.
inline std::vector<std::string> textScreen(platform::Pc& pc) {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::Video::textRows; ++row) rows.push_back(textRow(pc, row));
    return rows;
}

}  // namespace testing_pc
