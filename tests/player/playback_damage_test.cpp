// Damaged and unusual files during playback: a message or a picture, and never a crash, a hang
// or mode 13h left on.
#include <gtest/gtest.h>

#include <algorithm>

#include "playback_support.h"
#include "player/messages.h"

using namespace playback_test;

namespace {

struct DamageCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything; each works out
    // its offsets from the file it is given and changes that file in place.
    void (*damage)(std::vector<std::uint8_t>& file);
    const char* error;  // nullptr: plays
};

class OddFiles : public testing::TestWithParam<DamageCase> {};

TEST_P(OddFiles, EndWithAMessageOrPlay) {
    const DamageCase& c = GetParam();
    auto file = fourFrames();
    // The damage is done once, before the loop, so both sources play the same bytes.
    c.damage(file);
    ScratchFolder scratch;
    scratch.write("anim.fli", file);
    for (const char* xms : {"-c", "-d"}) {
        const PlayResult result =
            runPlayer(scratch, {"anim", "-m2", "-t10", xms}, scripted("5000 key Esc\n"));
        // Only what follows the last blank line of the output counts: the error line when the file
        // is refused, nothing when it plays.
        const std::string tail = result.out.substr(result.out.rfind("\n\n") + 2);
        EXPECT_EQ(result.status, c.error ? 1 : 0) << xms;
        EXPECT_EQ(tail, c.error ? std::string("ERROR!  ") + c.error + "\n" : "") << xms;
        // Checked for both outcomes, since a refused file must leave text mode behind just as a
        // played one does.
        EXPECT_EQ(result.modeAfter, 0x03);
    }
}

