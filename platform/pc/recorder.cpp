#include "platform/pc/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/host/host.h"
#include "platform/host/output_status.h"

namespace platform {

namespace {

// A queue this long means the encoder is behind; the program then waits for it rather than
// holding ever more pictures (each is a quarter of a megabyte).
constexpr std::size_t jobsAtMost = 256;
// Enough for the program and the writer to take turns.
constexpr std::size_t sparesAtMost = 4;

// `end` in lower case; the name's letters in any case.
bool endsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char lower, char c) {
        return std::tolower(static_cast<unsigned char>(c)) == lower;
    });
}

std::vector<std::uint8_t> headerOf(const RecordingState& state) {
    const flic::Format format = state.flc ? flic::Format::Flc : flic::Format::Fli;
    const auto frames = static_cast<std::uint16_t>(std::min<std::uint64_t>(state.frames, 0xFFFF));
    const auto header = flic::encodeHeader(
        format, format == flic::Format::Fli ? recordFliSpeed : recordFlcSpeed, recordSize, frames,
        static_cast<std::uint32_t>(state.fileBytes), state.secondFrame);
    return {header.begin(), header.end()};
}

// Whether `fd` is the recording `state` describes: a regular file of its size starting with
// its header, as the parent wrote it just before the hand-over. Nothing is read that could
// block, and nothing else is written to.
bool isTheRecording(int fd, const RecordingState& state) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != state.fileBytes ||
        state.fileBytes < flic::headerSize)
        return false;
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode < 0 || (mode & O_ACCMODE) != O_RDWR) return false;
    const std::vector<std::uint8_t> expected = headerOf(state);
    std::vector<std::uint8_t> header(expected.size());
    return ::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
           header == expected;
}

// A refresh that changed nothing: a frame record of no chunks.
std::vector<std::uint8_t> emptyRecord() {
    std::vector<std::uint8_t> record(flic::recordHeaderSize, 0);
    record[0] = static_cast<std::uint8_t>(flic::recordHeaderSize);
    record[4] = flic::frameType & 0xFF;
    record[5] = flic::frameType >> 8;
    return record;
}

}  // namespace

std::int64_t recordFrameNs(std::int64_t startNs, std::uint64_t n) {
    return startNs + static_cast<std::int64_t>(static_cast<unsigned __int128>(n) * 1'000'000'000 /
                                               recordFramesPerSecond);
}

std::uint64_t Recorder::framesDueBy(std::int64_t nowNs) const {
    if (nowNs < startNs_) return 0;
    // Frame n is due when floor(n x 10^9 / 70) <= nowNs - startNs_.
    const auto elapsed = static_cast<unsigned __int128>(nowNs - startNs_);
    const auto last =
        static_cast<std::uint64_t>(((elapsed + 1) * recordFramesPerSecond - 1) / 1'000'000'000);
    return last + 1 > queued_ ? last + 1 - queued_ : 0;
}

std::unique_ptr<Recorder> Recorder::create(const std::string& path, std::int64_t startNs,
                                           bool threaded) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        noteOutputFailed();
        if (errno == EEXIST)
            warn("not recording: " + path + " exists");
        else
            warn("not recording: cannot create " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    RecordingState state;
    // Absolute, for a child program that runs in another folder to go on with.
    std::error_code error;
    state.path = std::filesystem::absolute(path, error).string();
    state.flc = endsWith(path, ".flc");
    state.startNs = startNs;
    state.fileBytes = flic::headerSize;
    const std::vector<std::uint8_t> header = headerOf(state);
    std::unique_ptr<Recorder> recorder(new Recorder(fd, std::move(state), threaded));
    recorder->created_ = true;
    if (!recorder->pwriteAll(header.data(), header.size(), 0)) {
        // A full disk: no file, rather than one that holds nothing.
        warn("not recording: cannot write " + path + ": " + std::strerror(errno));
        ::unlink(path.c_str());
        recorder->failed_ = true;
        noteOutputFailed();
        return nullptr;
    }
    return recorder;
}

std::unique_ptr<Recorder> Recorder::resume(const RecordingState& state, bool threaded) {
    if (!isTheRecording(state.fd, state)) {
        warn("cannot go on recording into " + state.path + ": the parent's file is not open here");
        return nullptr;
    }
    // Ours from now on, and no further program's unless handed over again.
    ::fcntl(state.fd, F_SETFD, FD_CLOEXEC);
    return std::unique_ptr<Recorder>(new Recorder(state.fd, state, threaded));
}

Recorder::Recorder(int fd, RecordingState state, bool threaded)
    : fd_(fd),
      path_(state.path),
      format_(state.flc ? flic::Format::Flc : flic::Format::Fli),
      startNs_(state.startNs),
      queued_(state.frames),
      written_(std::move(state)),
      headerAtFrames_(written_.frames) {
    written_.fd = -1;
    if (written_.pixels.size() == recordSize.pixels()) {
        shown_ = flic::Frame{std::move(written_.pixels), written_.palette, false};
        target_ = shown_;
    }
    written_.pixels.clear();
    if (threaded) thread_ = std::thread([this] { work(); });
}

Recorder::~Recorder() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    if (!failed_) writeHeader();
    closeChildFd();
    ::close(fd_);
}

void Recorder::add(flic::Frame frame) {
    ++queued_;
    push(Job{std::move(frame), 1});
}

