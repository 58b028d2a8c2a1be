// The recording going on (TAVRO_RECORD, F11 in a window): at each 1/70 s of machine time the
// screen is compared with the recording's last frame, and a changed picture is handed to the
// recorder, an unchanged one counted as a repeat.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/dac.h"
#include "platform/machine/scan_out.h"
#include "platform/machine/video.h"
#include "platform/pc/recorder.h"

namespace platform {

class Recording {
public:
    Recording(const ScanOut& screen, const Video& video, const Dac& dac, const Clock& clock)
        : screen_(screen), video_(video), dac_(dac), clock_(clock) {}
    const Recorder* recorder() const { return recorder_.get(); }
    // A new recording into `path` from now (none, with a warning, when it cannot be made).
    void start(const std::string& path);
    // Goes on with a recording another program wrote up to `state`.
    void resume(const RecordingState& state);
    // The frames due by now, when a recording is going on.
    void recordDue() {
        if (recorder_ && clock_.nowNs() >= recorder_->nextFrameNs()) recordFrames();
    }
    // F11: a numbered recording in the user's videos folder (under `fallback` when the user
    // has none) named after `program`, or the end of the one going on. `parentsRecording`: a
    // recording going on was started by the parent program, which ends it too.
    void toggle(const std::string& program, const std::string& fallback, bool parentsRecording);
    // For a child program: the frames due written out and the state to go on from.
    std::optional<RecordingState> handOverToChild();
    // What a child handed back of the recording it went on with.
    void takeBack(const std::optional<RecordingState>& state);
    // This program's end: the frame of the last refresh the run reached, and the state to hand
    // back to the parent program.
    void recordLastFrames();
    std::optional<RecordingState> handBack();
    // Writes out what is queued and closes the file.
    void end() { recorder_.reset(); }

private:
    // The frames of the recording due by now: the screen as it is for the first, the rest the
    // same (the program drew nothing while the machine time passed them).
    void recordFrames();

    const ScanOut& screen_;
    const Video& video_;
    const Dac& dac_;
    const Clock& clock_;
    std::unique_ptr<Recorder> recorder_;
    std::optional<RecordingState> ended_;  // a child's end of its parent's recording
    // The screen state of the recording's last frame, and the one being compared with it.
    std::vector<std::uint8_t> recordedState_;
    std::vector<std::uint8_t> recordState_;
};

}  // namespace platform
