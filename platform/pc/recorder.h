// Recordings of what the screen shows, as FLI or FLC animations written while the program runs:
// one frame per display refresh of machine time (70 Hz), an empty record for a refresh that
// changed nothing. The file is new (never one that exists) and its header is brought up to date
// every second of machine time, so a recording cut off by a crash plays up to its last whole
// frame.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "flic/flic.h"
#include "platform/machine/scan_out.h"

namespace platform {

// The refresh a recording follows: a frame every 1/70 s of machine time. An FLI says that
// exactly (a speed of 1 tick); an FLC takes the nearest millisecond.
inline constexpr std::int64_t recordFramesPerSecond = 70;
inline constexpr std::uint16_t recordFliSpeed = 1;
inline constexpr std::uint16_t recordFlcSpeed = 14;
// Every screen at the size the window shows text screens: 80x25 cells of the 8x8 font with each
// line doubled, and mode 13h's 320x200 pixels doubled both ways.
inline constexpr flic::Size recordSize{ScanOut::indexedWidth, ScanOut::indexedHeight};

// Where a recording stands, for a program that goes on with it (a child started through the
// command interpreter continues its parent's and hands it back at its end).
struct RecordingState {
    std::string path;
    bool flc = false;
    std::int64_t startNs = 0;          // the machine time of frame 0
    std::uint64_t frames = 0;          // frames in the file
    std::uint64_t fileBytes = 0;       // bytes in the file
    std::uint32_t secondFrame = 0;     // where frame 2 starts (0: not yet)
    std::vector<std::uint8_t> pixels;  // the last frame (recordSize), empty before frame 1
    std::array<std::uint8_t, 768> palette{};
    // Handed back by a child that ended the recording (F11): the parent ends it too.
    bool ended = false;
};

// The machine time of frame `n` of a recording started at `startNs`.
std::int64_t recordFrameNs(std::int64_t startNs, std::uint64_t n);

class Recorder {
public:
    // A new recording at `path` (.fli or .flc, else FLI) starting at machine time `startNs`;
    // nothing, with a warning, when the file exists or cannot be made. `threaded`: frames are
    // encoded and written by a thread of their own, so the program never waits for them.
    static std::unique_ptr<Recorder> create(const std::string& path, std::int64_t startNs,
                                            bool threaded);
    // Goes on with a recording another program wrote up to `state`; nothing when the file
    // cannot be opened.
    static std::unique_ptr<Recorder> resume(const RecordingState& state, bool threaded);
    // Writes what is queued and the header.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    const std::string& path() const { return path_; }
    // The machine time of the next frame to add.
    std::int64_t nextFrameNs() const { return recordFrameNs(startNs_, queued_); }
    // How many frames from the next one fall at or before machine time `nowNs`.
    std::uint64_t framesDueBy(std::int64_t nowNs) const;
    // The next frame shows `frame` (recordSize pixels, 6-bit palette).
    void add(flic::Frame frame);
    // The next `count` frames show what the last one did.
    void repeat(std::uint64_t count);
    // Writes everything queued and the header, and gives the state for another program.
    RecordingState handOver();
    // Goes on from what another program left (`state` from its handOver).
    void takeBack(const RecordingState& state);

private:
    struct Job {
        std::optional<flic::Frame> frame;  // none: `count` repeats of the last frame
        std::uint64_t count = 1;
    };
    Recorder(int fd, RecordingState state, bool threaded);
    void push(Job job);
    void work();
    void write(Job& job);
    void writeHeader();
    void drain();
    bool pwriteAll(const std::uint8_t* data, std::size_t size, std::uint64_t at);

    int fd_;
    std::string path_;
    flic::Format format_;
    std::int64_t startNs_;
    std::uint64_t queued_;  // frames handed to add/repeat, written or not
    // The writer's side: what is in the file.
    RecordingState written_;
    std::optional<flic::Frame> last_;
    std::uint64_t headerAtFrames_ = 0;
    bool failed_ = false;
    // The thread, when there is one, and its queue.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform
