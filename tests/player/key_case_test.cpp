// Key values are compared in upper case: a to z become A to Z, the characters either side of
// them stay, and so do extended keys' scan codes outside that range.
#include <gtest/gtest.h>

#include <string>

#include "player/keys.h"
#include "player_support.h"

using namespace player_test;

namespace {

struct CaseKey {
    platform::BiosKey key;
    std::vector<int> read;  // the values the player reads for it
};

class KeyCase : public testing::TestWithParam<CaseKey> {};

TEST_P(KeyCase, LettersComeUpperCase) {
    platform::Pc pc(playerOptions());
    player::KeyReader keys(pc);
    pc.keyboard().push(GetParam().key);
    std::vector<int> read;
    while (keys.waiting()) read.push_back(keys.read());
    EXPECT_EQ(read, GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Values, KeyCase,
                         testing::Values(CaseKey{{'a', 0x1E}, {'A'}}, CaseKey{{'z', 0x2C}, {'Z'}},
                                         CaseKey{{'`', 0x29}, {'`'}}, CaseKey{{'{', 0x1A}, {'{'}},
                                         CaseKey{{'A', 0x1E}, {'A'}}, CaseKey{{'Z', 0x2C}, {'Z'}},
                                         CaseKey{{0, 0x4D}, {0, 0x4D}},
                                         CaseKey{{0, 0x61}, {0, 'A'}},
                                         CaseKey{{0, 0x7B}, {0, 0x7B}}),
                         [](const auto& info) {
                             return (info.param.key.ascii
                                         ? "ascii_" + std::to_string(info.param.key.ascii)
                                         : "scan_" + std::to_string(info.param.key.scan));
                         });

}  // namespace
