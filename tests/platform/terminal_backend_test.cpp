// The whole terminal backend on a pseudo-terminal: the screen it shows, the keys it reads, and the
// terminal given back however the program ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/pc/pc.h"
#include "terminal_support.h"

namespace platform {
namespace {

using namespace terminal_test;

// Runs the real backend in a forked child while the parent plays the person at the keyboard,
// typing into the master side of a pseudo-terminal and collecting what the child draws there. All
// but the first test go through PtyChild, which keeps screen output and a separate pipe of report
// lines in two buffers. A report such as "shown" tells the parent which step the child has
// reached, so it types, sends signals or reads terminal settings at a known moment. Order on the
// screen is checked by positions in the collected output, and the child's wait status tells how it
// ended.
constexpr std::string_view enterAlternate = "\x1b[?1049h";
constexpr std::string_view leaveAlternate = "\x1b[?1049l";
// Long enough for the busiest host: every wait ends as soon as what it waits for comes, so only
// a child that never answers waits this long.
constexpr auto patience = std::chrono::seconds(60);

// A child process whose standard input and output are a new pseudo-terminal; it reports
// through a pipe. Every wait gives up after a minute, and the child is killed if it is
// still there at the end.
class PtyChild {
public:
    // Keeps the new terminal's settings as a baseline, then forks; the value the body returns
    // becomes the child's exit status. The child starts its own session before taking the slave as
    // controlling terminal, so keyboard signals from it reach the child and not the test runner.
    PtyChild(const std::function<int(int report)>& body, int columns = 80, int rows = 25) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty");
        ::tcgetattr(slave_, &original_);
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        // Text still in stdio buffers would be copied by fork and could come out twice, once from
        // each process.
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::alarm(20);  // never outlive a broken test
            ::close(master_);
            ::close(pipeFds[0]);
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            ::dup2(slave_, STDIN_FILENO);
            ::dup2(slave_, STDOUT_FILENO);
            // Stays 1 when the body throws, so an exception ends in a failed exit status.
            int status = 1;
            try {
                status = body(pipeFds[1]);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child: %s\n", e.what());
            }
            // _exit neither flushes stdio nor runs exit handlers, so standard output is flushed by
            // hand, and the child never carries on into the parent's test code.
            std::fflush(stdout);
            ::_exit(status);
        }
        ::close(pipeFds[1]);
        report_ = pipeFds[0];
    }
    ~PtyChild() {
        // The pid must be above 0 because kill with -1 signals every process the user may signal.
        // Once wait() has reaped the child its number may belong to another process, hence the
        // check of exited_.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
        ::close(slave_);
        ::close(report_);
    }

    // Sends the bytes in one write, so an escape sequence or a paste goes in as a unit. It returns
    // void because ASSERT_EQ leaves the function it stands in with a plain return.
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads the terminal until `text` appears after `from` in what the child wrote.
    bool waitForOutput(std::string_view text, std::size_t from = 0) {
        auto deadline = std::chrono::steady_clock::now() + patience;
        // The buffer is searched before the clock is looked at, so text collected by an earlier
        // wait is found at once.
        while (output_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pump(100, false);
        }
        return true;
    }

    // One line the child reported, or nothing.
    std::optional<std::string> readReport() {
        auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            auto end = reported_.find('\n');
            if (end != std::string::npos) {
                std::string line = reported_.substr(0, end);
                // One read can bring several lines; what follows the newline stays in reported_
                // for the next call.
                reported_.erase(0, end + 1);
                return line;
            }
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            pump(100, true);
        }
    }

    // Waits for the child to end; its wait status, or nothing if it would not.
    std::optional<int> wait() {
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // Polls instead of blocking, because a child whose terminal buffer is full cannot end
            // until the parent reads; the pump below keeps emptying it.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // Output written just before the end may still be in the terminal, so it is read
                // until 50 ms pass with nothing new.
                while (pump(50, false)) {
                }
                return status;
            }
            pump(20, false);
        }
        return std::nullopt;
    }

    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }
    // Reads the settings through the parent's own slave descriptor. That descriptor stays open
    // until the destructor, so this also works after the child has ended.
    termios settings() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }
    const termios& original() const { return original_; }

