#include "platform/pc/parent_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace platform {

namespace {

// The descriptors a parent names in the environment are used only when they are what it made:
// a number from anywhere else (a terminal, a file the shell opened) is left alone, its flags
// as they were. Nothing here sets O_NONBLOCK, which would hold for every process sharing the
// open file: reads and writes that must not wait say so each time (MSG_DONTWAIT, poll).

// The record: an anonymous file (a memfd, whose seals can be asked for, or the fallback's
// regular file that no folder names any more).
bool isHandOverFile(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::fcntl(fd, F_GET_SEALS) >= 0 || info.st_nlink == 0;
}

// The link: one end of a local socket pair that keeps messages apart.
bool isLinkSocket(int fd) {
    int type = 0, domain = 0;
    socklen_t size = sizeof type;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return false;
    size = sizeof domain;
    return ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && type == SOCK_SEQPACKET &&
           domain == AF_UNIX;
}

// The end time's channel: the write end of a pipe.
bool isPipeWriteEnd(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_WRONLY;
}

}  // namespace

ParentLink::ParentLink(int handOverFd, int linkFd, int endTimeFd)
    : handOverFd_(isHandOverFile(handOverFd) ? handOverFd : -1),
      linkFd_(handOverFd_ >= 0 && isLinkSocket(linkFd) ? linkFd : -1),
      endTimeFd_(isPipeWriteEnd(endTimeFd) ? endTimeFd : -1) {}

std::optional<PcHandOver> ParentLink::takeOver() {
    const int fd = handOverFd_;
    if (fd < 0) return std::nullopt;
    // This program's own children get descriptors of their own.
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    if (linkFd_ >= 0) ::fcntl(linkFd_, F_SETFD, ::fcntl(linkFd_, F_GETFD) | FD_CLOEXEC);
    const auto bytes = readHandOverFile(fd);
    auto state = bytes ? decodeHandOver(*bytes, HandOverWay::ToChild) : std::nullopt;
    if (!state) return std::nullopt;
    tookOver_ = true;
    parentWatches_ = state->parentWatches;
    return state;
}

// The parent forwards what is typed in its window until this program shows its own screen.
void ParentLink::readKeys(EventSink& sink) {
    if (linkFd_ < 0) return;
    for (;;) {
        std::uint8_t key[2];
        const ssize_t n = ::recv(linkFd_, key, sizeof key, MSG_DONTWAIT);
        if (n <= 0) return;
        if (n == 2) sink.keyPressed({key[0], key[1]});
    }
}

void ParentLink::announceScreen(const Backend* backend) {
    if (linkFd_ < 0 || screenAnnounced_ || !backend || !backend->interactive()) return;
    screenAnnounced_ = true;
    const char said = backend->drawsInParentWindow() ? 'S' : 'W';
    [[maybe_unused]] const ssize_t n = ::send(linkFd_, &said, 1, MSG_NOSIGNAL);
}

void ParentLink::handBack(const PcHandOver& state, const Backend* backend) {
    if (!tookOver_) return;
    writeHandOverFile(handOverFd_, encodeHandOver(state, HandOverWay::BackToParent));
    if (!parentWatches_ || !screenAnnounced_ || linkFd_ < 0 || !backend ||
        backend->drawsInParentWindow())
        return;
    const char ending = 'E';
    if (::send(linkFd_, &ending, 1, MSG_NOSIGNAL) != 1) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd p{linkFd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) return;
        char message[2];
        const ssize_t n = ::recv(linkFd_, message, sizeof message, MSG_DONTWAIT);
        if (n == 0 || (n == 1 && message[0] == 'A')) return;
    }
}

void ParentLink::reportEndTime(const Clock& clock) {
    const int fd = endTimeFd_;
    if (fd < 0 || clock.kind() != ClockKind::Virtual) return;
    const std::string line = std::to_string(clock.nowNs()) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace platform
