// The music compiler: note lists become Standard MIDI Files that the music driver plays and
// loops at their End-of-Track; bad note lists are refused at their line and write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "assets/compiler/score.h"
#include "platform/music/midi_sequencer.h"
#include "tests/assets/assets_test.h"
#include "tests/support/case_name.h"

namespace {

using assets::music::Note;
using assets_test::ScratchFolder;
namespace fs = std::filesystem;

// Used both to read the files and to turn sample counts into time: at tempo 120 a quarter lasts
// half a second, or 22050 samples.
constexpr int sampleRate = 44100;

struct Chunk {
    std::uint16_t format = 0;
    std::vector<std::uint64_t> endTicks;  // End-of-Track of every track, in file order
};

// Walks the chunks of a Standard MIDI File to the End-of-Track of each track (the platform's
// reader merges the tracks, so it cannot say where each one ends).
Chunk trackEnds(const std::vector<std::uint8_t>& file) {
    Chunk result;
    std::size_t pos = 0;
    // Reads a big-endian number of the given size and moves on past it. `at` throws if the file
    // ends too early, so a cut file fails the test instead of reading beyond the data.
    auto be = [&](int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | file.at(pos++);
        return value;
    };
    // Reads a variable-length number: seven bits a byte, highest first, with the top bit set on
    // all but the last. The bytes 8F 00 give 15 * 128 = 1920, a bar of 4/4 at 480 ticks a quarter.
    auto number = [&] {
        std::uint64_t value = 0;
        std::uint8_t byte = 0;
        do {
            byte = file.at(pos++);
            value = value << 7 | (byte & 0x7F);
        } while (byte & 0x80);
        return value;
    };
    EXPECT_EQ(be(4), 0x4D546864u);  // MThd
    // Steps over the header's length field.
    pos += 4;
    result.format = static_cast<std::uint16_t>(be(2));
    const std::uint32_t tracks = be(2);
    // Steps over the time division; the ends are compared in ticks, so it is not needed.
    pos += 2;
    for (std::uint32_t track = 0; track < tracks; ++track) {
        EXPECT_EQ(be(4), 0x4D54726Bu);  // MTrk
        const std::size_t end = be(4) + pos;
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (pos < end) {
            tick += number();
            // A byte below 0x80 is already the first data byte of an event under running status.
            // It is then left unread and the last channel status is used again.
            std::uint8_t status = file.at(pos);
            if (status & 0x80)
                ++pos;
            else
                status = running;
            // A meta event has a type, a length and that many bytes of data. It cancels running
            // status, so the next event must bring its own status byte.
            if (status == 0xFF) {
                const std::uint8_t type = file.at(pos++);
                pos += number();
                running = 0;
                if (type == 0x2F) result.endTicks.push_back(tick);
            } else {
                running = status;
                // Program change (0xC0) and channel pressure (0xD0) have one data byte, the other
                // channel messages two. A wrong count here would put every later event of the
                // track out of step.
                pos += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            }
        }
        // The events must fill the chunk to the byte, or the next track would be read from the
        // wrong place.
        EXPECT_EQ(pos, end) << "track " << track << " runs past its chunk";
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The game's tune

class Rumbo : public ::testing::Test {
protected:
    // Runs once before the first test of the suite and fills the static members, which the tests
    // then only read. If the tree has errors the assertion returns early and they stay empty.
    static void SetUpTestSuite() {
        const auto& tree = assets_test::compiledTree();
        ASSERT_EQ(tree.errorCount(), 0) << tree.errors();
        file_ = assets_test::readBytes(tree.game() / "midi" / "rumbo.MID");
        tune_ = platform::midi::parseSmf(file_, sampleRate);
        // The note list is read from the source tree as well, so the compiled file can be checked
        // against the score it was made from.
        const fs::path source = fs::path(TAVRO_SOURCE_DIR) / "assets/src/music/rumbo.txt";
        score_ = assets::music::parseScore(assets::readSource(source, "rumbo.txt"), "");
    }
    // Static because GoogleTest makes a new fixture object for each test, while the set-up runs
    // without one.
    static std::vector<std::uint8_t> file_;
    static platform::midi::Tune tune_;
    static assets::music::Score score_;
};

std::vector<std::uint8_t> Rumbo::file_;
platform::midi::Tune Rumbo::tune_;
assets::music::Score Rumbo::score_;

TEST_F(Rumbo, IsAFormatOneFileThatLoopsOneToTwoMinutesOnABarLine) {
    ASSERT_FALSE(file_.empty());
    EXPECT_LE(file_.size(), 65535u);
    ASSERT_TRUE(tune_.playable());
    // loopSamples is the length of one pass, so this is the time until the tune starts over.
    const double seconds = static_cast<double>(tune_.loopSamples) / sampleRate;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 120.0);

    const Chunk chunks = trackEnds(file_);
    EXPECT_EQ(chunks.format, 1);
    ASSERT_EQ(chunks.endTicks.size(), score_.tracks.size() + 1);  // the tempo track too
    // All tracks must end on the same tick, the score's length; since that is a whole number of
    // bars, the repeat comes in on the beat.
    for (std::uint64_t end : chunks.endTicks) EXPECT_EQ(end, chunks.endTicks.front());
    EXPECT_EQ(chunks.endTicks.front(), static_cast<std::uint64_t>(score_.lengthTicks));
    EXPECT_EQ(score_.lengthTicks % score_.barTicks(), 0);
}

// Follows the merged events of all tracks and counts how often each key is down. A key still down
// at the end would sound on into the next pass.
TEST_F(Rumbo, EveryNoteEndsWithinOnePass) {
    std::map<int, int> sounding;  // channel * 128 + key -> notes on
    for (const auto& event : tune_.events) {
        EXPECT_LE(event.sample, tune_.loopSamples);
        const int kind = event.status & 0xF0;
        // One number for channel and key: key 38 on channel index 9 is 9 * 128 + 38 = 1190. Keys
        // stay below 128, so two channels never share a number.
        const int key = (event.status & 0x0F) * 128 + event.data1;
        // A note-on with velocity 0 is a release in MIDI, so both forms of release are counted
        // below.
        if (kind == 0x90 && event.data2 > 0) ++sounding[key];
        if (kind == 0x80 || (kind == 0x90 && event.data2 == 0)) {
            EXPECT_GT(sounding[key], 0) << "a release of a key that is not sounding";
            --sounding[key];
        }
    }
    for (const auto& [key, count] : sounding) EXPECT_EQ(count, 0) << "key " << key << " hangs";
}

TEST_F(Rumbo, EveryInstrumentIsSetUpBeforeItsFirstNoteAndTheDrumsPlayToo) {
    std::map<int, std::set<int>> setUp;  // channel -> programs (-1) and controllers seen
    std::set<int> playing;
    for (const auto& event : tune_.events) {
        const int channel = event.status & 0x0F;
        const int kind = event.status & 0xF0;
        // Only settings at sample 0 count. Controller numbers are never negative, which leaves -1
        // free to stand for the program change.
        if (event.sample == 0 && kind == 0xC0) setUp[channel].insert(-1);
        if (event.sample == 0 && kind == 0xB0) setUp[channel].insert(event.data1);
        // `insert` reports true for a channel's first note only, so each channel is checked once,
        // at that moment. Settings that come later in the event list are too late even if they too
        // are at sample 0.
        if (kind == 0x90 && event.data2 > 0 && playing.insert(channel).second) {
            // The program, then the controllers for volume (7), pan (10) and reverb (91).
            for (int needed : {-1, 7, 10, 91})
                EXPECT_TRUE(setUp[channel].count(needed))
                    << "channel " << channel + 1 << " lacks " << needed << " before its first note";
        }
    }
    EXPECT_GE(playing.size(), 4u);  // lead, harmony, bass, percussion at least
    // Channels count from 0 in the status byte, so 9 is channel 10.
    EXPECT_TRUE(playing.count(9)) << "no percussion on channel 10";
}

// ---------------------------------------------------------------------------------------------
// The note-list format

std::string tune(const std::string& body, const std::string& trackSettings = "gate 100") {
    return "tempo 120\ntrack t channel 1 velocity 80 " + trackSettings + "\n" + body;
}

assets::music::Score score(const std::string& text) {
    return assets::music::parseScore(assets::sourceFromString(text, "test.txt"), "midi/test.MID");
}

// Voices may add their notes in any order, so both lists are sorted by start and key before they
// are compared. Two notes with the same start and key have no fixed order; a case should not
// contain such a pair.
std::vector<Note> sorted(std::vector<Note> notes) {
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.start, a.key) < std::tie(b.start, b.key);
    });
    return notes;
}

