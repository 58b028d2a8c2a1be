// Presents: the screen handed to a backend at most once per display refresh of machine time
// (the display's rate when it says one, else the VGA's 70 Hz), and never when it is unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/machine/clock.h"
#include "platform/machine/scan_out.h"

namespace platform {

class Presenter {
public:
    Presenter(const ScanOut& screen, const Clock& clock) : screen_(screen), clock_(clock) {}
    // Shows the screen on `backend` (an interactive one); unless `force`, only when it differs
    // from what was shown last.
    void present(Backend& backend, bool force);
    // Whether the next present is due at host time `hostNs` and the machine time now.
    bool due(std::int64_t hostNs) const {
        return hostNs >= nextHostNs_ && clock_.nowNs() >= nextMachineNs_;
    }
    // The machine time the next present is due at.
    std::int64_t nextMachineNs() const { return nextMachineNs_; }
    // Forgets what was shown, so the next present shows the screen whatever it is (on a new
    // backend, or after a child program drew).
    void forget() { shown_.clear(); }
    // How many pictures were handed to backends.
    std::int64_t presents() const { return presents_; }

private:
    const ScanOut& screen_;
    const Clock& clock_;
    // When the next present may be: a refresh after the last in machine time, and in host
    // time once a slow renderer has had its share.
    std::int64_t nextHostNs_ = 0;
    std::int64_t nextMachineNs_ = 0;
    std::int64_t presents_ = 0;
    // What the last present showed, and the screen now, to compare with it.
    std::vector<std::uint8_t> shown_;
    std::vector<std::uint8_t> current_;
};

// The host's steady time, which paces how often host events are fetched and slow renderers.
std::int64_t hostNowNs();

}  // namespace platform
