// Keys typed together: while a frame waits, and while paused, the player reads every key that
// is waiting and acts on the last one only.
#include <gtest/gtest.h>

#include <string>

#include "player_support.h"
#include "tests/support/case_name.h"

using namespace player_test;

namespace {

struct Burst {
    const char* name;
    std::vector<std::string> arguments;
    std::string keys;  // the keys of one script line
    int at;            // when they come, in ms
    int frameAt650;    // the frame on the screen at 650 ms
};

class KeyBurst : public testing::TestWithParam<Burst> {};

// Four frames of 100 ticks, each up for about 98 ms of machine time from 9 ms on: playing on,
// frame 4 is up at 650 ms; a pause asked for at 50 ms holds frame 3. With -p each frame waits
// for a key after its delay, so frame 2 is up until the keys at 400 ms.
TEST_P(KeyBurst, OnlyTheLastKeyCounts) {
    const Burst& b = GetParam();
    ScratchFolder scratch;
    scratch.write("anim.fli", makeAnimation(4, flic::Format::Fli, 7));
    const std::string script =
        std::to_string(b.at) + " key " + b.keys + "\n650 shot s650\n700 key Esc\n800 key Esc\n";
    const PlayResult run = runPlayer(scratch, b.arguments, scripted(script));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(frameShown(shot(scratch, "s650")), b.frameAt650);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyBurst,
    testing::Values(
        // Paused on frame 2: space and space again would show two frames; the + after them
        // only raises the delay, and the pause goes on.
        Burst{"paused space space plus", {"anim", "-p", "-t100"}, "Space Space +", 400, 2},
        Burst{"paused plus space", {"anim", "-p", "-t100"}, "+ Space", 400, 3},
        // Playing: P then + is a +, so no pause comes; + then P pauses after the next frame.
        Burst{"playing p plus", {"anim", "-t100"}, "p +", 50, 4},
        Burst{"playing plus p", {"anim", "-t100"}, "+ p", 50, 3}),
    [](const auto& info) { return case_name::fromText(info.param.name); });

}  // namespace