struct Written {
    const char* what;
    std::string text;
    // In these ticks w is 1920, h 960, q 480, e 240, et 160 and s 120. A dot adds half.
    std::vector<Note> notes;  // {start, length, key, velocity}, ticks at 480 a quarter
};

void PrintTo(const Written& written, std::ostream* out) {
    *out << written.what;
}

class NoteList : public ::testing::TestWithParam<Written> {};

TEST_P(NoteList, GivesTheNotesWritten) {
    const assets::music::Score read = score(GetParam().text);
    // Even the case with a second voice, t.hi, gives one track: a voice adds its notes to the
    // track named before the dot.
    ASSERT_EQ(read.tracks.size(), 1u);
    const std::vector<Note> notes = sorted(read.tracks[0].notes);
    const std::vector<Note> expected = sorted(GetParam().notes);
    // The lists must be equally long before the loop uses one index for both.
    ASSERT_EQ(notes.size(), expected.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].start, expected[i].start) << "note " << i;
        EXPECT_EQ(notes[i].length, expected[i].length) << "note " << i;
        EXPECT_EQ(notes[i].key, expected[i].key) << "note " << i;
        EXPECT_EQ(notes[i].velocity, expected[i].velocity) << "note " << i;
    }
}

// Worked values: s+e. is 120 + 360 = 480 ticks. In the tie case E4 lasts 960 + 480 + 480 = 1920,
// while G4 stops at the bar line. The eight grid steps share a bar, 240 ticks each; with v60 an
// accent gives 75 and a soft hit 36, and a hold lengthens the hit before it. With gate 50 the tied
// D4 keeps its first 480 ticks and loses half of the second, which makes 720. Part B rewrites t
// and keeps t.hi from part A.
INSTANTIATE_TEST_SUITE_P(
    Format, NoteList,
    ::testing::Values(
        Written{"lengths: dots, triplets, sums, and a length carried on",
                tune("part A\nt: C4 q. D4 e E4 et F4 G4 A4 s+e.\nform A"),
                {{0, 720, 60, 80},
                 {720, 240, 62, 80},
                 {960, 160, 64, 80},
                 {1120, 160, 65, 80},
                 {1280, 160, 67, 80},
                 {1440, 480, 69, 80}}},
        Written{"chords, rests, velocity and sharps",
                tune("part A\nt: [C4 E4 G4] h r q v100 C#5 q\nform A"),
                {{0, 960, 60, 80}, {0, 960, 64, 80}, {0, 960, 67, 80}, {1440, 480, 73, 100}}},
        Written{"ties over a bar line carry only the keys that go on",
                tune("part A\nt: C4 h [E4 G4] h~ | [E4 A4] q~ E4 q r h\nform A"),
                {{0, 960, 60, 80}, {960, 1920, 64, 80}, {960, 960, 67, 80}, {1920, 480, 69, 80}}},
        Written{"bar repeats, a part like another with one voice rewritten, a repeated part",
                tune("part A\nt: C4 w | %\nt.hi: C5 h r h | %\npart B like A\nt: D4 w | E4 w\n"
                     "form A B*2"),
                {{0, 1920, 60, 80},
                 {1920, 1920, 60, 80},
                 {0, 960, 72, 80},
                 {1920, 960, 72, 80},
                 {3840, 1920, 62, 80},
                 {5760, 1920, 64, 80},
                 {3840, 960, 72, 80},
                 {5760, 960, 72, 80},
                 {7680, 1920, 62, 80},
                 {9600, 1920, 64, 80},
                 {7680, 960, 72, 80},
                 {9600, 960, 72, 80}}},
        Written{"defines, shifted by semitones either way",
                tune("define arp C4 e E4 G4 C5\npart A\nt: $arp $arp+2 | $arp-12 r h\nform A"),
                {{0, 240, 60, 80},
                 {240, 240, 64, 80},
                 {480, 240, 67, 80},
                 {720, 240, 72, 80},
                 {960, 240, 62, 80},
                 {1200, 240, 66, 80},
                 {1440, 240, 69, 80},
                 {1680, 240, 74, 80},
                 {1920, 240, 48, 80},
                 {2160, 240, 52, 80},
                 {2400, 240, 55, 80},
                 {2640, 240, 60, 80}}},
        Written{"a drum grid: hits, holds, accents and soft hits",
                tune("part A\nt: grid conga-high v60 x-.X o..x\nform A"),
                {{0, 480, 63, 60}, {720, 240, 63, 75}, {960, 240, 63, 36}, {1680, 240, 63, 60}}},
        Written{"the gate shortens a note by its last written piece",
                tune("part A\nt: C4 h D4 q~ D4 q\nform A", "gate 50"),
                {{0, 480, 60, 80}, {960, 720, 62, 80}}}),
    [](const auto& info) { return case_name::fromText(info.param.what); });

