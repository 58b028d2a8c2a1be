// A display of the test's own: an Xvfb server on the first free display number, named by
// DISPLAY while the object lives. A test that looks at the whole screen (which windows there
// are, what they show) sees only its own windows, however many other tests share the display
// the suite runs under.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_pc {

// The display of its own the window test program runs on (tests/window/
// own_display_environment.cpp), "" when none could be started (Xvfb is not installed).
inline std::string& ownDisplayName() {
    static std::string name;
    return name;
}

// Why a test that must own its display is skipped when it cannot.
inline constexpr const char* noOwnDisplay =
    "Xvfb is not installed: the test needs a display of its own";

class OwnDisplay {
public:
    OwnDisplay() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        server_ = ::fork();
        if (server_ == 0) {
            // The server ends with the test, however the test ends, and writes the number it
            // found, and a line end, once it takes clients.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::fcntl(fds[1], F_SETFD, 0);
            const std::string fd = std::to_string(fds[1]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (server_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) {
            stop();
            return;
        }
        if (const char* before = std::getenv("DISPLAY")) previous_ = before;
        name_ = ":" + number;
        ::setenv("DISPLAY", name_.c_str(), 1);
    }
    ~OwnDisplay() {
        if (!name_.empty()) {
            if (previous_)
                ::setenv("DISPLAY", previous_->c_str(), 1);
            else
                ::unsetenv("DISPLAY");
        }
        stop();
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // False when no server could be started (Xvfb is not installed).
    bool up() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    void stop() {
        if (server_ <= 0) return;
        ::kill(server_, SIGTERM);
        int status = 0;
        ::waitpid(server_, &status, 0);
        server_ = -1;
    }

    pid_t server_ = -1;
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace testing_pc