std::vector<std::uint8_t> Recorder::spareBuffer() {
    std::lock_guard lock(spareMutex_);
    if (spare_.empty()) return {};
    std::vector<std::uint8_t> pixels = std::move(spare_.back());
    spare_.pop_back();
    return pixels;
}

void Recorder::keepSpare(std::vector<std::uint8_t> pixels) {
    std::lock_guard lock(spareMutex_);
    if (spare_.size() < sparesAtMost) spare_.push_back(std::move(pixels));
}

void Recorder::repeat(std::uint64_t count) {
    if (count == 0) return;
    queued_ += count;
    push(Job{std::nullopt, count});
}

void Recorder::push(Job job) {
    if (!thread_.joinable()) {
        write(job);
        return;
    }
    std::unique_lock lock(mutex_);
    // Repeats join the job before them: a still screen costs nothing in the queue.
    if (!job.frame && !jobs_.empty() && !jobs_.back().frame) {
        jobs_.back().count += job.count;
        return;
    }
    changed_.wait(lock, [this] { return jobs_.size() < jobsAtMost; });
    jobs_.push_back(std::move(job));
    changed_.notify_all();
}

void Recorder::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, with nothing left
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        changed_.notify_all();
        lock.unlock();
        write(job);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void Recorder::drain() {
    if (!thread_.joinable()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

// Frames go into the file in order; the header follows once a second of frames has been
// written, so it never counts a frame that is not whole in the file.
void Recorder::write(Job& job) {
    if (failed_) return;
    for (std::uint64_t i = 0; i < job.count; ++i) {
        std::vector<std::uint8_t> record;
        if (job.frame) {
            if (target_) keepSpare(std::move(target_->pixels));
            target_ = std::move(job.frame);
            job.frame.reset();
            behind_ = true;
        }
        if (!target_) continue;  // nothing shown yet to repeat
        if (behind_) {
            auto part = flic::encodeRecordBounded(shown_, *target_, format_, recordSize,
                                                  flic::frameBufferSize);
            record = std::move(part.bytes);
            behind_ = !part.complete;
        } else {
            record = emptyRecord();
        }
        if (written_.fileBytes + record.size() > 0xFFFFFFFF) {
            fail("the file is full (4 GiB)");
            return;
        }
        if (!pwriteAll(record.data(), record.size(), written_.fileBytes)) {
            fail(std::string("cannot write: ") + std::strerror(errno));
            return;
        }
        if (written_.frames == 1)
            written_.secondFrame = static_cast<std::uint32_t>(written_.fileBytes);
        written_.fileBytes += record.size();
        ++written_.frames;
        if (written_.frames - headerAtFrames_ >= recordFramesPerSecond) writeHeader();
    }
}

// The file ends at the last whole frame, and the header says so: it is brought up to date in
// place, which needs no room the disk does not have.
void Recorder::fail(const std::string& why) {
    failed_ = true;
    noteOutputFailed();
    if (created_ && written_.frames == 0) {
        // Not a frame in it: no file, rather than one that holds nothing.
        warn("recording " + path_ + " stops: " + why + "; nothing was recorded");
        ::unlink(path_.c_str());
        return;
    }
    warn("recording " + path_ + " stops: " + why);
    if (::ftruncate(fd_, static_cast<off_t>(written_.fileBytes)) != 0) return;
    const std::vector<std::uint8_t> header = headerOf(written_);
    pwriteAll(header.data(), header.size(), 0);
    headerAtFrames_ = written_.frames;
}

// The frame count is 16 bits wide: a recording longer than 65535 frames (15 minutes 36
// seconds) says 65535, and players that read to the end of the file (ffmpeg) show it all.
void Recorder::writeHeader() {
    headerAtFrames_ = written_.frames;
    const std::vector<std::uint8_t> header = headerOf(written_);
    if (!pwriteAll(header.data(), header.size(), 0) && !failed_)
        fail(std::string("cannot write: ") + std::strerror(errno));
}

bool Recorder::pwriteAll(const std::uint8_t* data, std::size_t size, std::uint64_t at) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

RecordingState Recorder::handOver() {
    drain();
    if (!failed_) writeHeader();
    RecordingState state = written_;
    state.failed = failed_;
    if (!shown_.pixels.empty()) {
        state.pixels = shown_.pixels;
        state.palette = shown_.palette;
    }
    // The child goes on from what the file shows; a change it had not caught up with yet is
    // the child's first frame again.
    if (childFd_ < 0) childFd_ = ::fcntl(fd_, F_DUPFD, 3);
    state.fd = childFd_;
    return state;
}

void Recorder::closeChildFd() {
    if (childFd_ >= 0) ::close(childFd_);
    childFd_ = -1;
}

void Recorder::takeBack(const RecordingState& state) {
    drain();
    closeChildFd();
    written_.frames = state.frames;
    written_.fileBytes = state.fileBytes;
    written_.secondFrame = state.secondFrame;
    headerAtFrames_ = state.frames;
    queued_ = state.frames;
    if (state.failed) failed_ = true;
    if (state.pixels.size() == recordSize.pixels()) {
        shown_ = flic::Frame{state.pixels, state.palette, false};
        target_ = shown_;
    }
    behind_ = false;
}

void Recorder::takeBackNothing() {
    drain();
    closeChildFd();
    if (failed_) return;
    if (::ftruncate(fd_, static_cast<off_t>(written_.fileBytes)) != 0)
        fail(std::string("cannot write: ") + std::strerror(errno));
    else
        writeHeader();
}

}  // namespace platform
