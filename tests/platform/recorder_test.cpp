// The recorder on its own: the file's format from its name, records a player's frame buffer
// holds, a write that fails (a file size limit, as a full disk) leaving the file true to its
// last whole frame, and a hand-over that only ever goes on in the file the parent has open.
#include "platform/pc/recorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "../support/test_pc.h"
#include "flic/flic.h"

using namespace platform;
using testing_pc::ScratchFolder;

namespace {

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture no record of 64 KB holds: noise in 200 colours.
flic::Frame noise(unsigned seed) {
    std::mt19937 random(seed);
    flic::Frame frame;
    frame.pixels.resize(recordSize.pixels());
    for (auto& p : frame.pixels) p = static_cast<std::uint8_t>(random() % 200);
    for (std::size_t i = 0; i < frame.palette.size(); ++i)
        frame.palette[i] = static_cast<std::uint8_t>((i * 7 + seed) % 64);
    return frame;
}

// What a player makes of a recording: the header, how its pass ends, the frames and the
// largest record it read, and the picture after the last frame.
struct Played {
    flic::FileHeader header{};
    flic::PassEnd end = flic::PassEnd::NoFrame;
    int frames = 0;
    std::uint32_t largestRecord = 0;
    std::vector<std::uint8_t> picture;
};

Played play(const std::vector<std::uint8_t>& file) {
    Played played;
    flic::MemorySource source(file);
    const auto header = flic::readHeader(source);
    if (!header) return played;
    played.header = *header;
    std::vector<std::uint8_t> buffer(flic::frameBufferSize + 1);
    played.picture.assign(recordSize.pixels(), 0);
    played.end = flic::walkPass(source, *header, buffer, played.picture, recordSize, nullptr,
                                [&](const flic::PassFrame& frame) {
                                    if (frame.ring) return;
                                    ++played.frames;
                                    played.largestRecord =
                                        std::max(played.largestRecord, frame.record->size);
                                });
    return played;
}

// Runs `body` in a child process whose files may not grow past `limitBytes` (a full disk);
// a write past it fails with EFBIG rather than ending the process. The child's exit status.
template <typename Body>
int withFileSizeLimit(rlim_t limitBytes, Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

struct NameCase {
    std::string name;
    flic::Format format;
};

class RecordingName : public testing::TestWithParam<NameCase> {};

TEST_P(RecordingName, SaysTheFormatInAnyCase) {
    ScratchFolder scratch;
    const std::string path = scratch.file(GetParam().name);
    Recorder::create(path, 0, false)->add(noise(1));
    const Played played = play(readAll(path));
    EXPECT_EQ(played.header.isFlc(), GetParam().format == flic::Format::Flc);
    EXPECT_EQ(played.frames, 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Recorder, RecordingName, testing::Values(
    NameCase{"run.flc", flic::Format::Flc},
    NameCase{"RUN.FLC", flic::Format::Flc},
    NameCase{"Run.Flc", flic::Format::Flc},
    NameCase{"run.fli", flic::Format::Fli},
    NameCase{"RUN.FLI", flic::Format::Fli},
    NameCase{"run.video", flic::Format::Fli}),
    [](const auto& info) { return case_name::fromText(info.param.name); });
// clang-format on

// A scene change of noise is larger than any record the player reads: it is spread over the
// following refreshes, and the picture is exact again after them.
TEST(Recorder, EveryRecordFitsThePlayersFrameBuffer) {
    ScratchFolder scratch;
    const std::string path = scratch.file("run.flc");
    const flic::Frame last = noise(3);
    {
        auto recorder = Recorder::create(path, 0, true);
        recorder->add(noise(2));
        recorder->repeat(20);
        recorder->add(last);
        recorder->repeat(20);
    }
    const Played played = play(readAll(path));
    EXPECT_EQ(played.end, flic::PassEnd::NoRingFrame);
    EXPECT_EQ(played.frames, 42);
    EXPECT_LE(played.largestRecord, flic::frameBufferSize);
    EXPECT_EQ(played.picture, last.pixels);
}

// A write that fails stops the recording: the file ends at its last whole frame, and its header
// counts exactly those and says where the file ends.
TEST(Recorder, AFullDiskLeavesTheFileTrueToItsLastWholeFrame) {
    ScratchFolder scratch;
    const std::string path = scratch.file("run.fli");
    const int status = withFileSizeLimit(200'000, [&] {
        auto recorder = Recorder::create(path, 0, false);
        for (unsigned i = 0; i < 20; ++i) recorder->add(noise(i));
        return recorder->failed() ? 0 : 1;
    });
    ASSERT_EQ(status, 0) << "the writes did not fail";
    const std::vector<std::uint8_t> file = readAll(path);
    const Played played = play(file);
    EXPECT_EQ(played.header.size, file.size());
    EXPECT_EQ(played.end, flic::PassEnd::NoRingFrame);
    EXPECT_EQ(played.frames, played.header.frames);
    EXPECT_GE(played.frames, 2);
    EXPECT_LT(played.frames, 20);
}

// F11 onto a full disk: no file at all, rather than an empty recording under the next number.
TEST(Recorder, AFullDiskLeavesNoFileWhenNoFrameFits) {
    for (const rlim_t limit : {rlim_t{64}, rlim_t{4096}}) {
        SCOPED_TRACE(limit);
        ScratchFolder scratch;
        const std::string path = scratch.file("run.fli");
        withFileSizeLimit(limit, [&] {
            auto recorder = Recorder::create(path, 0, false);
            if (recorder) recorder->add(noise(1));
            return 0;
        });
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// A record given by hand names a recording: nothing but the parent's open file of the sizes it
// gives is written to, and nothing that could block (a FIFO) is opened.
TEST(Recorder, ARecordGoesOnOnlyInTheFileItsParentHasOpen) {
    ScratchFolder scratch;
    const std::string text = scratch.file("notes.txt");
    scratch.write("notes.txt", "thirty-six bytes of someone's notes\n");
    const std::string fifo = scratch.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int textFd = ::open(text.c_str(), O_RDWR | O_CLOEXEC);
    const int fifoFd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    struct Case {
        const char* what;
        std::string path;
        int fd;
        std::uint64_t fileBytes;
    };
    for (const Case& c : {Case{"a path alone", text, -1, 36}, Case{"a text file", text, textFd, 36},
                          Case{"a size it does not have", text, textFd, std::uint64_t{1} << 31},
                          Case{"a FIFO", fifo, fifoFd, 128}}) {
        SCOPED_TRACE(c.what);
        RecordingState state;
        state.path = c.path;
        state.fd = c.fd;
        state.frames = 3;
        state.fileBytes = c.fileBytes;
        EXPECT_EQ(Recorder::resume(state, false), nullptr);
    }
    EXPECT_EQ(scratch.read("notes.txt"), "thirty-six bytes of someone's notes\n");
    ::close(textFd);
    ::close(fifoFd);
}

// A child killed while it recorded hands nothing back: what it added is cut off, so the file
// ends where the parent's header says, and the parent goes on from there.
TEST(Recorder, AKilledChildsFramesAreCutOff) {
    ScratchFolder scratch;
    const std::string path = scratch.file("run.flc");
    auto parent = Recorder::create(path, 0, false);
    parent->add(noise(1));
    const RecordingState handed = parent->handOver();
    {
        auto child = Recorder::resume(handed, false);
        ASSERT_NE(child, nullptr);
        child->add(noise(2));
        child->repeat(100);
    }
    EXPECT_GT(std::filesystem::file_size(path), handed.fileBytes);
    parent->takeBackNothing();
    EXPECT_EQ(std::filesystem::file_size(path), handed.fileBytes);
    const flic::Frame last = noise(3);
    parent->add(last);
    parent->repeat(5);
    parent.reset();
    const std::vector<std::uint8_t> file = readAll(path);
    const Played played = play(file);
    EXPECT_EQ(played.header.size, file.size());
    EXPECT_EQ(played.frames, played.header.frames);
    EXPECT_EQ(played.picture, last.pixels);
}