private:
    // Collects what is there within `timeoutMs`; false when nothing came.
    bool pump(int timeoutMs, bool includeReport) {
        // The terminal is polled on every call, even when the caller is after a report, so drawing
        // cannot fill it up and block the child. The pipe comes second so that a count of 1 leaves
        // it out.
        pollfd fds[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
        if (::poll(fds, includeReport ? 2 : 1, timeoutMs) <= 0) return false;
        bool got = false;
        char buffer[4096];
        if (fds[0].revents & POLLIN) {
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) output_.append(buffer, static_cast<std::size_t>(n)), got = true;
        }
        // When the writer has gone, poll may give POLLHUP alone; read then returns 0, which does
        // not count as something received.
        if (includeReport && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = ::read(report_, buffer, sizeof buffer);
            if (n > 0) reported_.append(buffer, static_cast<std::size_t>(n)), got = true;
        }
        return got;
    }

    int master_ = -1, slave_ = -1, report_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    termios original_{};
    std::string output_;
    std::string reported_;
};

// The newline ends the report for readReport, so a line must not contain one itself.
void report(int fd, const std::string& line) {
    std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
}

// Appends keys in the order they are delivered, so a caller can tell the new ones by comparing the
// size before and after a wait.
struct KeySink : EventSink {
    std::vector<BiosKey> keys;
    bool closed = false;
    void keyPressed(BiosKey key) override { keys.push_back(key); }
    void closeRequested() override { closed = true; }
    void screenshotRequested() override {}
};

// The screen the children show: a question on black and one coloured cell.
struct SampleScreen {
    std::array<std::uint16_t, 80 * 25> cells{};
    std::array<std::uint8_t, 768> dac = defaultDac();
    SampleScreen() {
        // The low byte is the character and the high byte its attribute; 0x07 is light grey on
        // black.
        cells.fill(' ' | 0x0700);
        std::string_view question = "Sound Card?";
        for (std::size_t i = 0; i < question.size(); ++i) {
            // Row 1, column 2. The cast keeps a negative char from spreading sign bits into the
            // attribute byte.
            cells[80 + 2 + i] = static_cast<std::uint8_t>(question[i]) | 0x0F00;
        }
        cells[3 * 80 + 2] = 'Y' | 0x1E00;  // yellow on blue
    }
    // The result points into this object's arrays, so the SampleScreen must outlive its use.
    TextScreen text() const {
        TextScreen t;
        t.cells = cells.data();
        t.dac = dac.data();
        t.cursorRow = 1;
        // The question fills columns 2 to 12, so the cursor stands one blank after it.
        t.cursorColumn = 14;
        return t;
    }
};

void showSample(Backend& backend) {
    SampleScreen screen;
    backend.present(Picture{}, screen.text());
}

// Reads keys until `count` have come, reporting each as "ascii scan".
void reportKeys(Backend& backend, int fd, std::size_t count) {
    KeySink sink;
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (sink.keys.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::size_t before = sink.keys.size();
        backend.waitEvents(100, sink);
        for (std::size_t i = before; i < sink.keys.size(); ++i) {
            report(fd,
                   std::to_string(sink.keys[i].ascii) + " " + std::to_string(sink.keys[i].scan));
        }
    }
}

