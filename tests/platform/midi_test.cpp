// The music driver: the Standard MIDI File reader and looping sequencer on small images built
// here, and the WAV output rendered at machine time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/music/midi.h"
#include "platform/music/midi_sequencer.h"
#include "platform/music/soundfonts.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using midi::Event;

constexpr int kRate = 44100;

// ---------------------------------------------------------------------------------------------
// Building images.

template <class T>
void append(std::vector<T>& to, const std::vector<T>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

Bytes be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

Bytes chunk(const char* type, const Bytes& body) {
    Bytes out(type, type + 4);
    append(out, be32(static_cast<std::uint32_t>(body.size())));
    append(out, body);
    return out;
}

Bytes smf(int format, std::uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes out = chunk("MThd", {0, std::uint8_t(format), 0, std::uint8_t(tracks.size()),
                               std::uint8_t(division >> 8), std::uint8_t(division)});
    for (const Bytes& track : tracks) append(out, chunk("MTrk", track));
    return out;
}

// With 441 ticks per quarter at the default 120 bpm, one tick is exactly 50 samples.
constexpr std::uint16_t kPpq = 441;

// Track bodies, one event a line: delta time, then the event.
// clang-format off

// Program, a chord in running status, a sysex and a text event (both skipped), the chord
// released in running status one quarter later, End-of-Track at two quarters.
const Bytes kFormat0Track = {
    0x00, 0xC0, 19,                      // program 19
    0x00, 0x90, 60, 100,                 // note on
    0x00, 64, 90,                        // running status
    0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7,  // sysex
    0x00, 0xFF, 0x01, 0x02, 'h', 'i',    // text
    0x83, 0x39, 0x80, 60, 0,             // 441 ticks later: note off
    0x00, 64, 0,                         // running status
    0x83, 0x39, 0xFF, 0x2F, 0x00,        // End-of-Track at 882
};

// A tempo map of 120 bpm, then 240 bpm from tick 441 (a tick is 25 samples from there on),
// and two tracks playing over it; the tempo track ends first, track 2 last.
const Bytes kTempoTrack = {
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000 us per quarter
    0x83, 0x39, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // tick 441: 250000
    0x00, 0xFF, 0x2F, 0x00,
};
const Bytes kTempoNotes = {
    0x00, 0x91, 48, 80,        // tick 0
    0x83, 0x39, 0x81, 48, 0,   // tick 441
    0x81, 0x5D, 0x91, 50, 80,  // tick 662
    0x38, 0xFF, 0x2F, 0x00,    // ends at tick 718
};
const Bytes kTempoVolume = {
    0x83, 0x38, 0xB2, 7, 100,      // tick 440
    0x86, 0x72, 0xFF, 0x2F, 0x00,  // ends at tick 1322
};

// For 25 frames of 40 ticks a second: 1000 ticks a second whatever the tempo.
const Bytes kSmpteTrack = {
    0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // ignored
    0x83, 0x74, 0x90, 60, 1,                   // tick 500
    0x83, 0x74, 0xFF, 0x2F, 0x00,              // tick 1000
};

// A note released exactly on End-of-Track, and one never released.
const Bytes kSeamTrack = {
    0x00, 0x90, 60, 100,
    0x00, 0x91, 40, 70,
    0x86, 0x72, 0x80, 60, 0,  // tick 882
    0x00, 0xFF, 0x2F, 0x00,
};

// A sustained organ chord looping every second, released exactly on the seam and struck
// again there, so any pause at the seam is heard as one.
const Bytes kSustainedTrack = {
    0x00, 0xC0, 19,                      // organ
    0x00, 0x90, 60, 70,
    0x00, 64, 70,
    0x00, 67, 70,
    0x86, 0x72, 0x80, 60, 0,             // one second
    0x00, 64, 0,
    0x00, 67, 0,
    0x00, 0xFF, 0x2F, 0x00,
};

// clang-format on

const std::vector<Event> kFormat0Events = {{0, 0xC0, 19, 0},
                                           {0, 0x90, 60, 100},
                                           {0, 0x90, 64, 90},
                                           {22050, 0x80, 60, 0},
                                           {22050, 0x80, 64, 0}};
constexpr std::int64_t kFormat0Loop = 44100;

// Every event of `frames` samples from the current position, with absolute sample times.
std::vector<Event> play(midi::Sequencer& sequencer, std::int64_t frames) {
    std::vector<Event> out;
    const std::int64_t base = sequencer.position();
    sequencer.advance(frames, [&](std::int64_t offset, const Event& event) {
        Event at = event;
        at.sample = base + offset;
        out.push_back(at);
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading.

TEST(MidiReader, Format0WithRunningStatusAndSkippedEvents) {
    const midi::Tune tune = midi::parseSmf(smf(0, kPpq, {kFormat0Track}), kRate);
    EXPECT_EQ(tune.events, kFormat0Events);
    EXPECT_EQ(tune.loopSamples, kFormat0Loop);
}

TEST(MidiReader, TempoMapAppliesAcrossTracksAndLatestEndIsTheLoop) {
    const Bytes image = smf(1, kPpq, {kTempoTrack, kTempoNotes, kTempoVolume});
    const midi::Tune tune = midi::parseSmf(image, kRate);
    const std::vector<Event> expected = {{0, 0x91, 48, 80},
                                         {22000, 0xB2, 7, 100},
                                         {22050, 0x81, 48, 0},
                                         {22050 + 221 * 25, 0x91, 50, 80}};
    EXPECT_EQ(tune.events, expected);
    EXPECT_EQ(tune.loopSamples, 22050 + 881 * 25);
}

// The loop is the end of the track that ends last, wherever that track stands in the file.
TEST(MidiReader, TheLoopIsTheLatestEndInAnyTrackOrder) {
    const std::vector<std::vector<Bytes>> orders = {{kTempoTrack, kTempoNotes, kTempoVolume},
                                                    {kTempoTrack, kTempoVolume, kTempoNotes},
                                                    {kTempoVolume, kTempoTrack, kTempoNotes},
                                                    {kTempoVolume, kTempoNotes, kTempoTrack}};
    for (std::size_t i = 0; i < orders.size(); ++i)
        EXPECT_EQ(midi::parseSmf(smf(1, kPpq, orders[i]), kRate).loopSamples, 22050 + 881 * 25)
            << "order " << i;
}

TEST(MidiReader, SmpteDivisionCountsTicksPerSecond) {
    const Bytes image = smf(0, 0xE728, {kSmpteTrack});
    const midi::Tune tune = midi::parseSmf(image, kRate);
    EXPECT_EQ(tune.events, (std::vector<Event>{{22050, 0x90, 60, 1}}));
    EXPECT_EQ(tune.loopSamples, 44100);
}

TEST(MidiReader, MalformedImagesGiveNoEvents) {
    const Bytes note = {0x00, 0x90, 60, 100};
    const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
    const auto track = [&](Bytes middle) {
        Bytes body = note;
        append(body, middle);
        append(body, end);
        return body;
    };
    struct Case {
        const char* what;
        Bytes image;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"header tag only", {'M', 'T', 'h', 'd'}},
        {"not a MIDI file", Bytes(64, 0x55)},
        {"header too short",
         [&] {
             Bytes b = chunk("MThd", {0, 0, 0, 1, 1});
             append(b, chunk("MTrk", track({})));
             return b;
         }()},
        {"header longer than the file",
         [&] {
             Bytes b = smf(0, kPpq, {track({})});
             b[7] = 0xFF;
             return b;
         }()},
        {"zero tracks", smf(0, kPpq, {})},
        {"division zero", smf(0, 0, {track({})})},
        {"SMPTE with no ticks per frame", smf(0, 0xE700, {track({})})},
        {"format 3", smf(3, kPpq, {track({})})},
        {"fewer tracks than declared",
         [&] {
             Bytes b = smf(1, kPpq, {track({})});
             b[11] = 2;
             return b;
         }()},
        {"track longer than the file",
         [&] {
             Bytes b = smf(0, kPpq, {track({})});
             b[18] = b[19] = b[20] = b[21] = 0xFF;
             return b;
         }()},
        {"running status with no status", smf(0, kPpq, {{0x00, 60, 100, 0x00, 0xFF, 0x2F, 0}})},
        {"running status after sysex",
         smf(0, kPpq, {track({0x00, 0xF0, 0x01, 0xF7, 0x00, 62, 1})})},
        {"status byte as data", smf(0, kPpq, {track({0x00, 0x90, 0x90, 100})})},
        {"delta of five bytes", smf(0, kPpq, {track({0x81, 0x81, 0x81, 0x81, 0x01, 0x80, 60, 0})})},
        {"meta longer than the track", smf(0, kPpq, {track({0x00, 0xFF, 0x01, 0x40, 'x'})})},
        {"sysex longer than the track", smf(0, kPpq, {track({0x00, 0xF0, 0x7F, 0x01})})},
        {"system common message", smf(0, kPpq, {track({0x00, 0xF2, 0x00, 0x00})})},
        {"event cut off at the chunk end", smf(0, kPpq, {{0x00, 0x90, 60}})},
    };
    // Every truncation of a good two-track file.
    const Bytes good = smf(1, kPpq, {track({}), track({0x10, 0xB0, 7, 90})});
    ASSERT_FALSE(midi::parseSmf(good, kRate).events.empty());
    for (std::size_t length = 0; length < good.size(); ++length) {
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + length)});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.image.size()) + " bytes");
        const midi::Tune tune = midi::parseSmf(c.image, kRate);
        EXPECT_TRUE(tune.events.empty());
        midi::Sequencer sequencer(tune);
        EXPECT_TRUE(play(sequencer, 10 * kRate).empty());
    }
}

