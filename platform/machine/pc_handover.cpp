// One PC across programs, the PC's side: what it hands a child program of ours, takes over
// from its parent at its start, and hands back at its end (the record is handover.h's).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/machine/handover.h"
#include "platform/machine/input_script.h"
#include "platform/machine/pc.h"

namespace platform {

PcHandOver Pc::handOverState() const {
    PcHandOver s;
    s.mode = video_.mode_;
    s.vram = video_.vram_;
    s.cells = video_.cells_;
    s.cursorRow = video_.cursorRow_;
    s.cursorColumn = video_.cursorColumn_;
    s.cursorVisible = video_.cursorVisible_;
    s.dac = dac_.levels_;
    s.dacReadIndex = dac_.readIndex_;
    s.dacWriteIndex = dac_.writeIndex_;
    s.dacReadComponent = static_cast<std::uint8_t>(dac_.readComponent_);
    s.dacWriteComponent = static_cast<std::uint8_t>(dac_.writeComponent_);
    s.crtcIndex = crtc_.index_;
    s.crtc = crtc_.regs_;
    s.head = keyboard_.head_;
    s.tail = keyboard_.tail_;
    s.slots = keyboard_.slots_;
    s.scriptKeys = pendingKeys_;
    s.typedKeys.assign(hostKeys_.begin(), hostKeys_.end());
    s.scriptPath = script_ ? scriptPath_ : "";
    s.scriptLinesDone = script_ ? script_->position() : 0;
    s.shotsDir = shotsDir_;
    s.closed = closed_;
    // The recorder is made to write out what it holds by the caller (handOverRecording).
    if (clock_.kind() == ClockKind::Real) s.hostStartNs = clock_.startHostNs_;
    return s;
}

void Pc::takeOverScreen(const PcHandOver& s, bool tookBack) {
    video_.mode_ = s.mode;
    std::copy(s.vram.begin(), s.vram.begin() + std::min(s.vram.size(), video_.vram_.size()),
              video_.vram_.begin());
    std::copy(s.cells.begin(), s.cells.begin() + std::min(s.cells.size(), video_.cells_.size()),
              video_.cells_.begin());
    // The cursor is the screen's; the printing colours are the program's own.
    const int foreground = console_.foreground(), background = console_.background();
    console_.modeChanged();
    if (tookBack) console_.color(foreground, background);
    console_.locate(s.cursorRow + 1, s.cursorColumn + 1);
    video_.cursorVisible_ = s.cursorVisible;
    dac_.levels_ = s.dac;
    dac_.readIndex_ = s.dacReadIndex;
    dac_.writeIndex_ = s.dacWriteIndex;
    dac_.readComponent_ = s.dacReadComponent;
    dac_.writeComponent_ = s.dacWriteComponent;
    crtc_.index_ = s.crtcIndex;
    crtc_.regs_ = s.crtc;
}

void Pc::takeOverKeyboard(const PcHandOver& s) {
    keyboard_.head_ = s.head;
    keyboard_.tail_ = s.tail;
    keyboard_.slots_ = s.slots;
    pendingKeys_ = s.scriptKeys;
    hostKeys_.assign(s.typedKeys.begin(), s.typedKeys.end());
}

// The child's start: the parent's screen, keyboard and script as they were when it was started.
void Pc::takeOverFromParent() {
    const int fd = options_.handOverFd;
    if (fd < 0) return;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (options_.linkFd >= 0) {
        ::fcntl(options_.linkFd, F_SETFD, FD_CLOEXEC);
        ::fcntl(options_.linkFd, F_SETFL, O_NONBLOCK);
    }
    const auto bytes = readHandOverFile(fd);
    const auto state = bytes ? decodeHandOver(*bytes, HandOverWay::ToChild) : std::nullopt;
    if (!state) return;
    tookOver_ = true;
    parentWatches_ = state->parentWatches;
    if (clock_.kind() == ClockKind::Real && state->hostStartNs > 0) {
        clock_.startHostNs_ = state->hostStartNs;
        clock_.syncHostNs_ = clock_.nowNs();
    }
    takeOverScreen(*state, false);
    takeOverKeyboard(*state);
    if (state->recording) {
        recorder_ = Recorder::resume(*state->recording, true);
        if (recorder_) recordedState_.clear();
    }
    if (!state->shotsDir.empty()) shotsDir_ = state->shotsDir;
    if (!state->scriptPath.empty()) {
        scriptPath_ = state->scriptPath;
        script_ = std::make_unique<InputScript>(InputScript::load(scriptPath_));
        script_->setPosition(state->scriptLinesDone);
    }
}

// The child's end: what it leaves on the screen and in the keyboard, and how far the script is.
void Pc::handBackToParent() {
    if (!tookOver_) return;
    PcHandOver state = handOverState();
    if (endedRecording_)
        state.recording = endedRecording_;
    else if (recorder_)
        state.recording = recorder_->handOver();
    writeHandOverFile(options_.handOverFd, encodeHandOver(state, HandOverWay::BackToParent));
    // A window of its own goes only once the parent's is back, so one is always on screen.
    if (!parentWatches_ || !screenAnnounced_ || options_.linkFd < 0 || !backend_ ||
        backend_->drawsInParentWindow())
        return;
    const char ending = 'E';
    if (::send(options_.linkFd, &ending, 1, MSG_NOSIGNAL) != 1) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd p{options_.linkFd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) return;
        char message[2];
        const ssize_t n = ::recv(options_.linkFd, message, sizeof message, MSG_DONTWAIT);
        if (n == 0 || (n == 1 && message[0] == 'A')) return;
    }
}

// The parent forwards what is typed in its window until this program shows its own screen.
void Pc::readParentLink() {
    if (options_.linkFd < 0) return;
    for (;;) {
        std::uint8_t key[2];
        const ssize_t n = ::recv(options_.linkFd, key, sizeof key, MSG_DONTWAIT);
        if (n <= 0) return;
        if (n == 2) keyPressed({key[0], key[1]});
    }
}

void Pc::announceScreen() {
    if (options_.linkFd < 0 || screenAnnounced_ || !backend_ || !backend_->interactive()) return;
    screenAnnounced_ = true;
    const char said = backend_->drawsInParentWindow() ? 'S' : 'W';
    [[maybe_unused]] const ssize_t n = ::send(options_.linkFd, &said, 1, MSG_NOSIGNAL);
}

}  // namespace platform
