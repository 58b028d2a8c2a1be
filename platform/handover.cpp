/*
 * Carries the PC's state from a parent program to the child it starts, and back when the child
 * ends, as one record in an inherited file. runChild writes the record, forks and waits; the child
 * reads it in takeOverFromParent and overwrites it in handBackToParent, and the parent then adopts
 * what it finds. A socket pair beside the file carries typed keys to the child and one-letter
 * messages about the screen both ways. The fixed parts of the record have no names or lengths, so
 * encoder and decoder must change together, field by field.
 */
#include "platform/handover.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/errors.h"
#include "platform/host.h"
#include "platform/input_script.h"
#include "platform/pc.h"

namespace platform {

namespace {

constexpr char magic[] = "TAVROPC1";
// Far more than a record holds (64000 bytes of video memory, a recording's last frame and a few
// keys and paths).
constexpr std::size_t largestRecord = 4 * 1024 * 1024;
// Checked on reading, before a buffer is sized from a stored count, so a wrong count fails the
// record instead of asking for that much memory.
constexpr std::size_t keysAtMost = 65536;
constexpr std::size_t textAtMost = 65536;

// Appends values to one byte string, low byte first whatever the host's own order: 0x1234 through
// u16 goes out as 34 12. Texts and key lists get a 64-bit count in front.
class Writer {
public:
    void bytes(const void* data, std::size_t size) {
        out_.append(static_cast<const char*>(data), size);
    }
    void u8(std::uint8_t v) { bytes(&v, 1); }
    void u16(std::uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void text(const std::string& s) {
        u64(s.size());
        bytes(s.data(), s.size());
    }
    void keys(const std::vector<BiosKey>& keys) {
        u64(keys.size());
        for (const BiosKey& k : keys) u8(k.ascii), u8(k.scan);
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// The mirror of Writer, with a failure flag that stays set: after a read past the end, later reads
// give zeros. A caller can thus read a run of fields and test once, with ok() or atEnd().
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && at_ == in_.size(); }
    void bytes(void* data, std::size_t size) {
        if (size == 0) return;  // an empty buffer may have no storage at all
        // at_ never passes the end, so this subtraction cannot wrap, while at_ + size could for a
        // very large size.
        if (!ok_ || in_.size() - at_ < size) {
            ok_ = false;
            std::memset(data, 0, size);
            return;
        }
        std::memcpy(data, in_.data() + at_, size);
        at_ += size;
    }
    std::uint8_t u8() {
        std::uint8_t v = 0;
        bytes(&v, 1);
        return v;
    }
    std::uint16_t u16() {
        // Read in a statement of its own: the operands of | have no fixed order, so two u8() calls
        // in one expression could swap the bytes.
        const std::uint8_t lo = u8();
        return static_cast<std::uint16_t>(lo | u8() << 8);
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    std::string text() {
        const std::uint64_t size = u64();
        if (size > textAtMost) ok_ = false;
        // A refused count gives an empty string. A count within the limit but past the end of the
        // input gives zeros and clears ok_.
        std::string s(ok_ ? size : 0, '\0');
        bytes(s.data(), s.size());
        return s;
    }
    std::vector<BiosKey> keys() {
        const std::uint64_t count = u64();
        if (count > keysAtMost) ok_ = false;
        std::vector<BiosKey> keys(ok_ ? count : 0);
        for (BiosKey& k : keys) k.ascii = u8(), k.scan = u8();
        return keys;
    }

private:
    std::string_view in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

std::string encodeHandOver(const PcHandOver& s, HandOverWay way) {
    Writer w;
    w.bytes(magic, sizeof magic - 1);
    w.u8(static_cast<std::uint8_t>(way));
    w.u8(static_cast<std::uint8_t>(s.mode));
    std::vector<std::uint8_t> vram = s.vram;
    // Cut or padded to the fixed size the decoder reads, since no length is stored for it. A short
    // picture would otherwise shift every field after it.
    vram.resize(64000);
    w.bytes(vram.data(), vram.size());
    std::vector<std::uint16_t> cells = s.cells;
    cells.resize(Video::textColumns * Video::textRows);
    for (std::uint16_t cell : cells) w.u16(cell);
    w.u8(static_cast<std::uint8_t>(s.cursorRow));
    w.u8(static_cast<std::uint8_t>(s.cursorColumn));
    w.u8(s.cursorVisible ? 1 : 0);
    w.bytes(s.dac.data(), s.dac.size());
    w.u8(s.dacReadIndex), w.u8(s.dacWriteIndex), w.u8(s.dacReadComponent),
        w.u8(s.dacWriteComponent);
    w.u8(s.crtcIndex);
    w.bytes(s.crtc.data(), s.crtc.size());
    w.u16(s.head), w.u16(s.tail);
    for (const BiosKey& k : s.slots) w.u8(k.ascii), w.u8(k.scan);
    w.keys(s.scriptKeys);
    w.keys(s.typedKeys);
    w.text(s.scriptPath);
    w.u64(s.scriptLinesDone);
    w.text(s.shotsDir);
    w.u64(static_cast<std::uint64_t>(s.hostStartNs));
    w.u8(s.parentWatches ? 1 : 0);
    w.u8(s.closed ? 1 : 0);
    w.u8(s.recording ? 1 : 0);
    if (const auto& r = s.recording) {
        w.text(r->path);
        w.u8(r->flc ? 1 : 0);
        w.u64(static_cast<std::uint64_t>(r->startNs));
        w.u64(r->frames);
        w.u64(r->fileBytes);
        w.u64(r->secondFrame);
        w.u64(r->pixels.size());
        w.bytes(r->pixels.data(), r->pixels.size());
        w.bytes(r->palette.data(), r->palette.size());
        w.u8(r->ended ? 1 : 0);
    }
    return w.take();
}

// Reads the fields in the order encodeHandOver wrote them. A record that is too short is still
// read through, as zeros, until a check refuses it, at the latest atEnd(), which also refuses
// bytes left over.
std::optional<PcHandOver> decodeHandOver(std::string_view bytes, HandOverWay way) {
    Reader r(bytes);
    char head[sizeof magic - 1];
    r.bytes(head, sizeof head);
    if (!r.ok() || std::memcmp(head, magic, sizeof head) != 0) return std::nullopt;
    if (r.u8() != static_cast<std::uint8_t>(way)) return std::nullopt;
    PcHandOver s;
    s.mode = r.u8();
    s.vram.resize(64000);
    r.bytes(s.vram.data(), s.vram.size());
    s.cells.resize(Video::textColumns * Video::textRows);
    for (std::uint16_t& cell : s.cells) cell = r.u16();
    s.cursorRow = r.u8();
    s.cursorColumn = r.u8();
    // Flags stay raw bytes until they are checked, because a bool would turn a 2 into true and
    // hide the bad value.
    const std::uint8_t cursorShown = r.u8();
    s.cursorVisible = cursorShown != 0;
    r.bytes(s.dac.data(), s.dac.size());
    s.dacReadIndex = r.u8(), s.dacWriteIndex = r.u8(), s.dacReadComponent = r.u8(),
    s.dacWriteComponent = r.u8();
    s.crtcIndex = r.u8();
    r.bytes(s.crtc.data(), s.crtc.size());
    s.head = r.u16(), s.tail = r.u16();
    for (BiosKey& k : s.slots) k.ascii = r.u8(), k.scan = r.u8();
    s.scriptKeys = r.keys();
    s.typedKeys = r.keys();
    s.scriptPath = r.text();
    s.scriptLinesDone = r.u64();
    s.shotsDir = r.text();
    s.hostStartNs = static_cast<std::int64_t>(r.u64());
    const std::uint8_t watches = r.u8(), closed = r.u8();
    s.parentWatches = watches != 0;
    s.closed = closed != 0;
    const std::uint8_t recording = r.u8();
    if (recording == 1) {
        RecordingState& rec = s.recording.emplace();
        rec.path = r.text();
        const std::uint8_t flc = r.u8();
        rec.flc = flc == 1;
        rec.startNs = static_cast<std::int64_t>(r.u64());
        rec.frames = r.u64();
        rec.fileBytes = r.u64();
        const std::uint64_t second = r.u64();
        rec.secondFrame = static_cast<std::uint32_t>(second);
        // The last frame is a whole picture, or none before the first.
        const std::uint64_t pixels = r.u64();
        // Tests the full 64-bit values: second has already been cut to 32 bits for secondFrame,
        // where 0x100000005 would look like 5. The pixel count is settled here too, before it
        // sizes a buffer.
        if (flc > 1 || second > 0xFFFFFFFF || rec.fileBytes > 0xFFFFFFFF || rec.path.empty() ||
            (pixels != 0 && pixels != recordSize.pixels()))
            return std::nullopt;
        rec.pixels.resize(r.ok() ? pixels : 0);
        r.bytes(rec.pixels.data(), rec.pixels.size());
        r.bytes(rec.palette.data(), rec.palette.size());
        const std::uint8_t ended = r.u8();
        if (ended > 1) return std::nullopt;
        rec.ended = ended == 1;
    } else if (recording != 0) {
        return std::nullopt;
    }
    if (!r.atEnd()) return std::nullopt;
    // Only states the devices can hold: a known mode, the buffer's pointers on its slots, the
    // cursor on the screen, colour levels of 6 bits; and flags that are 0 or 1.
    const auto onBuffer = [](std::uint16_t p) {
        return p >= Keyboard::bufferStart && p < Keyboard::bufferEnd && p % 2 == 0;
    };
    // takeOverScreen and takeOverKeyboard use these values without checking them again, so a new
    // field with a limited range needs its test here. Cursor positions count from 0, which is why
    // textRows and textColumns themselves are refused.
    if ((s.mode != 0x03 && s.mode != 0x12 && s.mode != 0x13) || !onBuffer(s.head) ||
        !onBuffer(s.tail) || s.cursorRow >= Video::textRows ||
        s.cursorColumn >= Video::textColumns || s.dacReadComponent > 2 || s.dacWriteComponent > 2 ||
        cursorShown > 1 || watches > 1 || closed > 1)
        return std::nullopt;
    for (std::uint8_t level : s.dac)
        if (level > 63) return std::nullopt;
    return s;
}

// Tries a file in memory, then a temporary file that loses its name at once, so only open
// descriptors keep it alive. Gives -1 if both fail; the caller owns the descriptor.
int createHandOverFile() {
    // Not closed on exec: the child inherits it under the same number.
    int fd = ::memfd_create("tavro-pc", 0);
    if (fd >= 0) return fd;
    char path[] = "/tmp/tavro-pc-XXXXXX";
    fd = ::mkstemp(path);
    if (fd >= 0) ::unlink(path);
    return fd;
}

bool writeHandOverFile(int fd, std::string_view bytes) {
    // Emptied first, because the child's record may be shorter than the parent's and old bytes
    // behind it would fail the decoder's test for the exact end. Positioned writes leave alone the
    // file offset, which parent and child share.
    if (::ftruncate(fd, 0) != 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        // An interrupted call has written nothing and is repeated; a short write moves done on,
        // and the loop sends the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> readHandOverFile(int fd) {
    struct stat info {};
    // The size is judged before anything is allocated, and an empty file counts as no record. If
    // the file shrinks during the read, pread gives 0 below and the result is nullopt.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > largestRecord)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// The PC's side

PcHandOver Pc::handOverState() const {
    // Leaves parentWatches and recording for the callers to fill in: runChild sets both,
    // handBackToParent only the recording.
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
    // Without a script the path is empty, and takeOverFromParent then loads none.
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
    // Copies no more than both sides hold, so the screen's own buffers keep their size.
    std::copy(s.vram.begin(), s.vram.begin() + std::min(s.vram.size(), video_.vram_.size()),
              video_.vram_.begin());
    std::copy(s.cells.begin(), s.cells.begin() + std::min(s.cells.size(), video_.cells_.size()),
              video_.cells_.begin());
    // The cursor is the screen's; the printing colours are the program's own.
    const int foreground = console_.foreground(), background = console_.background();
    console_.modeChanged();
    if (tookBack) console_.color(foreground, background);
    // locate counts from 1 and the record from 0, so row 0 becomes 1. Visibility is set
    // afterwards, so the record's value stands whatever locate does to it.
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
    // Head, tail and slots belong together: the two pointers say which slots hold waiting keys, so
    // none of the three may be taken over alone.
    keyboard_.head_ = s.head;
    keyboard_.tail_ = s.tail;
    keyboard_.slots_ = s.slots;
    pendingKeys_ = s.scriptKeys;
    hostKeys_.assign(s.typedKeys.begin(), s.typedKeys.end());
}

// The child's start: the parent's screen, keyboard and script as they were when it was started.
void Pc::takeOverFromParent() {
    // Without a descriptor, or with a record that is refused, tookOver_ is not set here, and
    // handBackToParent then writes nothing.
    const int fd = options_.handOverFd;
    if (fd < 0) return;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Closed on exec like the record: a program started from here gets its own record and link
    // from runChild, not those of this program's parent.
    if (options_.linkFd >= 0) {
        ::fcntl(options_.linkFd, F_SETFD, FD_CLOEXEC);
        ::fcntl(options_.linkFd, F_SETFL, O_NONBLOCK);
    }
    const auto bytes = readHandOverFile(fd);
    const auto state = bytes ? decodeHandOver(*bytes, HandOverWay::ToChild) : std::nullopt;
    if (!state) return;
    tookOver_ = true;
    parentWatches_ = state->parentWatches;
    // Only under a real clock, and only with a start time in the record: the child then counts
    // from the parent's start instead of its own.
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
        // The script is loaded afresh from its path and moved past the lines the parent had done,
        // so they are not played twice.
        script_ = std::make_unique<InputScript>(InputScript::load(scriptPath_));
        script_->setPosition(state->scriptLinesDone);
    }
}

// The child's end: what it leaves on the screen and in the keyboard, and how far the script is.
void Pc::handBackToParent() {
    if (!tookOver_) return;
    PcHandOver state = handOverState();
    // A recording that has ended goes back in preference to a running one; the ended flag is what
    // makes the parent drop its recorder.
    if (endedRecording_)
        state.recording = endedRecording_;
    else if (recorder_)
        state.recording = recorder_->handOver();
    writeHandOverFile(options_.handOverFd, encodeHandOver(state, HandOverWay::BackToParent));
    // A window of its own goes only once the parent's is back, so one is always on screen.
    if (!parentWatches_ || !screenAnnounced_ || options_.linkFd < 0 || !backend_ ||
        backend_->drawsInParentWindow())
        return;
    // 'E' tells the parent that this program is ending, and 'A' is its answer once its window has
    // been told to return. The wait is limited to a second, so a silent parent cannot hold up the
    // end.
    const char ending = 'E';
    if (::send(options_.linkFd, &ending, 1, MSG_NOSIGNAL) != 1) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd p{options_.linkFd, POLLIN, 0};
        // The cast drops fractions, so 5.9 ms left counts as 5; the added 1 makes the wait reach
        // the deadline instead of stopping short of it.
        if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) return;
        // Room for two bytes tells an answer from a key. Keys still queued arrive as two-byte
        // messages and are passed over, even one that begins with 'A'. A result of 0 means the
        // parent has closed its end.
        char message[2];
        const ssize_t n = ::recv(options_.linkFd, message, sizeof message, MSG_DONTWAIT);
        if (n == 0 || (n == 1 && message[0] == 'A')) return;
    }
}

// The parent forwards what is typed in its window until this program shows its own screen.
void Pc::readParentLink() {
    if (options_.linkFd < 0) return;
    for (;;) {
        // The link keeps message boundaries, so one recv takes one whole key and a one-byte
        // message is dropped. An empty queue and a closed link both end the loop.
        std::uint8_t key[2];
        const ssize_t n = ::recv(options_.linkFd, key, sizeof key, MSG_DONTWAIT);
        if (n <= 0) return;
        if (n == 2) keyPressed({key[0], key[1]});
    }
}

void Pc::announceScreen() {
    // Said once, when there is an interactive backend. 'S' means drawing in the parent's window
    // and 'W' a window of its own; either stops the parent from forwarding keys, and 'W' also
    // makes it call childHasScreen(true).
    if (options_.linkFd < 0 || screenAnnounced_ || !backend_ || !backend_->interactive()) return;
    screenAnnounced_ = true;
    const char said = backend_->drawsInParentWindow() ? 'S' : 'W';
    [[maybe_unused]] const ssize_t n = ::send(options_.linkFd, &said, 1, MSG_NOSIGNAL);
}

// ---------------------------------------------------------------------------------------------
// Starting a child

namespace {

// A signal that ends this program while a child runs ends the child first, then does what it
// would have done (the terminal backend's handler gives the terminal back; the default ends).
volatile sig_atomic_t runningChild = 0;
// What each signal did before ChildGuard replaced it, indexed by signal number. It is at file
// scope because a handler is given nothing but that number.
struct sigaction previousActions[NSIG];
constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Ends and reaps the child, puts the earlier action back and then lets that action have the
// signal. errno is restored at the end, so that interrupted code, such as a waitpid loop testing
// for EINTR, still sees its own value.
void onEndingSignal(int signal) {
    const int saved = errno;
    const pid_t child = runningChild;
    if (child > 0) {
        ::kill(child, SIGTERM);
        int status = 0;
        // Waits until the child is really gone, so it does not outlive this program; EINTR only
        // means that another signal came in.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        runningChild = 0;
    }
    const struct sigaction& previous = previousActions[signal];
    ::sigaction(signal, &previous, nullptr);
    // A handler installed with SA_SIGINFO takes three arguments, so it is not called through
    // sa_handler. The default action cannot be called at all: the signal is raised again, stays
    // blocked while this handler runs, and takes effect when it returns.
    if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL &&
        !(previous.sa_flags & SA_SIGINFO))
        previous.sa_handler(signal);
    else if (previous.sa_handler == SIG_DFL)
        ::raise(signal);
    errno = saved;
}

// Keeps the handlers in place for as long as the child runs. runChild constructs it with the
// ending signals blocked, so none can be handled before runningChild is set.
class ChildGuard {
public:
    explicit ChildGuard(pid_t child) {
        for (int signal : endingSignals) {
            struct sigaction now {};
            ::sigaction(signal, nullptr, &now);
            if (now.sa_handler == SIG_IGN) continue;  // the user asked for it to be ignored
            struct sigaction ours {};
            ours.sa_handler = onEndingSignal;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = SA_RESTART;
            ::sigaction(signal, &ours, &previousActions[signal]);
            // Only replaced signals are listed, so the destructor leaves the ignored ones alone.
            installed_[count_++] = signal;
        }
        runningChild = child;
    }
    ~ChildGuard() {
        // Cleared before the handlers go back: the child has been waited for by now, and its
        // process number may already belong to another program.
        runningChild = 0;
        for (int i = 0; i < count_; ++i)
            ::sigaction(installed_[i], &previousActions[installed_[i]], nullptr);
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

private:
    int installed_[std::size(endingSignals)] = {};
    int count_ = 0;
};

// While the child runs, the parent's window is still the parent's to close: what is typed in it
// goes to the child, through the link, until the child says it shows the screen itself.
class AwaySink final : public EventSink {
public:
    explicit AwaySink(int link) : link_(link) {}
    void keyPressed(BiosKey key) override {
        if (childHasScreen) return;
        const std::uint8_t bytes[2] = {key.ascii, key.scan};
        // MSG_DONTWAIT drops a key when the queue is full instead of stalling the parent's window.
        // MSG_NOSIGNAL turns a link closed by the child into an error instead of a SIGPIPE.
        [[maybe_unused]] const ssize_t n = ::send(link_, bytes, 2, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    void closeRequested() override { closed = true; }
    void screenshotRequested() override {}
    bool childHasScreen = false;
    bool closed = false;

private:
    int link_;
};

// Closes its descriptor at the end of the scope; -1 stands for none. Whoever closes it earlier
// must set fd to -1, or the number would be closed twice.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// Runs path in folder and returns its exit code when it has ended, with the screen, keyboard and
// script taken back as the child left them. If no record can be made, the child still runs, but
// nothing is handed over. arguments must include the program's own name, since none is added.
int Pc::runChild(const std::string& path, const std::vector<std::string>& arguments,
                 std::map<std::string, std::string> env, const std::string& folder) {
    // Keys typed up to now are the child's too.
    if (backend_->interactive()) backend_->pollEvents(*this);
    feedPendingKeys();

    Fd record{createHandOverFile()};
    int pair[2] = {-1, -1};
    Fd parentEnd, childEnd;
    // A packet socket delivers each send as one message, so its length tells a two-byte key from a
    // one-letter message. Only the parent's end is closed on exec; the child's has to survive it.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) == 0) {
        parentEnd.fd = pair[0];
        childEnd.fd = pair[1];
        ::fcntl(parentEnd.fd, F_SETFD, FD_CLOEXEC);
    }
    PcHandOver state = handOverState();
    if (recorder_) {
        recordFrames();
        state.recording = recorder_->handOver();
    }
    state.parentWatches = backend_->interactive() && backend_->eventsWhileSuspended();
    if (record.fd >= 0 &&
        writeHandOverFile(record.fd, encodeHandOver(state, HandOverWay::ToChild))) {
        // The child finds the inherited descriptors by number in its environment. Neither number
        // is added unless the record was written in full.
        env["TAVRO_PC_FD"] = std::to_string(record.fd);
        if (childEnd.fd >= 0) env["TAVRO_PC_LINK_FD"] = std::to_string(childEnd.fd);
    }
    const std::string window = backend_->windowForChild();
    if (!window.empty()) env["TAVRO_WINDOW_ID"] = window;

    // envp and argv point into the strings of entries and args, so both vectors must be complete
    // before the pointers are taken, and unchanged until execve. All of it is built before the
    // fork, leaving the child little to do.
    std::vector<std::string> entries;
    for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Puts this program's buffered output ahead of whatever the child prints.
    std::fflush(stdout);
    std::fflush(stderr);
    presentNow();
    backend_->suspend();
    // A signal that would end this program waits while the child starts, until the guard knows
    // whom to end first; the child gets the mask it would have had.
    sigset_t ending, unblocked;
    sigemptyset(&ending);
    for (int signal : endingSignals) sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &unblocked);
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Saved at once, since the calls that undo the preparations may change errno before it is
        // judged.
        const int error = errno;
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        backend_->resume();
        raise(error == ENOMEM || error == EAGAIN ? err::OutOfMemory : err::IllegalFunctionCall);
    }
    if (pid == 0) {
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        // _exit leaves the exit handlers and output buffers copied from the parent alone. 127 is
        // also what a shell reports for a command it cannot find.
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(childEnd.fd);
    // With the parent's copy of this end closed, the link reports its end once the child is gone.
    // The -1 keeps the destructor from closing the number again.
    childEnd.fd = -1;

    int status = 0;
    {
        // The guard comes first and the signals are let through after it: one held back since
        // before the fork arrives here, when there is a child to end.
        ChildGuard guard(pid);
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        status = waitForChild(pid, parentEnd.fd);
    }
    if (record.fd >= 0) {
        // Read only after the wait, so the child is no longer writing. If it never answered, the
        // file still holds the ToChild record; the decoder refuses that direction, and the parent
        // keeps its own state.
        const auto bytes = readHandOverFile(record.fd);
        if (const auto state =
                bytes ? decodeHandOver(*bytes, HandOverWay::BackToParent) : std::nullopt) {
            takeOverScreen(*state, true);
            takeOverKeyboard(*state);
            if (script_) script_->setPosition(state->scriptLinesDone);
            // The paths must match, so that a recording the child began for itself is not taken
            // for this one.
            if (recorder_ && state->recording && state->recording->path == recorder_->path()) {
                recorder_->takeBack(*state->recording);
                recordedState_.clear();
                if (state->recording->ended) recorder_.reset();  // F11 in the child
            }
            if (state->closed) closePending_ = true;
        }
    }
    backend_->resume();
    shownState_.clear();
    presentNow();
    // A child ended by a signal gives 128 plus its number, as in a shell: SIGTERM, 15, gives 143.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Waits for the child. A window stays ours to close meanwhile: its events are fetched, what is
// typed is passed on, and closing it ends the child and then this program.
int Pc::waitForChild(int pid, int link) {
    const bool watch = backend_->interactive() && backend_->eventsWhileSuspended();
    AwaySink away(link);
    int status = 0;
    for (;;) {
        // With no window to watch, this simply blocks. Otherwise it only looks, and the 20 ms
        // polls below set the pace between rounds of window events.
        const pid_t done = ::waitpid(pid, &status, watch ? WNOHANG : 0);
        if (done == pid) return status;
        // No child is left to wait for, for instance because onEndingSignal has already reaped it.
        if (done < 0 && errno != EINTR) return -1;
        if (!watch) continue;
        if (link >= 0) {
            pollfd p{link, POLLIN, 0};
            ::poll(&p, 1, 20);
            char said = 0;
            // revents is also set when the other end closes, and recv then gives 0. Without a link
            // the loop goes on, paced by the empty poll, until the process itself has ended.
            const ssize_t n = p.revents ? ::recv(link, &said, 1, MSG_DONTWAIT) : -1;
            if (n == 0) link = -1;  // the child closed it: it has ended or is ending
            if (n == 1 && said == 'E') {
                // The window is told before 'A' goes out, because the child closes its own window
                // on that answer.
                backend_->childHasScreen(false);
                const char back = 'A';
                [[maybe_unused]] const ssize_t sent = ::send(link, &back, 1, MSG_NOSIGNAL);
            } else if (n == 1 && !away.childHasScreen) {
                away.childHasScreen = true;
                if (said == 'W') backend_->childHasScreen(true);
            }
        } else {
            ::poll(nullptr, 0, 20);
        }
        backend_->pollEvents(away);
        // The child is waited for even here, so that it can still write its record before runChild
        // reads it, and so that its exit status is collected.
        if (away.closed) {
            ::kill(pid, SIGTERM);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            closePending_ = true;
            return status;
        }
    }
}

}  // namespace platform
