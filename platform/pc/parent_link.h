// One PC across programs, a child program's side: the parent's PC taken over at the start
// (the record in TAVRO_PC_FD), the keys typed in the parent's window meanwhile (TAVRO_PC_LINK_FD),
// and at the end the PC handed back and the end time reported (TAVRO_MACHINE_FD).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/backends/backend.h"
#include "platform/machine/clock.h"
#include "platform/pc/handover.h"

namespace platform {

class ParentLink {
public:
    // The descriptors a parent handed down (-1: none). Each is used only when it is what a
    // parent of ours makes (the record an anonymous file, the link a local message socket, the
    // end time's the write end of a pipe); any other is left alone, flags and all.
    ParentLink(int handOverFd, int linkFd, int endTimeFd);
    // The parent's record, when this program is a child of ours and the record is whole.
    std::optional<PcHandOver> takeOver();
    // Whether the PC came from a parent, to which it goes back at the end.
    bool tookOver() const { return tookOver_; }
    // Delivers the keys the parent forwarded to `sink`, until this program shows its screen.
    void readKeys(EventSink& sink);
    // Tells the parent this program shows the screen now (in its window or one of its own).
    void announceScreen(const Backend* backend);
    // Writes `state` back for the parent; a window of its own waits for the parent's to be
    // back first, so one is always on screen.
    void handBack(const PcHandOver& state, const Backend* backend);
    // Tells the parent the machine time this run ended at, so its clock goes on from there.
    void reportEndTime(const Clock& clock);

private:
    int handOverFd_;
    int linkFd_;
    int endTimeFd_;
    bool tookOver_ = false;
    bool screenAnnounced_ = false;
    bool parentWatches_ = false;
};

}  // namespace platform