// Record sizes include the 16-byte record header. The first case therefore claims 65551 - 16 =
// 65535 bytes of data, one more than 65534. A chunk's type comes four bytes into the chunk, hence
// the 16 + 4 for the unknown one.
INSTANTIATE_TEST_SUITE_P(
    Table, OddFiles,
    testing::Values(DamageCase{"RecordLargerThanTheFrameBuffer",
                               [](auto& f) { put32(f, recordOffsets(f)[1], 65534 + 17); },
                               player::message::damaged},
                    DamageCase{"NoFrameAtAll",
                               [](auto& f) {
                                   // Ten bytes are too few for even a record header, and the size
                                   // field is set to the new length of 138, so the missing frame
                                   // is the only thing wrong.
                                   f.resize(flic::headerSize + 10);
                                   put32(f, 0, 138);
                               },
                               player::message::damaged},
                    DamageCase{"UnknownChunk",
                               [](auto& f) { put16(f, recordOffsets(f)[2] + 16 + 4, 25); },
                               player::message::unknownChunk},
                    DamageCase{"PrefixRecordBeforeFrameOne",
                               [](auto& f) {
                                   std::vector<std::uint8_t> prefix(40, 0);
                                   put32(prefix, 0, 40);
                                   put16(prefix, 4, flic::prefixType);
                                   // The new record goes between the file header and frame one and
                                   // moves every frame 40 bytes on, so the player has to step over
                                   // it by its size.
                                   f.insert(f.begin() + flic::headerSize, prefix.begin(),
                                            prefix.end());
                                   put32(f, 0, static_cast<std::uint32_t>(f.size()));
                               },
                               nullptr},
                    DamageCase{"EndsInsideTheRingFrame", [](auto& f) { f.pop_back(); }, nullptr},
                    DamageCase{"FewerFramesThanTheHeaderSays",
                               [](auto& f) { f.resize(recordOffsets(f)[2]); }, nullptr},
                    DamageCase{"EmptyFrameRecord",
                               [](auto& f) {
                                   // Both offsets are taken before the erase, which moves
                                   // everything after this record. Only the 16-byte header stays,
                                   // and its size field must then say 16 for the next record to be
                                   // found.
                                   const std::size_t at = recordOffsets(f)[1],
                                                     end = recordOffsets(f)[2];
                                   f.erase(f.begin() + static_cast<std::ptrdiff_t>(at + 16),
                                           f.begin() + static_cast<std::ptrdiff_t>(end));
                                   put32(f, at, 16);
                                   put32(f, 0, static_cast<std::uint32_t>(f.size()));
                               },
                               nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A record too large for the frame buffer is damaged on the screen; standard error tells it apart
// from a broken file by naming the frame and the bytes it needs.
TEST(RecordTooLarge, StandardErrorNamesTheFrameAndItsSize) {
    struct Case {
        std::size_t record;  // index among the records; 0 is frame 1
        const char* says;
    };
    for (const Case c :
         {Case{0, "frame 1 needs 65535 bytes"}, Case{2, "frame 3 needs 65535 bytes"}}) {
        auto file = fourFrames();
        put32(file, recordOffsets(file)[c.record], 65534 + 17);
        ScratchFolder scratch;
        scratch.write("anim.fli", file);
        testing::internal::CaptureStderr();
        const PlayResult result = runPlayer(scratch, {"anim", "-t10"}, scripted("5000 key Esc\n"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.out.find(player::message::damaged), std::string::npos);
        EXPECT_NE(err.find(std::string(c.says) + "; the frame buffer holds 65534"),
                  std::string::npos)
            << err;
    }
}

// A last record cut short inside its data is damaged: the packet it cuts is dropped, and the
// disk (-d) and the copy in extended memory show the same picture.
TEST(LastRecordCutShort, EverySourceShowsTheSamePicture) {
    auto file = fourFrames();
    // The ring frame becomes a DELTA_FLI that repeats white over ten pixels of line 100, and
    // the file ends before the byte it repeats.
    file.resize(recordOffsets(file).back());
    // These are 29 bytes where the record's size field says 30, so just the repeated byte is
    // lacking.
    const std::vector<std::uint8_t> ring = {30, 0,  0, 0, 0xFA, 0xF1, 1, 0,   0, 0, 0, 0, 0, 0,   0,
                                            0,  14, 0, 0, 0,    12,   0, 100, 0, 1, 0, 1, 0, 0xF6};
    file.insert(file.end(), ring.begin(), ring.end());
    // The header's size agrees with the real length, so only the record itself shows that
    // something was cut.
    put32(file, 0, static_cast<std::uint32_t>(file.size()));
    // Moves to and from extended memory take an even number of bytes, so with an odd length the
    // copy can have a byte beyond the file's end. That is where the two sources could come to
    // differ.
    ASSERT_EQ(file.size() % 2, 1u);
    std::map<std::string, image::Picture> shown;
    for (const char* source : {"-d", "-c"}) {
        ScratchFolder scratch;
        scratch.write("anim.fli", file);
        const PlayResult result =
            runPlayer(scratch, {"anim", "-m1", source}, scripted("350 shot ring\n"));
        EXPECT_EQ(result.status, 0) << source;
        shown[source] = shot(scratch, "ring");
        // Column 5 lies within the ten pixels the packet would have painted white, so frame 4's
        // colour there shows that nothing was drawn.
        EXPECT_EQ(frameShown(shown[source], 5, 100), 4) << source << ": the cut packet is dropped";
    }
    // The single pixel above could agree by chance, so the whole pictures are compared as well.
    EXPECT_TRUE(shown["-d"].rgb == shown["-c"].rgb) << "the two pictures differ";
}

// Bytes changed at random never make the player crash, hang or leave mode 13h on.
TEST(DamagedAtRandom, EndsEveryTime) {
    const auto original = makeAnimation(3, flic::Format::Flc, 10);
    ScratchFolder scratch;
    // A fixed seed gives the same 40 files on each run, so a round number in a failure message is
    // enough to repeat it.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 40; ++round) {
        // Each round starts from the undamaged file, so changes don't pile up from one round to
        // the next.
        auto file = original;
        // One to five bytes change, all of them after the file header. The new value comes from
        // the upper bits because the low bits of such a generator repeat after a short cycle.
        for (int i = 0; i < 1 + round % 5; ++i)
            file[flic::headerSize + next() % (file.size() - flic::headerSize)] =
                static_cast<std::uint8_t>(next() >> 16);
        scratch.write("anim.flc", file);
        const PlayResult result = runPlayer(
            scratch, {"anim", "-m2", "-t0", round % 2 ? "-d" : "-c"}, scripted("5000 key Esc\n"));
        // Either status is right, since a changed byte may spoil the file or merely alter a
        // picture.
        EXPECT_TRUE(result.status == 0 || result.status == 1) << round;
        EXPECT_EQ(result.modeAfter, 0x03) << round;
    }
}

}  // namespace