TEST(MusicFile, PlaysAtTheTempoAndKeepsOverlappingKeysSounding) {
    // Two voices strike C4 over each other: the key is struck again, and released once,
    // when the later note ends.
    const std::string text =
        "tempo 120\nmeter 3/4\ntrack t channel 2 program 25 gate 100\ntrack d channel 10\n"
        "part A\nt: C4 h. | r q E4 h\nt.b: r q C4 h | r h.\nd: grid snare x.. | ...\nform A";
    const std::vector<std::uint8_t> file =
        assets::music::compileMusicSource(assets::sourceFromString(text, "t.txt"), "x.MID");
    const Chunk chunks = trackEnds(file);
    // Two bars of three quarters are 2 * 3 * 480 = 2880 ticks, for the tempo track and both named
    // tracks.
    EXPECT_EQ(chunks.endTicks, (std::vector<std::uint64_t>{2880, 2880, 2880}));

    const auto played = platform::midi::parseSmf(file, sampleRate);
    EXPECT_EQ(played.loopSamples, 3 * sampleRate);       // two bars of 3/4 at 120
    std::vector<std::tuple<std::int64_t, int, int>> c4;  // sample, key, velocity (0 = off)
    bool programFirst = false;
    for (const auto& event : played.events) {
        // Programs are written 1..128 but stored from 0, so program 25 becomes 24. Channel 2 is
        // likewise the 1 in 0xC1.
        if (event.status == 0xC1 && event.data1 == 24 && event.sample == 0) programFirst = true;
        if (event.status == 0x91 && event.data1 == 60)
            c4.emplace_back(event.sample, 60, event.data2);
    }
    EXPECT_TRUE(programFirst);
    // The first C4 runs from tick 0 to 1440, the second from 480 to 1440. At 480 (sample 22050)
    // the key is released and then struck again, in that order, or the release would silence the
    // new note. Only one release follows, at 1440 (sample 66150). The velocity of 80 is the
    // default, as the text sets none.
    EXPECT_EQ(c4, (std::vector<std::tuple<std::int64_t, int, int>>{
                      {0, 60, 80}, {22050, 60, 0}, {22050, 60, 80}, {66150, 60, 0}}));
}

