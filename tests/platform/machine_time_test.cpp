// Machine time handed to a child program through the command interpreter and taken back from
// it, with the virtual clock; the child here is a shell script in the programs' folder speaking
// the same protocol.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/test_pc.h"

using namespace platform;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;

namespace {

// Seven seconds, so that a clock left at zero cannot pass for one handed over; it lies below the
// times the children report as their end.
constexpr std::int64_t start = 7'000'000'000;

struct Parent {
    // The folder has to be declared before the PC: the PC's options are built from it, and members
    // are made in this order and destroyed in reverse.
    ScratchFolder root;
    Pc pc;
    explicit Parent(ClockKind clock = ClockKind::Virtual)
        : pc([this, clock] {
              PcOptions options = headlessOptions();
              options.clock = clock;
              options.programFolder = root.file("programs");
              return options;
          }()) {
        // The scripts write to relative names such as start.txt, which land in the scratch folder
        // only because the PC works there.
        pc.dos().chdir(root.str());
        if (clock == ClockKind::Virtual) pc.clock().waitUntil(start);
    }
    // Runs a program of ours whose body is the shell `command`.
    void run(const std::string& command) {
        // Each run replaces the script of the one before. It needs its execute permission, set
        // next, before the shell can start it.
        root.write("programs/child", "#!/bin/sh\n" + command + "\n");
        std::filesystem::permissions(root.file("programs/child"),
                                     std::filesystem::perms::owner_all);
        pc.dos().shell("child");
    }
    // The machine time after running `command`.
    std::int64_t after(const std::string& command) {
        run(command);
        return pc.clock().nowNs();
    }
};

}  // namespace

TEST(MachineTime, TheChildStartsAtTheParentsTimeAndTheParentGoesOnFromItsEnd) {
    Parent parent;
    EXPECT_EQ(
        parent.after(
            "echo \"$TAVRO_MACHINE_NS\" > start.txt; echo 19000000000 >&\"$TAVRO_MACHINE_FD\""),
        19'000'000'000);
    // The child saw the parent's 7000000000 at its start, while the parent's clock above went on
    // from the 19000000000 reported.
    EXPECT_EQ(parent.root.read("start.txt"), std::to_string(start) + "\n");
}

TEST(MachineTime, AChildThatReportsNothingSoundLeavesTheClock) {
    const struct {
        const char* what;
        const char* command;
    } cases[] = {
        {"not one of ours", "true"},
        {"killed before it reported", "kill -9 $$"},
        {"not a number", "echo soon >&\"$TAVRO_MACHINE_FD\""},
        {"a number with more after it", "echo 19000000000x >&\"$TAVRO_MACHINE_FD\""},
        {"a time before the start", "echo 5 >&\"$TAVRO_MACHINE_FD\""},
        {"a time beyond any clock", "echo 99999999999999999999999 >&\"$TAVRO_MACHINE_FD\""},
        {"a failing command", "exit 3"},
    };
    for (const auto& c : cases) {
        // A new parent for each case starts again at the same time, so one bad report cannot hide
        // behind another. A report of 5 would turn the clock back, and the 23-digit one does not
        // fit 64 bits.
        Parent parent;
        EXPECT_EQ(parent.after(c.command), start) << c.what;
    }
}

TEST(MachineTime, OnlyTheLastReportCountsAndTheChannelIsTheChildsAlone) {
    Parent parent;
    // The variables are set for the child alone; the parent's own environment shows none.
    EXPECT_EQ(
        parent.after(
            "echo 8000000000 >&\"$TAVRO_MACHINE_FD\"; echo 9000000000 >&\"$TAVRO_MACHINE_FD\""),
        9'000'000'000);
    EXPECT_EQ(parent.pc.dos().environ("TAVRO_MACHINE_FD"), "");
    EXPECT_EQ(parent.pc.dos().environ("TAVRO_MACHINE_NS"), "");
}

TEST(MachineTime, TheRealClockHandsNothingOver) {
    Parent parent(ClockKind::Real);
    // The form ${NAME-unset} gives "unset" only for a missing variable; one that was set but empty
    // would show as a blank.
    parent.run("echo \"${TAVRO_MACHINE_NS-unset} ${TAVRO_MACHINE_FD-unset}\" > handed.txt");
    EXPECT_EQ(parent.root.read("handed.txt"), "unset unset\n");
}

TEST(MachineTime, AChildPcStartsAtTheHandedTimeAndReportsItsEnd) {
    // The pipe stands in for the parent, with the test reading the end that a parent would read.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::setenv("TAVRO_MACHINE_NS", "4000000000", 1);
    ::setenv("TAVRO_MACHINE_FD", std::to_string(fds[1]).c_str(), 1);
    PcOptions options = optionsFromEnvironment("play", VideoKind::Headless);
    ::unsetenv("TAVRO_MACHINE_NS");
    ::unsetenv("TAVRO_MACHINE_FD");
    options.clock = ClockKind::Virtual;
    options.audio.kind = AudioKind::None;
    {
        // The inner scope ends the child before the pipe is read, since its report has to be there
        // by then.
        Pc child(options);
        EXPECT_EQ(child.clock().nowNs(), 4'000'000'000);
        EXPECT_EQ(child.dos().environ("TAVRO_MACHINE_NS"), "");  // it belongs to this program
        child.clock().wait(250'000'000);
    }
    char buffer[64] = {};
    // The child started at 4000000000 and waited 250000000, hence 4250000000. A failed read is
    // turned into an empty string, not a huge length.
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "4250000000\n");
}