// The child answers through its exit status, 0 when the backend throws std::runtime_error and 1
// when it is made after all, since a failed expectation inside the child would not reach the
// parent.
TEST(TerminalBackendTest, RefusesWhenNotATerminal) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        try {
            makeTerminalBackend({});
        } catch (const std::runtime_error&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TerminalBackendTest, ShowsTheScreenAndReadsKeys) {
    PtyChild child([](int fd) {
        // Fixes the colour choice whatever the host's environment says, as the 38;2 sequence
        // expected below needs true colour. Set in the child, it leaves the test runner's
        // environment alone.
        setenv("COLORTERM", "truecolor", 1);
        auto backend = makeTerminalBackend({});
        showSample(*backend);
        report(fd, "shown");
        reportKeys(*backend, fd, 4);
        return 0;
    });
    ASSERT_EQ(child.readReport(), "shown");
    ASSERT_TRUE(child.waitForOutput("Sound Card?"));
    std::size_t entered = child.output().find(enterAlternate);
    ASSERT_NE(entered, std::string::npos);
    // The switch to the alternate screen must come before the first drawing, or the sample would
    // land on the user's normal screen.
    EXPECT_LT(entered, child.output().find("Sound Card?"));
    // Attribute 0x1E splits into foreground 14, sent as 255;255;85, and background 1, sent as
    // 0;0;170. The Y has to follow directly after the sequence.
    EXPECT_TRUE(child.waitForOutput("38;2;255;255;85;48;2;0;0;170mY"));  // yellow on blue

    struct Press {
        std::string_view bytes;
        const char* key;
    };
    // Reports are in decimal: scan code 0x15 of the y key reads 21, and 0x48 of the up arrow reads
    // 72. The number of entries must match the count passed to reportKeys.
    const Press presses[] = {
        {"y", "121 21"}, {"\x1b[A", "0 72"}, {"\r", "13 28"}, {"\x1b", "27 1"}};
    for (const Press& press : presses) {
        child.type(press.bytes);
        // Each answer is awaited before the next key is typed. A byte close behind the lone Esc
        // could be taken together with it as Alt and a key.
        EXPECT_EQ(child.readReport(), press.key);
    }

    auto status = child.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(child.waitForOutput(leaveAlternate, entered));
}

// However the program ends, the terminal is left as it was found.
enum class WayOut { Return, Exit, Terminate, HangUp, CtrlC };

// Indexed by the enumerator's value, so the names must keep the order of WayOut. They become part
// of test names, where googletest takes only letters, digits and underscores.
std::string wayOutName(WayOut way) {
    constexpr const char* names[] = {"Return", "Exit", "Terminate", "HangUp", "CtrlC"};
    return names[static_cast<int>(way)];
}

class TerminalRestoreTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalRestoreTest, GivesTheTerminalBack) {
    WayOut way = GetParam();
    PtyChild child([way](int fd) {
        auto backend = makeTerminalBackend({});
        showSample(*backend);
        report(fd, "shown");
        KeySink sink;
        auto deadline = std::chrono::steady_clock::now() + patience;
        // Only Return and Exit are sent a key that ends this loop; in the other cases the signal
        // has to end the process while it waits here.
        while (sink.keys.empty() && std::chrono::steady_clock::now() < deadline) {
            backend->waitEvents(100, sink);
        }
        if (way == WayOut::Exit) std::exit(0);  // no destructors run
        return 0;
    });
    ASSERT_EQ(child.readReport(), "shown");
    ASSERT_TRUE(child.waitForOutput("Sound Card?"));
    // The "shown" report guarantees that the backend is running by now, so these are its settings
    // and not the initial ones.
    termios raw = child.settings();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);

    int expectedSignal = 0;
    switch (way) {
        case WayOut::Return:
        case WayOut::Exit:
            child.type("q");
            break;
        case WayOut::Terminate:
            ::kill(child.pid(), expectedSignal = SIGTERM);
            break;
        case WayOut::HangUp:
            ::kill(child.pid(), expectedSignal = SIGHUP);
            break;
        case WayOut::CtrlC:
            // Typed as a byte at the keyboard rather than sent with kill, yet the child must still
            // die of SIGINT.
            expectedSignal = SIGINT;
            child.type("\x03");
            break;
    }
    auto status = child.wait();
    ASSERT_TRUE(status.has_value());
    if (expectedSignal != 0) {
        // Restoring the terminal and then exiting normally would not do: the process must really
        // be ended by the signal, so that whoever started it sees the true cause.
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == expectedSignal);
    } else {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    EXPECT_TRUE(child.waitForOutput(leaveAlternate, child.output().find(enterAlternate)));
    termios now = child.settings();
    // The baseline was read before the fork, so a change the backend leaves behind in these flags
    // shows up here.
    EXPECT_EQ(now.c_lflag, child.original().c_lflag);
    EXPECT_EQ(now.c_iflag, child.original().c_iflag);
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalRestoreTest,
                         ::testing::Values(WayOut::Return, WayOut::Exit, WayOut::Terminate,
                                           WayOut::HangUp, WayOut::CtrlC),
                         [](const auto& info) { return wayOutName(info.param); });