// ---------------------------------------------------------------------------------------------
// Refusals

struct BadList {
    const char* what;
    std::string text;
    // Long enough to single out its line: "t: D4" is needed where an earlier line starts with "t:"
    // too.
    std::string atLine;  // the start of the line the message names ("" for the whole file)
    std::string reason;  // the message after "file:line: " starts with this
};

void PrintTo(const BadList& bad, std::ostream* out) {
    *out << bad.what;
}

// The 1-based line of `text` that starts with `start`; 0 for "".
int lineOf(const std::string& text, const std::string& start) {
    if (start.empty()) return 0;
    // Splits the text with the compiler's own function, so the lines are numbered the way its
    // messages number them.
    const std::vector<std::string> lines = assets::sourceFromString(text, "x").lines;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i) + 1;
    return -1;
}

// A list that is valid but too big. Sixteen sixteenths fill a bar of 4/4 with 16 * 8 = 128 notes,
// and 99 bars hold 12672. Each needs an on and an off of at least three bytes, even under running
// status: over 76000 bytes, past the limit of 65535.
std::string oversized() {
    std::string bar;
    for (int k = 0; k < 16; ++k) bar += "[C4 D4 E4 F4 G4 A4 B4 C5] s ";
    return tune("part A\nt: " + bar + "\nform A*99");
}

class RefusedNoteList : public ::testing::TestWithParam<BadList> {};

