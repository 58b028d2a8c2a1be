// The delay question's accepted range, end by end: 1 and 9 and the fractions between are
// taken as typed; the first values past either end are wiped and asked again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/test_pc.h"
#include "setup/dialogue.h"
#include "tests/support/case_name.h"

namespace {

using testing_pc::ScratchFolder;

struct DelayReply {
    const char* name;
    const char* typed;    // the reply to the first delay question
    const char* written;  // the delay in tavro.cfg: the reply, or the 5 typed when asked again
};

class DelayRange : public testing::TestWithParam<DelayReply> {};

TEST_P(DelayRange, TakesOneToNineAndAsksAgainPastEitherEnd) {
    ScratchFolder folder;
    folder.write("game/.keep", "");
    const std::string reply = GetParam().typed;
    const std::string script = "0 key n\n+10 type " + folder.str() + "/game/\n+10 key Enter\n" +
                               (reply.empty() ? "" : "+10 type " + reply + "\n") +
                               "+10 key Enter\n+10 key 5 Enter\n";
    platform::Pc pc(testing_pc::scriptedOptions(folder, script));
    try {
        setup::runDialogue(pc, "");
    } catch (const platform::ProgramExit&) {
        ADD_FAILURE() << "the dialogue waited for more keys than the script has";
    }
    EXPECT_EQ(folder.read("game/tavro.cfg"), "\"Zorvan\"\r\n\"n\"\r\n\"" + folder.str() +
                                                 "/game/\"\r\n" + GetParam().written + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Replies, DelayRange,
                         testing::Values(DelayReply{"one", "1", "1"}, DelayReply{"nine", "9", "9"},
                                         DelayReply{"a fraction", "8.75", "8.75"},
                                         DelayReply{"nine written 9.0", "9.0", "9"},
                                         DelayReply{"just below one", "0.999", "5"},
                                         DelayReply{"just above nine", "9.001", "5"},
                                         DelayReply{"zero", "0", "5"}, DelayReply{"ten", "10", "5"},
                                         DelayReply{"minus one", "-1", "5"},
                                         DelayReply{"empty", "", "5"}),
                         [](const auto& info) { return case_name::fromText(info.param.name); });

}  // namespace

namespace {

// A refused reply is wiped by 25 blanks from row 4, column 19: "? " and 23 characters.
TEST(DelayRange, TheWipeCoversTheLongestReplyItIsMeantFor) {
    ScratchFolder folder;
    folder.write("game/.keep", "");
    const std::string reply(23, '9');
    const std::string script = "0 key n\n+10 type " + folder.str() + "/game/\n+10 key Enter\n" +
                               "+10 type " + reply + "\n+10 key Enter\n+10 key 5 Enter\n";
    platform::Pc pc(testing_pc::scriptedOptions(folder, script));
    setup::runDialogue(pc, "");
    EXPECT_EQ(testing_pc::textRow(pc, 4), "Enter delay factor? 5");
}

}  // namespace
