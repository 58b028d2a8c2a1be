// One PC across programs: what a program hands the program it starts through the command
// interpreter, and what that child hands back when it ends. On DOS both ran on the same
// machine, so the child saw the parent's screen and keyboard and the parent saw what the child
// left. Here the parent writes the state into an anonymous file the child inherits; the child
// takes it up at its start and writes its own state into the same file at its end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/pc/recorder.h"

namespace platform {

struct PcHandOver {
    // The screen: the BIOS mode, video memory, the text cells and cursor, the colour table
    // with its port state, the CRTC registers.
    int mode = 0x03;
    std::vector<std::uint8_t> vram;
    std::vector<std::uint16_t> cells;
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorVisible = true;
    std::array<std::uint8_t, 768> dac{};
    std::uint8_t dacReadIndex = 0;
    std::uint8_t dacWriteIndex = 0;
    std::uint8_t dacReadComponent = 0;
    std::uint8_t dacWriteComponent = 0;
    std::uint8_t crtcIndex = 0;
    std::array<std::uint8_t, 32> crtc{};
    // The keyboard: the BIOS buffer and the keys waiting for room in it (the input script's
    // and the ones typed on the host).
    std::uint16_t head = 0;
    std::uint16_t tail = 0;
    std::array<BiosKey, 16> slots{};
    std::vector<BiosKey> scriptKeys;
    std::vector<BiosKey> typedKeys;
    // The input script (an absolute path, "" for none) and the number of its lines done, and
    // the folder its screenshots go to.
    std::string scriptPath;
    std::uint64_t scriptLinesDone = 0;
    std::string shotsDir;
    // On the real clock: the host's steady time at machine time 0, so the child's machine time
    // goes on from the parent's (0 on the virtual clock, which hands its time over itself).
    std::int64_t hostStartNs = 0;
    // Whether the parent reads the link while the child runs: a child in a window of its own
    // then waits at its end until the parent's window is back.
    bool parentWatches = false;
    // The child ended as closing the window does (the user closed it, or the script's "quit"):
    // the session ends, so the parent ends too.
    bool closed = false;
    // The parent's window, shared: the token it carries for this child (a child draws only in a
    // window that carries the token it was handed; "" for none), and going back, whether the
    // child that drew in it left it fullscreen (nothing from a child in a window of its own).
    std::string windowToken;
    std::optional<bool> windowFullscreen;
    // The recording going on, which the child continues in the same file and hands back.
    std::optional<RecordingState> recording;
};

// Which way a record goes: a parent's to its child, or a child's back at its end.
enum class HandOverWay : std::uint8_t { ToChild = 'C', BackToParent = 'P' };

std::string encodeHandOver(const PcHandOver& state, HandOverWay way);
// Nothing when the bytes are not a whole record going `way` (a child that is not ours leaves
// the parent's record in place; one that died may leave part of its own).
std::optional<PcHandOver> decodeHandOver(std::string_view bytes, HandOverWay way);

// The anonymous file: created for one child, inherited by it under the same number.
int createHandOverFile();
bool writeHandOverFile(int fd, std::string_view bytes);
// At most a bounded amount, from the start; nothing when it cannot be read.
std::optional<std::string> readHandOverFile(int fd);

}  // namespace platform
