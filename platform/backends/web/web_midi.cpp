// The music driver in the browser: the same sequencer as on Linux, whose channel messages go to
// the page at their machine times; the page's FluidSynth (compiled to WebAssembly) plays them
// through Web Audio with the soundfont served beside it, or renders them into a WAV file. The
// page starts its sound at the first key or touch, as browsers ask; the program never waits
// for it.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/music/midi.h"
#include "platform/music/midi_sequencer.h"
#include "platform/music/soundfonts.h"

extern "C" {
void tavro_music_prepare(const char* soundfont, double gain);
void tavro_music_event(double atMs, int status, int data1, int data2);
void tavro_music_stop();
int tavro_music_playable();
}

// The machine's time now, so that the page can tie machine time to its audio clock (and knows
// where a WAV file ends).
EM_JS(void, tavro_music_time, (double nowMs), {
    var page = Module.tavroPage;
    if (page && page.music && page.music.time) page.music.time(nowMs);
});

// The music goes into the WAV file at `path` instead of to the speakers; its first sample is
// machine time `startMs`, or the tune's first start when that is negative.
EM_JS(void, tavro_music_wav, (const char* path, double startMs), {
    var page = Module.tavroPage;
    if (page && page.music && page.music.renderTo) page.music.renderTo(UTF8ToString(path), startMs);
});

namespace platform {

namespace {

constexpr int sampleRate = 44100;
// What plays when the settings name no soundfont: the one the site serves beside the page.
constexpr const char* defaultSoundfont = "TimGM6mb.sf2";
// The page ties machine time to its audio clock often enough to keep the music in step.
constexpr std::int64_t timeReportNs = 10'000'000;
// MIDI's system reset and the all-notes-off controller, as the page's synthesizer takes them.
constexpr int systemReset = 0xFF;
constexpr int controlChange = 0xB0;
constexpr int allNotesOff = 123;

// The soundfont's address beside the page: the settings' soundfont= or TAVRO_SOUNDFONT, a URL
// or a file's name; an installed soundfont's name ("TimGM6mb") is its file's.
std::string soundfontAddress(const std::string& requested) {
    if (requested.empty()) return defaultSoundfont;
    const auto dot = requested.find_last_of('.');
    const auto slash = requested.find_last_of('/');
    const bool named = dot == std::string::npos || (slash != std::string::npos && dot < slash);
    return named && requested.find('/') == std::string::npos ? requested + ".sf2" : requested;
}

class PageMidiDriver : public MidiDriver {
public:
    explicit PageMidiDriver(const AudioOptions& options)
        : soundfont_(soundfontAddress(options.soundfont)),
          gain_(musicGain(options.volume, soundfont_)) {
        if (options.kind == AudioKind::Wav) {
            tavro_music_wav(options.wavPath.c_str(),
                            options.wavStartNs ? *options.wavStartNs / 1e6 : -1.0);
        }
    }
    ~PageMidiDriver() override { shutdown(); }

    void prepare() override {
        if (prepared_ || shut_) return;
        prepared_ = true;
        tavro_music_prepare(soundfont_.c_str(), gain_);
    }
    void take(std::span<const std::uint8_t> image) override {
        prepare();
        sequencer_ = midi::Sequencer(midi::parseSmf(image, sampleRate));
        // The notes of the tune before it end, as a new tune begins.
        if (playing_) {
            for (int channel = 0; channel < 16; ++channel)
                tavro_music_event(nowNs_ / 1e6, controlChange | channel, allNotesOff, 0);
        }
        playing_ = false;
    }
    void start() override {
        if (shut_) return;
        sequencer_.restart();
        startNs_ = nowNs_;
        playing_ = true;
        // Programs and controllers back to power-on, for a fresh start.
        tavro_music_event(startNs_ / 1e6, systemReset, 0, 0);
    }
    bool canPlay() const override { return tavro_music_playable() != 0; }
    void advanceTo(std::int64_t nowNs) override {
        nowNs_ = std::max(nowNs_, nowNs);
        if (prepared_ && nowNs_ - reportedNs_ >= timeReportNs) {
            reportedNs_ = nowNs_;
            tavro_music_time(nowNs_ / 1e6);
        }
        if (!playing_) return;
        const std::int64_t elapsed = nowNs_ - startNs_;
        const std::int64_t target = elapsed / 1'000'000'000 * sampleRate +
                                    elapsed % 1'000'000'000 * sampleRate / 1'000'000'000;
        const std::int64_t from = sequencer_.position();
        if (target <= from) return;
        const double startMs = startNs_ / 1e6;
        sequencer_.advance(target - from, [&](std::int64_t offset, const midi::Event& event) {
            const double atMs = startMs + (from + offset) * 1000.0 / sampleRate;
            tavro_music_event(atMs, event.status, event.data1, event.data2);
        });
    }
    void shutdown() override {
        if (shut_) return;
        shut_ = true;
        playing_ = false;
        if (!prepared_) return;
        tavro_music_time(nowNs_ / 1e6);
        tavro_music_stop();
    }

private:
    std::string soundfont_;
    double gain_;
    midi::Sequencer sequencer_;
    bool prepared_ = false;
    bool playing_ = false;
    bool shut_ = false;
    std::int64_t nowNs_ = 0;
    std::int64_t startNs_ = 0;
    std::int64_t reportedNs_ = -timeReportNs;
};

}  // namespace

std::unique_ptr<MidiDriver> makeMidiDriver(const AudioOptions& options) {
    if (options.kind == AudioKind::None) return makeSilentMidiDriver();
    return std::make_unique<PageMidiDriver>(options);
}

// The page's driver loads nothing until a tune is taken, so it is its own deferred driver.
std::unique_ptr<MidiDriver> makeDeferredMidiDriver(const AudioOptions& options) {
    return makeMidiDriver(options);
}

// The page can play music whenever it has its synthesizer: the soundfont loads as it plays.
bool musicCanPlay(const AudioOptions& options) {
    return options.kind != AudioKind::None;
}

}  // namespace platform