TEST(MidiReader, GarbageTrackBodiesAreReadWithinBounds) {
    // Under the sanitizers this catches any read past the image; the outcome itself is free.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        Bytes body(round % 97);
        for (auto& b : body) b = std::uint8_t((seed = seed * 1664525 + 1013904223) >> 24);
        const Bytes image = smf(round % 3, kPpq, {body});
        const midi::Tune tune = midi::parseSmf(image, kRate);
        EXPECT_GE(tune.loopSamples, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Sequencing.

TEST(MidiSequencer, EachPassComesExactlyOneLoopLater) {
    midi::Sequencer sequencer(midi::parseSmf(smf(0, kPpq, {kFormat0Track}), kRate));
    // Blocks of awkward sizes, one ending exactly on an event, one starting on the seam.
    std::vector<Event> heard;
    for (std::int64_t frames : std::initializer_list<std::int64_t>{
             1, 22048, 1, 22050, 1000, 7, 21043, 44100, 3 * kFormat0Loop + 1}) {
        append(heard, play(sequencer, frames));
    }
    std::vector<Event> expected;
    for (int pass = 0; pass < 6; ++pass) {
        for (Event event : kFormat0Events) {
            event.sample += pass * kFormat0Loop;
            expected.push_back(event);
        }
    }
    EXPECT_EQ(heard, expected);
}

TEST(MidiSequencer, HeldNotesRunAcrossTheSeamAndEndingNotesComeFirst) {
    // At the seam the release of pass 1 precedes the attacks of pass 2, and nothing else is
    // sent: the held note just sounds on.
    midi::Sequencer sequencer(midi::parseSmf(smf(0, kPpq, {kSeamTrack}), kRate));
    const std::vector<Event> heard = play(sequencer, 44100 + 1);
    const std::vector<Event> expected = {{0, 0x90, 60, 100},
                                         {0, 0x91, 40, 70},
                                         {44100, 0x80, 60, 0},
                                         {44100, 0x90, 60, 100},
                                         {44100, 0x91, 40, 70}};
    EXPECT_EQ(heard, expected);
}

TEST(MidiSequencer, TunesWithNothingToPlayStaySilent) {
    struct Case {
        const char* what;
        Bytes image;
    };
    const std::vector<Case> cases = {
        {"no events", smf(0, kPpq, {{0x00, 0xFF, 0x2F, 0x00}})},
        {"only meta events", smf(1, kPpq, {kTempoTrack})},
        {"zero length", smf(0, kPpq, {{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}})},
        {"empty track chunk", smf(0, kPpq, {{}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        midi::Sequencer sequencer(midi::parseSmf(c.image, kRate));
        EXPECT_FALSE(sequencer.tune().playable());
        EXPECT_TRUE(play(sequencer, std::int64_t{1} << 40).empty());
        EXPECT_EQ(sequencer.position(), std::int64_t{1} << 40);
    }
}

// ---------------------------------------------------------------------------------------------
// Outputs.

class MidiOutput : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(wavPath_); }
    std::string wavPath_ =
        ::testing::TempDir() + "midi_test_" + std::to_string(::getpid()) + ".wav";
};

TEST_F(MidiOutput, DriversThatCannotPlayAcceptEveryCall) {
    const Bytes tune = smf(0, kPpq, {kFormat0Track});
    for (const AudioOptions& options :
         {AudioOptions{AudioKind::None, "", ""},
          AudioOptions{AudioKind::Wav, "/nonexistent-folder/out.wav", ""}}) {
        auto driver = makeMidiDriver(options);
        ASSERT_NE(driver, nullptr);
        EXPECT_FALSE(driver->canPlay());
        driver->take(tune);
        driver->start();
        driver->advanceTo(1'000'000'000);
        driver->shutdown();
        driver->shutdown();
    }
}

TEST_F(MidiOutput, RequestedSoundfontIsUsedWhenReadable) {
    const std::string path = ::testing::TempDir() + "midi_test.sf2";
    std::ofstream(path) << "not really a soundfont";
    EXPECT_EQ(findSoundfont(path), path);
    std::filesystem::remove(path);
    const std::string fallback = findSoundfont(path);
    EXPECT_NE(fallback, path);
    EXPECT_TRUE(fallback.empty() || std::filesystem::is_regular_file(fallback));
}

std::vector<std::int16_t> readWavSamples(const std::string& path, std::uint32_t& rate,
                                         int& channels, int& bits) {
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | file.at(at + i);
        return v;
    };
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(le(4, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(le(40, 4), file.size() - 44);
    channels = static_cast<int>(le(22, 2));
    rate = le(24, 4);
    bits = static_cast<int>(le(34, 2));
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < file.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(le(at, 2)));
    }
    return samples;
}

double rms(const std::vector<std::int16_t>& samples, std::size_t fromFrame, std::size_t frames) {
    double sum = 0;
    for (std::size_t i = 2 * fromFrame; i < 2 * (fromFrame + frames); ++i) {
        sum += double(samples.at(i)) * samples.at(i);
    }
    return std::sqrt(sum / double(2 * frames));
}

TEST_F(MidiOutput, WavFollowsMachineTimeAndLoopsWithoutAGap) {
    const std::string soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::is_regular_file(soundfont)) GTEST_SKIP() << "no " << soundfont;

    auto driver = makeMidiDriver({AudioKind::Wav, wavPath_, soundfont});
    ASSERT_TRUE(driver->canPlay());
    const Bytes tune = smf(0, kPpq, {kSustainedTrack});
    driver->take(tune);
    // Music starts half a second into the program and runs for three seconds, reported in
    // uneven steps.
    const std::int64_t startNs = 500'000'000, endNs = startNs + 3'000'000'000;
    driver->advanceTo(startNs);
    driver->start();
    for (std::int64_t now = startNs, step = 0; now < endNs; ++step) {
        now = std::min(now + 7'000'003 + step % 5 * 1'000'000, endNs);
        driver->advanceTo(now);
    }
    driver->shutdown();

    std::uint32_t rate = 0;
    int channels = 0, bits = 0;
    const auto samples = readWavSamples(wavPath_, rate, channels, bits);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, 16);
    ASSERT_EQ(samples.size(), 2u * 3 * 44100);

    int peak = 0;
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 1000);
    EXPECT_LT(peak, 32767);

    const double steady = rms(samples, 22050, 2205);
    ASSERT_GT(steady, 100.0);
    // 50 ms windows from just before each seam to 100 ms after it.
    for (std::size_t seam : {44100u, 88200u}) {
        for (std::size_t from = seam - 1102; from < seam + 4410; from += 1102) {
            SCOPED_TRACE("window at frame " + std::to_string(from));
            EXPECT_GT(rms(samples, from, 2205), 0.3 * steady);
        }
    }
}

// Until a program prepares it or hands it a tune, the driver touches nothing: no device, no
// soundfont, no file, no warning.
TEST_F(MidiOutput, TheDeferredDriverOpensItsOutputOnlyForMusic) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    {
        auto quiet = makeDeferredMidiDriver({AudioKind::Sdl, "", ""});
        quiet->advanceTo(1'000'000'000);
        quiet->shutdown();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    {
        auto music = makeDeferredMidiDriver({AudioKind::Sdl, "", ""});
        music->take(smf(0, kPpq, {kFormat0Track}));
        music->start();
        EXPECT_FALSE(music->canPlay());
        music->shutdown();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;  // one line says music is off
    EXPECT_NE(err.find("music is off"), std::string::npos) << err;
    ::unsetenv("SDL_AUDIODRIVER");

    auto wav = makeDeferredMidiDriver({AudioKind::Wav, wavPath_, ""});
    wav->advanceTo(500'000'000);
    EXPECT_FALSE(std::filesystem::exists(wavPath_));
    wav->prepare();
    wav->shutdown();  // the file takes its place once it is complete
    EXPECT_TRUE(std::filesystem::exists(wavPath_));
}

TEST_F(MidiOutput, MusicCanPlayOnlyWithASoundfontAndAnOutput) {
    const bool soundfont = !findSoundfont("").empty();
    EXPECT_FALSE(musicCanPlay({AudioKind::None, "", ""}));
    EXPECT_EQ(musicCanPlay({AudioKind::Wav, wavPath_, ""}), soundfont);
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(musicCanPlay({AudioKind::Sdl, "", ""}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace platform
