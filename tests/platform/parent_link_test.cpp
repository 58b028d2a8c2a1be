// A child's side of the hand-over takes only the descriptors a parent of ours makes: the record
// an anonymous file, the link a local message socket, the end time's the write end of a pipe.
// Any other number (a terminal, a file the shell opened there) is left alone, its flags as they
// were; the link the parent made keeps its flags too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "../support/test_pc.h"
#include "platform/machine/keyboard.h"
#include "platform/pc/handover.h"
#include "platform/pc/parent_link.h"

using namespace platform;

namespace {

std::string parentsRecord() {
    PcHandOver state;
    state.head = state.tail = Keyboard::bufferStart;
    return encodeHandOver(state, HandOverWay::ToChild);
}

bool nonBlocking(int fd) {
    return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
}

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) read = fds[0], write = fds[1];
    }
    ~Pipe() {
        ::close(read);
        ::close(write);
    }
};

}  // namespace

TEST(ParentLink, TakesTheParentsRecordAndLeavesTheLinksFlagsAsFound) {
    const int record = createHandOverFile();
    ASSERT_TRUE(writeHandOverFile(record, parentsRecord()));
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    ParentLink link(record, pair[1], -1);
    EXPECT_TRUE(link.takeOver());
    EXPECT_FALSE(nonBlocking(pair[1]));
    // Keys still come without waiting for them.
    const std::uint8_t key[2] = {'a', 0x1E};
    ASSERT_EQ(::send(pair[0], key, 2, 0), 2);
    struct Keys : EventSink {
        int count = 0;
        void keyPressed(BiosKey) override { ++count; }
        void closeRequested() override {}
        void screenshotRequested() override {}
    } sink;
    link.readKeys(sink);
    link.readKeys(sink);
    EXPECT_EQ(sink.count, 1);
    for (int fd : {record, pair[0], pair[1]}) ::close(fd);
}

// A pipe stands in for a terminal: neither may become non-blocking for its other users.
TEST(ParentLink, ALinkThatIsNoSocketIsLeftAlone) {
    const int record = createHandOverFile();
    ASSERT_TRUE(writeHandOverFile(record, parentsRecord()));
    Pipe terminal;
    ParentLink link(record, terminal.read, -1);
    EXPECT_TRUE(link.takeOver());
    EXPECT_FALSE(nonBlocking(terminal.read));
    EXPECT_EQ(::fcntl(terminal.read, F_GETFD) & FD_CLOEXEC, 0);
    ::close(record);
}

// A file with a name, even one holding a whole record, is the user's: it is neither taken over
// nor written at the end.
TEST(ParentLink, ARecordInAFileWithANameIsNotTheParents) {
    testing_pc::ScratchFolder folder;
    const std::string record = parentsRecord();
    folder.write("record", record);
    const int fd = ::open(folder.file("record").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ParentLink link(fd, -1, -1);
    EXPECT_FALSE(link.takeOver());
    link.handBack(PcHandOver{}, nullptr);
    ::close(fd);
    EXPECT_EQ(folder.read("record"), record);
}

// The end time goes only into the write end of a pipe.
TEST(ParentLink, TheEndTimeGoesOnlyIntoAPipesWriteEnd) {
    Clock clock(ClockKind::Virtual, nullptr);
    clock.waitUntil(5'000'000'000);
    Pipe wrong, right;
    ::fcntl(wrong.read, F_SETFL, O_NONBLOCK);
    ParentLink(-1, -1, wrong.read).reportEndTime(clock);
    ParentLink(-1, -1, right.write).reportEndTime(clock);
    right.write = -1;  // closed by the report
    char buffer[32] = {};
    EXPECT_EQ(::read(right.read, buffer, sizeof buffer - 1), 11);
    EXPECT_STREQ(buffer, "5000000000\n");
    EXPECT_NE(::fcntl(wrong.read, F_GETFD), -1) << "still open";
}
