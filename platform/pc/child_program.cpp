// Starting a child program on this PC and waiting for it: the hand-over file and the link for
// the keys typed in this program's window, the child's environment, and signals that end this
// program while the child runs ending the child first.
#include "platform/pc/child_program.h"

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
#include <random>
#include <string>
#include <vector>

#include "platform/dos/errors.h"
#include "platform/pc/child_start.h"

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

// The hand-over's two descriptors the child inherits: the record, and the child's end of the
// link (the parent keeps the other).
struct HandOverChannel {
    Fd record;
    Fd parentEnd, childEnd;
};

// Writes `state` for the child and names the descriptors in `env`; without a file the child
// starts on a PC of its own.
void openHandOver(HandOverChannel& channel, const PcHandOver& state,
                  std::map<std::string, std::string>& env) {
    channel.record.fd = createHandOverFile();
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) == 0) {
        channel.parentEnd.fd = pair[0];
        channel.childEnd.fd = pair[1];
        ::fcntl(channel.parentEnd.fd, F_SETFD, FD_CLOEXEC);
    }
    if (channel.record.fd >= 0 &&
        writeHandOverFile(channel.record.fd, encodeHandOver(state, HandOverWay::ToChild))) {
        env["TAVRO_PC_FD"] = std::to_string(channel.record.fd);
        if (channel.childEnd.fd >= 0) env["TAVRO_PC_LINK_FD"] = std::to_string(channel.childEnd.fd);
    }
}

// What the child wrote back at its end, when it is a whole record.
std::optional<PcHandOver> readBack(const HandOverChannel& channel) {
    if (channel.record.fd < 0) return std::nullopt;
    const auto bytes = readHandOverFile(channel.record.fd);
    return bytes ? decodeHandOver(*bytes, HandOverWay::BackToParent) : std::nullopt;
}

// A token for one child: the parent's window carries it and the hand-over record hands it to
// the child, which draws only in a window that carries it.
std::string windowToken() {
    std::random_device random;
    std::string token;
    constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) token += digits[random() % 16];
    return token;
}

// The command line and the environment as execve takes them.
class ExecArguments {
public:
    ExecArguments(std::vector<std::string> arguments, const std::map<std::string, std::string>& env)
        : arguments_(std::move(arguments)) {
        for (const auto& [key, value] : env) entries_.push_back(key + "=" + value);
        for (auto& e : entries_) envp_.push_back(e.data());
        envp_.push_back(nullptr);
        for (auto& a : arguments_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
    }
    char* const* argv() const { return argv_.data(); }
    char* const* envp() const { return envp_.data(); }

private:
    std::vector<std::string> arguments_, entries_;
    std::vector<char*> argv_, envp_;
};

// Forks and starts `path` in `folder`. A signal that would end this program waits while the
// child starts, until the guard knows whom to end first (`unblocked` is the mask to go back
// to); the child gets the mask it would have had. -1 with errno when there is no child.
pid_t startProcess(const std::string& path, const std::string& folder, const ExecArguments& exec,
                   sigset_t& unblocked) {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : endingSignals) sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &unblocked);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execve(path.c_str(), exec.argv(), exec.envp());
        ::_exit(127);
    }
    if (pid < 0) {
        const int error = errno;
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        errno = error;
    }
    return pid;
}

int exitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int ChildProcessStarter::run(const ProgramStart& start) {
    std::map<std::string, std::string> env = childEnvironment(start.environ, host_.backend());
    MachineTimeChannel machineTime(host_.clock());
    machineTime.handOver(env);
    const int status = runChild(start, std::move(env));
    machineTime.takeBack();
    return status;
}

int ChildProcessStarter::runChild(const ProgramStart& start,
                                  std::map<std::string, std::string> env) {
    Backend& backend = host_.backend();
    PcHandOver state = host_.handOverToChild();
    state.parentWatches = backend.interactive() && backend.eventsWhileSuspended();
    state.windowToken = windowToken();
    const std::string window = backend.windowForChild(state.windowToken);
    if (window.empty()) state.windowToken.clear();
    HandOverChannel channel;
    openHandOver(channel, state, env);
    // The window goes with the record that says it is the child's to draw in.
    if (!window.empty() && env.count("TAVRO_PC_FD")) env["TAVRO_WINDOW_ID"] = window;
    const ExecArguments exec(start.arguments, env);

    std::fflush(stdout);
    std::fflush(stderr);
    host_.stepAside();
    sigset_t unblocked;
    const pid_t pid = startProcess(start.path, start.folder, exec, unblocked);
    if (pid < 0) {
        const int error = errno;
        host_.stepBack();
        raise(error == ENOMEM || error == EAGAIN ? err::OutOfMemory : err::IllegalFunctionCall);
    }
    ::close(channel.childEnd.fd);
    channel.childEnd.fd = -1;

    int status = 0;
    {
        ChildGuard guard(pid);
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        status = waitForChild(pid, channel.parentEnd.fd);
    }
    host_.takeBack(readBack(channel));
    return exitStatus(status);
}

int ChildProcessStarter::waitForChild(int pid, int link) {
    Backend& backend = host_.backend();
    const bool watch = backend.interactive() && backend.eventsWhileSuspended();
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
                backend.childHasScreen(false);
                const char back = 'A';
                [[maybe_unused]] const ssize_t sent = ::send(link, &back, 1, MSG_NOSIGNAL);
            } else if (n == 1 && !away.childHasScreen) {
                away.childHasScreen = true;
                if (said == 'W') backend.childHasScreen(true);
            }
        } else {
            ::poll(nullptr, 0, 20);
        }
        backend.pollEvents(away);
        if (away.closed) {
            ::kill(pid, SIGTERM);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            host_.closedMeanwhile();
            return status;
        }
    }
}

}  // namespace platform
