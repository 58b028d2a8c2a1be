#include "platform/pc/parent_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace platform {

std::optional<PcHandOver> ParentLink::takeOver() {
    const int fd = handOverFd_;
    if (fd < 0) return std::nullopt;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (linkFd_ >= 0) {
        ::fcntl(linkFd_, F_SETFD, FD_CLOEXEC);
        ::fcntl(linkFd_, F_SETFL, O_NONBLOCK);
    }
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

// Only a pipe is written to: a descriptor number that came from elsewhere is left alone.
void ParentLink::reportEndTime(const Clock& clock) {
    const int fd = endTimeFd_;
    if (fd < 0 || clock.kind() != ClockKind::Virtual) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    const std::string line = std::to_string(clock.nowNs()) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace platform
