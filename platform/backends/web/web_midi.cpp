// The music driver in the browser: the same sequencer as on Linux, whose channel messages go to
// the page at their machine times; the page's FluidSynth (compiled to WebAssembly) plays them
// through Web Audio with the soundfont served beside it. The page starts its sound at the first
// key or touch, as browsers ask; the program never waits for it.
#include <algorithm>
#include <cmath>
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

namespace platform {

namespace {

constexpr int sampleRate = 44100;
// The gain at full volume and the soundfont's trim, as the Linux driver plays the tune (at
// -16 LUFS); lower volumes follow the square of the setting.
constexpr double fullVolumeGain = 1.1;
// What plays when the settings name no soundfont: the one the site serves beside the page.
constexpr const char* defaultSoundfont = "TimGM6mb.sf2";

double gainFor(int volume, const std::string& soundfont) {
    const double v = std::clamp(volume, 0, 100) / 100.0;
    return fullVolumeGain * std::pow(10.0, soundfontTrimDb(soundfont) / 20.0) * v * v;
}

class PageMidiDriver : public MidiDriver {
public:
    explicit PageMidiDriver(const AudioOptions& options)
        : soundfont_(options.soundfont.empty() ? defaultSoundfont : options.soundfont),
          gain_(gainFor(options.volume, soundfont_)) {}
    ~PageMidiDriver() override { shutdown(); }

    void prepare() override {
        if (prepared_ || shut_) return;
        prepared_ = true;
        tavro_music_prepare(soundfont_.c_str(), gain_);
    }
    void take(std::span<const std::uint8_t> image) override {
        prepare();
        sequencer_ = midi::Sequencer(midi::parseSmf(image, sampleRate));
        playing_ = false;
    }
    void start() override {
        if (shut_) return;
        sequencer_.restart();
        startNs_ = nowNs_;
        playing_ = true;
    }
    bool canPlay() const override { return tavro_music_playable() != 0; }
    void advanceTo(std::int64_t nowNs) override {
        nowNs_ = std::max(nowNs_, nowNs);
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
        if (prepared_) tavro_music_stop();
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
};

class SilentDriver : public MidiDriver {
public:
    void take(std::span<const std::uint8_t>) override {}
    void start() override {}
    bool canPlay() const override { return false; }
    void shutdown() override {}
};

}  // namespace

std::unique_ptr<MidiDriver> makeMidiDriver(const AudioOptions& options) {
    if (options.kind == AudioKind::None) return std::make_unique<SilentDriver>();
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
