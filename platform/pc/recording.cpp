/*
 * Turns elapsed machine time into recorder calls: recordFrames catches up to now, adding a
 * rendered frame when the captured screen state differs from the last one and a repeat when it
 * doesn't. An emptied recordedState_ forces a render, so starting, resuming and taking back clear
 * it. A recording passes to a child and back as a RecordingState; handBack doesn't catch up
 * itself, so recordLastFrames belongs before it.
 */
#include "platform/pc/recording.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/host/host.h"

namespace platform {

void Recording::start(const std::string& path) {
    recorder_ = Recorder::create(path, clock_.nowNs(), true);
    recordedState_.clear();
    if (recorder_) recordFrames();
}

void Recording::resume(const RecordingState& state) {
    recorder_ = Recorder::resume(state, true);
    if (recorder_) recordedState_.clear();
}

void Recording::recordFrames() {
    const std::int64_t now = clock_.nowNs();
    // A text cursor blinks on through a long wait: each blink phase is looked at on its own.
    const bool blinking = !video_.graphics() && video_.cursorVisible();
    while (recorder_->framesDueBy(now) > 0) {
        const std::int64_t at = recorder_->nextFrameNs();
        screen_.captureState(recordState_, true, at);
        if (recordedState_.empty() || recordState_ != recordedState_) {
            flic::Frame frame;
            screen_.renderIndexed(frame.pixels, true, at);
            frame.palette = dac_.levels();
            recorder_->add(std::move(frame));
            recordedState_.swap(recordState_);
        } else {
            recorder_->repeat(1);
        }
        // The last nanosecond of the blink phase holding `at`: 2.5 phases in gives 3 phases less 1
        // ns. While a cursor blinks the repeats stop there and the next pass captures the screen
        // again; otherwise they run up to now in one go.
        const std::int64_t phaseEnds = (at / cursorBlinkNs + 1) * cursorBlinkNs - 1;
        recorder_->repeat(recorder_->framesDueBy(blinking ? std::min(now, phaseEnds) : now));
    }
}

void Recording::toggle(const std::string& program, const std::string& fallback,
                       bool parentsRecording) {
    if (recorder_) {
        recordFrames();
        const std::string path = recorder_->path();
        // A recording the parent started ends in the parent too, at the counts left here.
        if (parentsRecording && !ended_) {
            // Taken before the reset, while the recorder can still give its state, and only once:
            // a later recording started and stopped here doesn't replace it.
            ended_ = recorder_->handOver();
            ended_->ended = true;
        }
        recorder_.reset();
        warn("recording saved to " + path);
        return;
    }
    namespace fs = std::filesystem;
    std::string videos = videosFolder();
    if (videos.empty()) videos = fallback;
    if (!makeUserFolder(videos)) return;
    std::error_code ec;
    for (int n = 1; n < 100000; ++n) {
        char file[64];
        std::snprintf(file, sizeof file, "%s-%04d.fli", program.c_str(), n);
        const fs::path path = fs::path(videos) / file;
        if (fs::exists(path, ec)) continue;
        start(path.string());
        if (recorder_) warn("recording to " + path.string() + " (F11 stops)");
        return;
    }
}

std::optional<RecordingState> Recording::handOverToChild() {
    if (!recorder_) return std::nullopt;
    recordFrames();
    return recorder_->handOver();
}

void Recording::takeBack(const std::optional<RecordingState>& state) {
    if (!recorder_ || !state || state->path != recorder_->path()) return;
    recorder_->takeBack(*state);
    recordedState_.clear();
    // Closed only after the state is taken, so the header written at closing has the child's
    // counts.
    if (state->ended) recorder_.reset();  // F11 in the child
}

void Recording::recordLastFrames() {
    if (recorder_) recordFrames();
}

std::optional<RecordingState> Recording::handBack() {
    if (ended_) return ended_;
    if (recorder_) return recorder_->handOver();
    return std::nullopt;
}

}  // namespace platform
