// The size check: 320 x 200 pixels of 8 bits, exactly; one more or one less of any of them is
// refused with its message (and -s plays it all the same).
#include <gtest/gtest.h>

#include <string>

#include "player/messages.h"
#include "player_support.h"
#include "tests/support/case_name.h"

using namespace player_test;

namespace {

// The values written into the file header, and whether the player must refuse them.
struct SizeCase {
    int width, height, depth;
    bool refused;
};

class SizeCheck : public testing::TestWithParam<SizeCase> {};

// Each case plays the same file twice, first with the check and then with -s. Only the header
// changes; the frame data stays that of a 320x200 animation.
TEST_P(SizeCheck, TakesOnly320By200By8) {
    const SizeCase& c = GetParam();
    ScratchFolder scratch;
    auto anim = makeAnimation(2, flic::Format::Fli, 5);
    // Width, height and depth are 16-bit header fields at offsets 8, 10 and 12.
    put16(anim, 8, static_cast<std::uint16_t>(c.width));
    put16(anim, 10, static_cast<std::uint16_t>(c.height));
    put16(anim, 12, static_cast<std::uint16_t>(c.depth));
    scratch.write("anim.fli", anim);
    const std::string refusal = std::string("ERROR!  ") + player::message::wrongSize;
    const PlayResult checked = runPlayer(scratch, {"anim", "-m1"});
    // Compares two truths, so the case that fits also proves that the message stays away.
    EXPECT_EQ(checked.out.find(refusal) != std::string::npos, c.refused) << checked.out;
    EXPECT_EQ(checked.status, c.refused ? 1 : 0);
    const PlayResult unchecked = runPlayer(scratch, {"anim", "-m1", "-s"});
    // With -s only the absence of an error message is checked, not the exit status.
    EXPECT_EQ(unchecked.out.find("ERROR!"), std::string::npos) << unchecked.out;
}

// After the case that fits, each row moves a single field by one, so a check that skips a field or
// tests only one side fails.
INSTANTIATE_TEST_SUITE_P(Header, SizeCheck,
                         testing::Values(SizeCase{320, 200, 8, false}, SizeCase{321, 200, 8, true},
                                         SizeCase{319, 200, 8, true}, SizeCase{320, 201, 8, true},
                                         SizeCase{320, 199, 8, true}, SizeCase{320, 200, 9, true},
                                         SizeCase{320, 200, 7, true}),
                         [](const auto& info) {
                             // Gives names such as 321x200x8; the x joins the numbers because test
                             // names take no punctuation.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "x" +
                                    std::to_string(info.param.depth);
                         });

}  // namespace
