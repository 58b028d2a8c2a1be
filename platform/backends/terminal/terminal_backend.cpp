// The terminal backend: the text screen drawn with ANSI sequences on the alternate screen,
// keys read raw from standard input. The terminal is given back as it was on every way out:
// the destructor, exit(), and the signals that end or stop the program.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/backends/terminal/key_decoder.h"
#include "platform/backends/terminal/terminal_screen.h"

namespace platform {
namespace {

// Switches to the alternate screen, turns autowrap off (nothing drawn in the last column
// scrolls) and hides the cursor.
constexpr char enterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
// Cancels a sequence a signal may have cut short, and clears first for terminals without an
// alternate screen (the Linux console), so the shell is not left under our picture.
constexpr char leaveSequence[] = "\x18\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?7h\x1b[?1049l";

// How long the rest of an escape sequence may take before a lone ESC counts as the Esc key.
constexpr std::chrono::milliseconds escapeWait{30};

// What the signal handlers need; there is one terminal, so one backend at a time.
struct TerminalState {
    int inFd = STDIN_FILENO;
    int outFd = STDOUT_FILENO;
    termios saved{};
    termios raw{};
    volatile std::sig_atomic_t active = 0;   // raw mode and the alternate screen are on
    volatile std::sig_atomic_t stopped = 0;  // given back for a stop (Ctrl+Z)
    volatile std::sig_atomic_t redraw = 0;   // the screen must be drawn again
    volatile std::sig_atomic_t owned = 0;    // a backend exists
    // While we own the screen, what goes to standard error (when that is the same terminal)
    // is kept in `stderrLog` and shown once the terminal is given back, so it is neither lost
    // with the alternate screen nor scribbled over our drawing.
    int stderrTerminal = -1;
    int stderrLog = -1;
};
TerminalState state;

void writeRaw(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (!(n < 0 && errno == EINTR)) {
            return;  // the terminal is gone
        }
    }
}

void showStderrLog() {
    char buffer[512];
    ::lseek(state.stderrLog, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(state.stderrLog, buffer, sizeof buffer)) > 0) {
        writeRaw(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
    }
    [[maybe_unused]] int truncated = ::ftruncate(state.stderrLog, 0);
    ::lseek(state.stderrLog, 0, SEEK_SET);
}

// These two run in signal handlers too, so they use only async-signal-safe calls.
void enterTerminal() {
    ::tcsetattr(state.inFd, TCSANOW, &state.raw);
    writeRaw(state.outFd, enterSequence, sizeof enterSequence - 1);
    if (state.stderrLog >= 0) ::dup2(state.stderrLog, STDERR_FILENO);
    state.active = 1;
}

void leaveTerminal() {
    if (!state.active) return;
    state.active = 0;
    writeRaw(state.outFd, leaveSequence, sizeof leaveSequence - 1);
    ::tcsetattr(state.inFd, TCSANOW, &state.saved);
    if (state.stderrLog >= 0) {
        ::dup2(state.stderrTerminal, STDERR_FILENO);
        showStderrLog();
    }
}

// Whether standard error goes to the terminal standard output draws on.
bool stderrIsTheScreen() {
    struct stat out {};
    struct stat err {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           S_ISCHR(err.st_mode) && out.st_rdev == err.st_rdev;
}

void captureStderr() {
    if (!stderrIsTheScreen()) return;
    state.stderrTerminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    state.stderrLog = ::memfd_create("tavro-stderr", MFD_CLOEXEC);
    if (state.stderrTerminal < 0 || state.stderrLog < 0) {
        if (state.stderrTerminal >= 0) ::close(state.stderrTerminal);
        if (state.stderrLog >= 0) ::close(state.stderrLog);
        state.stderrTerminal = state.stderrLog = -1;
    }
}

void releaseStderr() {
    int terminal = state.stderrTerminal, log = state.stderrLog;
    state.stderrTerminal = state.stderrLog = -1;
    if (terminal >= 0) ::close(terminal);
    if (log >= 0) ::close(log);
}

void onFatalSignal(int signal) {
    int saved = errno;
    leaveTerminal();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    errno = saved;
    // Delivered with the default action as soon as this handler returns.
    ::raise(signal);
}

// Ctrl+Z: give the terminal back, stop as the default action would, and take the terminal
// again when continued.
void onStop(int signal) {
    int saved = errno;
    if (state.active) {
        leaveTerminal();
        state.stopped = 1;
    }
    struct sigaction ours {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(signal, &stop, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);  // stops here; returns once continued (or at once if stopping is refused)
    ::sigaction(signal, &ours, nullptr);
    if (state.stopped) {
        state.stopped = 0;
        enterTerminal();
        state.redraw = 1;
    }
    errno = saved;
}

// Also after a stop we did not see (SIGSTOP): the shell may have reset the terminal meanwhile.
void onContinue(int) {
    int saved = errno;
    if (state.active || state.stopped) {
        state.stopped = 0;
        enterTerminal();
        state.redraw = 1;
    }
    errno = saved;
}

void onResize(int) {
    state.redraw = 1;
}

void leaveAtExit() {
    std::fflush(stderr);
    leaveTerminal();
}

termios rawMode(termios mode) {
    // Bytes as typed: no echo, no line editing, no CR/LF translation, no Ctrl+S/Ctrl+Q flow
    // control. Signals stay, so Ctrl+C still interrupts (and the handler restores the terminal).
    mode.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    mode.c_cflag |= CS8;
    mode.c_lflag &= ~(ECHO | ICANON | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

class SignalHandlers {
public:
    SignalHandlers() {
        install({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}, onFatalSignal);
        install({SIGTSTP}, onStop);
        install({SIGCONT}, onContinue);
        install({SIGWINCH}, onResize);
    }
    ~SignalHandlers() {
        for (const auto& [signal, action] : previous_) ::sigaction(signal, &action, nullptr);
    }
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

private:
    void install(std::initializer_list<int> signals, void (*handler)(int)) {
        for (int signal : signals) {
            struct sigaction action {};
            action.sa_handler = handler;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            struct sigaction old {};
            ::sigaction(signal, &action, &old);
            previous_.push_back({signal, old});
        }
    }
    std::vector<std::pair<int, struct sigaction>> previous_;
};

class TerminalBackend : public Backend {
public:
    TerminalBackend() : screen_(terminalColoursFromEnvironment(), 80, 25) {
        if (::tcgetattr(state.inFd, &state.saved) != 0) {
            throw std::runtime_error("terminal display: cannot read the terminal settings");
        }
        state.raw = rawMode(state.saved);
        state.owned = 1;
        handlers_ = std::make_unique<SignalHandlers>();
        static const bool registered = std::atexit(leaveAtExit) == 0;
        (void)registered;
        std::fflush(stdout);
        std::fflush(stderr);
        captureStderr();
        enterTerminal();
        updateSize();
    }

    ~TerminalBackend() override {
        std::fflush(stdout);
        std::fflush(stderr);
        leaveTerminal();
        releaseStderr();
        handlers_.reset();
        state.owned = 0;
    }

    void present(const Picture& picture, const TextScreen& text) override {
        if (!state.active) return;
        if (state.redraw) {
            state.redraw = 0;
            updateSize();
            screen_.invalidate();
        }
        std::string out;
        if (text.cells != nullptr) {
            screen_.drawText(text, out);
        } else {
            screen_.drawPicture(picture, out);
        }
        if (out.empty()) return;
        std::fflush(stdout);
        writeRaw(state.outFd, out.data(), out.size());
    }

    void pollEvents(EventSink& sink) override {
        if (!closed_ && readable(0)) readInput(sink);
        flushLoneEscape(sink);
    }

    void waitEvents(int timeoutMs, EventSink& sink) override {
        using Clock = std::chrono::steady_clock;
        auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            auto until = decoder_.pending() ? std::min(deadline, escapeDeadline_) : deadline;
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            int waitMs = static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
            bool delivered = false;
            if (closed_) {
                ::poll(nullptr, 0, waitMs);
            } else if (readable(waitMs)) {
                delivered = readInput(sink);
            }
            delivered = flushLoneEscape(sink) || delivered;
            if (delivered || Clock::now() >= deadline) return;
        }
    }

    bool interactive() const override { return true; }

    void suspend() override {
        std::fflush(stdout);
        std::fflush(stderr);
        leaveTerminal();
    }

    void resume() override {
        if (state.active) return;
        std::fflush(stdout);
        // The child may have left the terminal otherwise; take our settings again.
        enterTerminal();
        updateSize();
        screen_.invalidate();
    }

private:
    void updateSize() {
        winsize size{};
        if (::ioctl(state.outFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            screen_.resize(size.ws_col, size.ws_row);
        } else {
            screen_.resize(80, 24);
        }
    }

    // Whether input (or the end of it) is there within `timeoutMs`.
    bool readable(int timeoutMs) {
        pollfd p{state.inFd, POLLIN, 0};
        int n = ::poll(&p, 1, timeoutMs);
        return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }

    // Reads what is there and delivers the keys; true when any key was delivered.
    bool readInput(EventSink& sink) {
        char buffer[256];
        ssize_t n = ::read(state.inFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
        if (n <= 0) {
            // The terminal hung up: as if the window were closed.
            closed_ = true;
            sink.closeRequested();
            return true;
        }
        auto keys = decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (decoder_.pending()) escapeDeadline_ = std::chrono::steady_clock::now() + escapeWait;
        // Every key is a typed one. A terminal reports no releases, so a held key's repeats are
        // a run of the same bytes, which cannot be told from a paste of them (even by how fast
        // they come); a paste must arrive whole, so all of it is kept.
        for (BiosKey key : keys) sink.keyPressed(key);
        return !keys.empty();
    }

    bool flushLoneEscape(EventSink& sink) {
        if (!decoder_.pending() || std::chrono::steady_clock::now() < escapeDeadline_) return false;
        auto keys = decoder_.flush();
        for (BiosKey key : keys) sink.keyPressed(key);
        return !keys.empty();
    }

    TerminalScreen screen_;
    TerminalKeyDecoder decoder_;
    std::chrono::steady_clock::time_point escapeDeadline_{};
    std::unique_ptr<SignalHandlers> handlers_;
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend(const BackendOptions&) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        throw std::runtime_error(
            "the terminal display needs standard input and output to be a terminal "
            "(set TAVRO_VIDEO=window or TAVRO_VIDEO=headless to run without one)");
    }
    if (state.owned) throw std::runtime_error("the terminal display is already in use");
    return std::make_unique<TerminalBackend>();
}

}  // namespace platform
