#include "platform/pc/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/host/host.h"

namespace platform {

namespace {

// A queue this long means the encoder is behind; the program then waits for it rather than
// holding ever more pictures (each is a quarter of a megabyte).
constexpr std::size_t jobsAtMost = 256;

bool endsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(a) == b; });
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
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
    std::unique_ptr<Recorder> recorder(new Recorder(fd, std::move(state), threaded));
    recorder->writeHeader();
    return recorder;
}

std::unique_ptr<Recorder> Recorder::resume(const RecordingState& state, bool threaded) {
    const int fd = ::open(state.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        warn("cannot go on recording into " + state.path + ": " + std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<Recorder>(new Recorder(fd, state, threaded));
}

Recorder::Recorder(int fd, RecordingState state, bool threaded)
    : fd_(fd),
      path_(state.path),
      format_(state.flc ? flic::Format::Flc : flic::Format::Fli),
      startNs_(state.startNs),
      queued_(state.frames),
      written_(std::move(state)),
      headerAtFrames_(written_.frames) {
    if (written_.pixels.size() == recordSize.pixels())
        last_ = flic::Frame{written_.pixels, written_.palette, false};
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
    writeHeader();
    ::close(fd_);
}

void Recorder::add(flic::Frame frame) {
    ++queued_;
    push(Job{std::move(frame), 1});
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
            record = flic::encodeRecord(last_ ? &*last_ : nullptr, *job.frame, format_, recordSize);
            last_ = std::move(job.frame);
            job.frame.reset();
        } else if (last_) {
            // A refresh that changed nothing: a frame record of no chunks.
            record.assign(flic::recordHeaderSize, 0);
            record[0] = static_cast<std::uint8_t>(flic::recordHeaderSize);
            record[4] = flic::frameType & 0xFF;
            record[5] = flic::frameType >> 8;
        } else {
            continue;  // nothing shown yet to repeat
        }
        if (written_.fileBytes + record.size() > 0xFFFFFFFF) {
            warn("recording " + path_ + " stops: the file is full (4 GiB)");
            failed_ = true;
            return;
        }
        if (!pwriteAll(record.data(), record.size(), written_.fileBytes)) {
            warn("recording " + path_ + " stops: cannot write: " + std::strerror(errno));
            failed_ = true;
            return;
        }
        if (written_.frames == 1)
            written_.secondFrame = static_cast<std::uint32_t>(written_.fileBytes);
        written_.fileBytes += record.size();
        ++written_.frames;
        if (written_.frames - headerAtFrames_ >= recordFramesPerSecond) writeHeader();
    }
}

// The frame count is 16 bits wide: a recording longer than 65535 frames (15 minutes 36
// seconds) says 65535, and players that read to the end of the file (ffmpeg) show it all.
void Recorder::writeHeader() {
    headerAtFrames_ = written_.frames;
    const auto frames =
        static_cast<std::uint16_t>(std::min<std::uint64_t>(written_.frames, 0xFFFF));
    const auto header = flic::encodeHeader(
        format_, format_ == flic::Format::Fli ? recordFliSpeed : recordFlcSpeed, recordSize, frames,
        static_cast<std::uint32_t>(written_.fileBytes), written_.secondFrame);
    if (!pwriteAll(header.data(), header.size(), 0) && !failed_) {
        warn("recording " + path_ + " stops: cannot write: " + std::strerror(errno));
        failed_ = true;
    }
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
    writeHeader();
    RecordingState state = written_;
    state.frames = written_.frames;
    if (last_) {
        state.pixels = last_->pixels;
        state.palette = last_->palette;
    }
    return state;
}

void Recorder::takeBack(const RecordingState& state) {
    drain();
    written_.frames = state.frames;
    written_.fileBytes = state.fileBytes;
    written_.secondFrame = state.secondFrame;
    headerAtFrames_ = state.frames;
    queued_ = state.frames;
    if (state.pixels.size() == recordSize.pixels())
        last_ = flic::Frame{state.pixels, state.palette, false};
}

}  // namespace platform
