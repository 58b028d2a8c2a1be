// Recordings of what the screen shows, as FLI or FLC animations written while the program runs:
// one frame per display refresh of machine time (70 Hz), an empty record for a refresh that
// changed nothing. The file is new (never one that exists) and its header is brought up to date
// every second of machine time, so a recording cut off by a crash plays up to its last whole
// frame. Every record fits a player's frame buffer (flic::frameBufferSize): a change too large
// for one is spread over the following refreshes. A write that fails stops the recording with
// the file cut back to its last whole frame and the header saying so.
#pragma once

#include <array>
#include <atomic>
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
    std::string path;  // the file's name, for messages; the file itself is `fd`
    // The open file: handed to a child, a descriptor it inherits (-1: none).
    int fd = -1;
    bool flc = false;
    std::int64_t startNs = 0;       // the machine time of frame 0
    std::uint64_t frames = 0;       // frames in the file
    std::uint64_t fileBytes = 0;    // bytes in the file
    std::uint32_t secondFrame = 0;  // where frame 2 starts (0: not yet)
    // What a player of the file shows after its last frame (recordSize), empty before frame 1.
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 768> palette{};
    // Handed back by a child that ended the recording (F11): the parent ends it too.
    bool ended = false;
    // Handed back by a child whose write failed: the file ends at its last whole frame and the
    // parent stops too.
    bool failed = false;
};

// The machine time of frame `n` of a recording started at `startNs`.
std::int64_t recordFrameNs(std::int64_t startNs, std::uint64_t n);

class Recorder {
public:
    // A new recording at `path` (.fli or .flc in any case, else FLI) starting at machine time
    // `startNs`; nothing, with a warning, when the file exists or cannot be made or written (no
    // file is left then). `threaded`: frames are encoded and written by a thread of their own,
    // so the program never waits for them.
    static std::unique_ptr<Recorder> create(const std::string& path, std::int64_t startNs,
                                            bool threaded);
    // Goes on with the recording a parent program hands over in `state`, in the file open as
    // `state.fd`; nothing, with a warning, unless that is a regular file of `state.fileBytes`
    // that starts with the header the state gives (a record does not make any file a
    // recording, nor open one).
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
    // The pixels of a frame the writer is done with, to render the next one into (empty when
    // there is none): a quarter of a megabyte not allocated and cleared at every change.
    std::vector<std::uint8_t> spareBuffer();
    // The next `count` frames show what the last one did.
    void repeat(std::uint64_t count);
    // Whether a write failed: the recording has stopped, at its last whole frame.
    bool failed() const { return failed_; }
    // Writes everything queued and the header, and gives the state for another program, with
    // a descriptor of the file that a child inherits (open until takeBack).
    RecordingState handOver();
    // Goes on from what a child left (`state` from its handOver).
    void takeBack(const RecordingState& state);
    // A child that handed nothing back (killed, or not ours): what it may have added past what
    // this program handed it is cut off, so the file ends where the header says.
    void takeBackNothing();

private:
    struct Job {
        std::optional<flic::Frame> frame;  // none: `count` repeats of the last frame
        std::uint64_t count = 1;
    };
    Recorder(int fd, RecordingState state, bool threaded);
    void fail(const std::string& why);
    void keepSpare(std::vector<std::uint8_t> pixels);
    void closeChildFd();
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
    // What a player of the file shows (empty before frame 1), and the last frame added, which it
    // catches up with when a change was spread over several records.
    flic::Frame shown_;
    std::optional<flic::Frame> target_;
    bool behind_ = false;
    std::uint64_t headerAtFrames_ = 0;
    std::atomic<bool> failed_ = false;
    // Frames' pixels the writer is done with.
    std::mutex spareMutex_;
    std::vector<std::vector<std::uint8_t>> spare_;
    int childFd_ = -1;      // the descriptor a child inherits
    bool created_ = false;  // the file is this program's own, not a parent's
    // The thread, when there is one, and its queue.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform
