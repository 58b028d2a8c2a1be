#include "platform/pc/presenter.h"

#include <time.h>

#include <chrono>

namespace platform {

namespace {

// The VGA's refresh in mode 13h and text modes: the picture is shown at most this often when
// the display does not say its own rate.
constexpr std::int64_t vgaRefreshNs = 1'000'000'000 / 70;
// A present normally costs a fraction of a millisecond and every picture is shown, up to the
// refresh. A renderer far slower than that (OpenGL rasterised in software into a large window)
// would otherwise take the program's processor: one whose present took more than
// slowPresentNs of the process's processor time (its renderer's threads included) gets at most
// one part in presentShare of it, the next present waiting (presentShare - 1) x that long.
constexpr std::int64_t slowPresentNs = 8'000'000;
constexpr std::int64_t presentShare = 8;

std::int64_t processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

std::int64_t hostNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A picture is shown at most once per display refresh of machine time (which is the host's
// time on the real clock), and only when it differs from what was shown last.
void Presenter::present(Backend& backend, bool force) {
    const std::int64_t refresh = backend.refreshNs() > 0 ? backend.refreshNs() : vgaRefreshNs;
    // The refresh keeps its cadence: a present that comes a little after its time (at the
    // program's next entry into the PC) does not push the ones after it back.
    const std::int64_t now = clock_.nowNs();
    const bool onTime = now >= nextMachineNs_ && now < nextMachineNs_ + refresh;
    nextMachineNs_ = onTime ? nextMachineNs_ + refresh : now + refresh;
    screen_.captureState(current_, true, now);
    if (!force && current_ == shown_) return;
    shown_.swap(current_);
    const Picture picture = screen_.render(true, clock_.nowNs());
    const std::int64_t startCpu = processCpuNs();
    backend.present(picture, screen_.textScreen());
    ++presents_;
    // On the virtual clock presents follow machine time alone, so a run shows the same. Host
    // time spent waiting (for a vsync, for the display server) costs the program nothing.
    const std::int64_t took = processCpuNs() - startCpu;
    nextHostNs_ = clock_.kind() == ClockKind::Real && took > slowPresentNs
                      ? hostNowNs() + (presentShare - 1) * took
                      : 0;
}

}  // namespace platform