// What goes to standard error while the screen is ours shows once the terminal is given back.
TEST(TerminalBackendTest, KeepsErrorMessagesForAfterwards) {
    PtyChild child([](int fd) {
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        auto backend = makeTerminalBackend({});
        showSample(*backend);
        std::fputs("something went wrong\n", stderr);
        return 0;
    });
    ASSERT_TRUE(child.wait().has_value());
    ASSERT_TRUE(child.waitForOutput("something went wrong"));
    std::size_t left = child.output().find(leaveAlternate);
    ASSERT_NE(left, std::string::npos);
    // Compares the first appearance of the message, so a copy printed early onto the alternate
    // screen fails even if it is repeated later.
    EXPECT_GT(child.output().find("something went wrong"), left);
}

// Around a child program the terminal is in its normal state, and afterwards everything is
// drawn again.
TEST(TerminalBackendTest, SuspendsForAChildProgram) {
    PtyChild child([](int fd) {
        auto backend = makeTerminalBackend({});
        showSample(*backend);
        backend->suspend();
        termios t{};
        ::tcgetattr(STDIN_FILENO, &t);
        // Both flags must be on for "cooked": line editing and echo, as a program started now
        // would expect.
        report(fd, (t.c_lflag & ICANON) && (t.c_lflag & ECHO) ? "cooked" : "raw");
        backend->resume();
        ::tcgetattr(STDIN_FILENO, &t);
        report(fd, (t.c_lflag & ICANON) ? "cooked" : "raw");
        // The cells are the same as in the first drawing, so the text comes out again only if
        // resuming made the backend forget what it had sent.
        showSample(*backend);
        report(fd, "shown again");
        return 0;
    });
    EXPECT_EQ(child.readReport(), "cooked");
    EXPECT_EQ(child.readReport(), "raw");
    EXPECT_EQ(child.readReport(), "shown again");
    ASSERT_TRUE(child.wait().has_value());
    const std::string& out = child.output();
    // Each search starts where the previous one ended, which proves the order: drawn, left,
    // entered again, drawn again.
    std::size_t first = out.find("Sound Card?");
    ASSERT_NE(first, std::string::npos);
    std::size_t left = out.find(leaveAlternate, first);
    ASSERT_NE(left, std::string::npos);
    std::size_t back = out.find(enterAlternate, left);
    ASSERT_NE(back, std::string::npos);
    EXPECT_NE(out.find("Sound Card?", back), std::string::npos);
}

// A folder pasted at a LINE INPUT arrives in one read, far more than the BIOS buffer's 15
// keys: all of it reaches the program, the Enter after it too.
TEST(TerminalBackendTest, APastedLineReachesTheProgramWhole) {
    // 52 characters, so 53 keys with the Enter, well over the 15 that fit in the BIOS buffer.
    const std::string folder = "/home/someone/games/a folder with a long name/tavro/";
    PtyChild child([](int fd) {
        PcOptions options;
        options.program = "setup";
        options.video = VideoKind::Terminal;
        options.clock = ClockKind::Real;
        options.audio.kind = AudioKind::None;
        Pc pc(options);
        // Sent once the Pc exists, so the parent does not type before the terminal has been set
        // up.
        report(fd, "ready");
        report(fd, pc.console().lineInput());
        return 0;
    });
    ASSERT_EQ(child.readReport(), "ready");
    child.type(folder + "\r");
    EXPECT_EQ(child.readReport(), folder);
    const auto status = child.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace platform