// Compiles the bad list beside a good one, so a refusal that stopped the whole music step would
// show as a missing good.MID.
TEST_P(RefusedNoteList, NamesTheLineAndWritesNothing) {
    const BadList& bad = GetParam();
    ScratchFolder scratch;
    scratch.write("src/music/bad.txt", bad.text);
    scratch.write("src/music/good.txt", tune("part A\nt: C4 w\nform A"));
    std::ostringstream errors;
    assets::Build build(
        {scratch.path() / "src", scratch.path() / "game", scratch.path() / "sheets"}, errors);
    assets::compileMusic(build);

    // Exactly one error: the good list must give none, and the bad one must be given up at its
    // first fault without follow-up messages.
    EXPECT_EQ(build.errorCount(), 1) << errors.str();
    const int line = lineOf(bad.text, bad.atLine);
    ASSERT_GE(line, 0) << "the case names no line of its text";
    const std::string where = build.displayName(scratch.path() / "src/music/bad.txt") +
                              (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
    // Compares the front of the output only, so a reason in the table may leave out the end of a
    // message, such as the size of an oversized file.
    EXPECT_EQ(errors.str().rfind(where + bad.reason, 0), 0u) << errors.str();
    EXPECT_FALSE(fs::exists(scratch.path() / "game/midi/bad.MID"));
    EXPECT_TRUE(fs::exists(scratch.path() / "game/midi/good.MID"));
}

// Some cases sit just past an edge: G9 is key 127, so a shift by 1 gives 128; C4 w with E4 e makes
// 4 1/2 quarters; seven steps do not divide the 1920 ticks of a bar. The program case stands
// without the usual header, as its own track line is the one refused.
INSTANTIATE_TEST_SUITE_P(
    Format, RefusedNoteList,
    ::testing::Values(
        BadList{"a bar one beat short", tune("part A\nt: C4 h D4 q\nform A"),
                "t:", "bar 1 of t in part A lasts 3 quarters; a bar of 4/4 lasts 4 quarters"},
        BadList{"a second bar too long", tune("part A\nt: C4 w | C4 w E4 e\nform A"),
                "t:", "bar 2 of t in part A lasts 4 1/2 quarters"},
        BadList{"a word that is no note", tune("part A\nt: C4 w | c4 w\nform A"),
                "t:", "unknown word \"c4\""},
        BadList{"a voice of no track", tune("part A\nflute: C4 w\nform A"),
                "flute:", "no track named flute"},
        BadList{"a tie to another note", tune("part A\nt: C4 h~ D4 h\nform A"),
                "t:", "a tie (~) to a different note"},
        BadList{"a tie into a rest", tune("part A\nt: C4 h~ r h\nform A"),
                "t:", "a tie (~) into a rest"},
        BadList{"a tie over the loop point", tune("part A\nt: C4 w\nt: D4 w~\nform A"), "t: D4",
                "a tie (~) over the end of the tune"},
        BadList{"voices of unequal length", tune("part A\nt: C4 w | C4 w\nt.b: E4 w\nform A"),
                "t.b:", "t.b has 1 bar in part A, t has 2 bars"},
        BadList{"a form naming no part", tune("part A\nt: C4 w\nform A B"), "form",
                "no part named B"},
        BadList{"no form", tune("part A\nt: C4 w\n"), "", "no form line"},
        BadList{"a channel taken twice", tune("track u channel 1\npart A\nt: C4 w\nform A"),
                "track u", "channel 1 is taken by track t already"},
        BadList{"a program outside 1..128", "track t channel 1 program 0\n", "track",
                "program must be a whole number 1..128"},
        BadList{"grid steps that do not divide the bar",
                tune("part A\nt: grid kick x..x..x\nform A"),
                "t:", "bar 1 of t in part A has 7 steps"},
        BadList{"a shift beyond the MIDI keys", tune("define up G9 w\npart A\nt: $up+1\nform A"),
                "t:", "G9 shifted by 1 lies outside the MIDI keys"},
        BadList{"an empty bar", tune("part A\nt: C4 w | | C4 w\nform A"), "t:", "an empty bar"},
        BadList{"a file over the music block's 65535 bytes", oversized(), "form",
                "the music file is "}),
    [](const auto& info) { return case_name::fromText(info.param.what); });

}  // namespace
