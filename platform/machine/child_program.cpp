// Starting a child program on this PC and waiting for it: the hand-over file and the link for
// the keys typed in this program's window, the child's environment, and signals that end this
// program while the child runs ending the child first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/handover.h"
#include "platform/machine/input_script.h"
#include "platform/machine/pc.h"

namespace platform {

namespace {

// A signal that ends this program while a child runs ends the child first, then does what it
// would have done (the terminal backend's handler gives the terminal back; the default ends).
volatile sig_atomic_t runningChild = 0;
struct sigaction previousActions[NSIG];
constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void onEndingSignal(int signal) {
    const int saved = errno;
    const pid_t child = runningChild;
    if (child > 0) {
        ::kill(child, SIGTERM);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        runningChild = 0;
    }
    const struct sigaction& previous = previousActions[signal];
    ::sigaction(signal, &previous, nullptr);
    if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL &&
        !(previous.sa_flags & SA_SIGINFO))
        previous.sa_handler(signal);
    else if (previous.sa_handler == SIG_DFL)
        ::raise(signal);
    errno = saved;
}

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
            installed_[count_++] = signal;
        }
        runningChild = child;
    }
    ~ChildGuard() {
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
        [[maybe_unused]] const ssize_t n = ::send(link_, bytes, 2, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    void closeRequested() override { closed = true; }
    void screenshotRequested() override {}
    bool childHasScreen = false;
    bool closed = false;

private:
    int link_;
};

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int Pc::runChild(const std::string& path, const std::vector<std::string>& arguments,
                 std::map<std::string, std::string> env, const std::string& folder) {
    // Keys typed up to now are the child's too.
    if (backend_->interactive()) backend_->pollEvents(*this);
    feedPendingKeys();

    Fd record{createHandOverFile()};
    int pair[2] = {-1, -1};
    Fd parentEnd, childEnd;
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
        env["TAVRO_PC_FD"] = std::to_string(record.fd);
        if (childEnd.fd >= 0) env["TAVRO_PC_LINK_FD"] = std::to_string(childEnd.fd);
    }
    const std::string window = backend_->windowForChild();
    if (!window.empty()) env["TAVRO_WINDOW_ID"] = window;

    std::vector<std::string> entries;
    for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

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
        const int error = errno;
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        backend_->resume();
        raise(error == ENOMEM || error == EAGAIN ? err::OutOfMemory : err::IllegalFunctionCall);
    }
    if (pid == 0) {
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(childEnd.fd);
    childEnd.fd = -1;

    int status = 0;
    {
        ChildGuard guard(pid);
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        status = waitForChild(pid, parentEnd.fd);
    }
    if (record.fd >= 0) {
        const auto bytes = readHandOverFile(record.fd);
        if (const auto state =
                bytes ? decodeHandOver(*bytes, HandOverWay::BackToParent) : std::nullopt) {
            takeOverScreen(*state, true);
            takeOverKeyboard(*state);
            if (script_) script_->setPosition(state->scriptLinesDone);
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
        const pid_t done = ::waitpid(pid, &status, watch ? WNOHANG : 0);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return -1;
        if (!watch) continue;
        if (link >= 0) {
            pollfd p{link, POLLIN, 0};
            ::poll(&p, 1, 20);
            char said = 0;
            const ssize_t n = p.revents ? ::recv(link, &said, 1, MSG_DONTWAIT) : -1;
            if (n == 0) link = -1;  // the child closed it: it has ended or is ending
            if (n == 1 && said == 'E') {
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
