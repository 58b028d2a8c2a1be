// The music driver: our sequencer drives a FluidSynth synthesizer, whose samples go to an SDL
// audio device, to a WAV file paced by machine time, or nowhere.
#include "platform/music/midi.h"

#include <SDL.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_file.h"
#include "platform/host/output_status.h"
#include "platform/music/midi_sequencer.h"
#include "platform/music/soundfonts.h"

namespace platform {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kBlockFrames = 1024;

// ---------------------------------------------------------------------------------------------
// FluidSynth's own chatter (missing optional presets, memory pinning, ...) is of no use to a
// player; real errors are shown, each distinct message once.
void showFluidError(int level, const char* message, void*) {
    static std::mutex mutex;
    static std::set<std::string> shown;
    const std::lock_guard lock(mutex);
    if (shown.size() < 16 && shown.insert(message ? message : "").second) {
        warn(std::string("fluidsynth: ") + (message ? message : ""));
    }
}

void ignoreFluidMessage(int, const char*, void*) {}

void quietFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, showFluidError, nullptr);
        fluid_set_log_function(FLUID_ERR, showFluidError, nullptr);
        fluid_set_log_function(FLUID_WARN, ignoreFluidMessage, nullptr);
        fluid_set_log_function(FLUID_INFO, ignoreFluidMessage, nullptr);
        fluid_set_log_function(FLUID_DBG, ignoreFluidMessage, nullptr);
    });
}

// ---------------------------------------------------------------------------------------------
// A General MIDI synthesizer with one soundfont loaded.
class Synth {
public:
    // nullptr (after saying why on stderr) when the soundfont does not load.
    static std::unique_ptr<Synth> load(const std::string& soundfont, int volume) {
        quietFluidSynth();
        // The loader's libraries (GLib, libsndfile) report a damaged soundfont at length on
        // stderr; the one line below says it.
        StderrMuted muted;
        auto synth = std::unique_ptr<Synth>(new Synth(musicGain(volume, soundfont)));
        const bool loaded =
            synth->synth_ && fluid_synth_sfload(synth->synth_, soundfont.c_str(), 1) >= 0;
        muted.restore();
        if (!loaded) {
            warn("cannot load soundfont " + soundfont + "; music is off");
            return nullptr;
        }
        return synth;
    }

    ~Synth() {
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    void send(const midi::Event& event) {
        const int channel = event.status & 0x0F;
        switch (event.status & 0xF0) {
            case 0x80:
                fluid_synth_noteoff(synth_, channel, event.data1);
                break;
            case 0x90:
                fluid_synth_noteon(synth_, channel, event.data1, event.data2);
                break;
            case 0xA0:
                fluid_synth_key_pressure(synth_, channel, event.data1, event.data2);
                break;
            case 0xB0:
                fluid_synth_cc(synth_, channel, event.data1, event.data2);
                break;
            case 0xC0:
                fluid_synth_program_change(synth_, channel, event.data1);
                break;
            case 0xD0:
                fluid_synth_channel_pressure(synth_, channel, event.data1);
                break;
            case 0xE0:
                fluid_synth_pitch_bend(synth_, channel, event.data1 | event.data2 << 7);
                break;
            default:
                break;
        }
    }

    // Interleaved stereo.
    void render(float* out, int frames) {
        fluid_synth_write_float(synth_, frames, out, 0, kChannels, out, 1, kChannels);
    }

    void allNotesOff() { fluid_synth_all_notes_off(synth_, -1); }
    // Programs, controllers and sounding voices back to power-on, for a fresh start.
    void reset() { fluid_synth_system_reset(synth_); }

private:
    explicit Synth(double gain) {
        settings_ = new_fluid_settings();
        if (!settings_) return;
        fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
        fluid_settings_setnum(settings_, "synth.gain", gain);
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        fluid_settings_setint(settings_, "synth.reverb.active", 1);
        fluid_settings_setnum(settings_, "synth.reverb.room-size", 0.5);
        fluid_settings_setnum(settings_, "synth.reverb.damp", 0.3);
        fluid_settings_setnum(settings_, "synth.reverb.width", 0.8);
        fluid_settings_setnum(settings_, "synth.reverb.level", 0.5);
        fluid_settings_setint(settings_, "synth.chorus.active", 1);
        fluid_settings_setnum(settings_, "synth.chorus.level", 1.2);
        fluid_settings_setnum(settings_, "synth.chorus.depth", 4.0);
        synth_ = new_fluid_synth(settings_);
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The music as a stream of samples: the sequencer feeds the synthesizer each event at its
// sample within the block being rendered. Without a synthesizer the stream is silence.
// Not thread-safe by itself; each output serialises access.
class MusicStream {
public:
    explicit MusicStream(std::unique_ptr<Synth> synth) : synth_(std::move(synth)) {}

    bool hasSynth() const { return synth_ != nullptr; }

    void take(midi::Tune tune) {
        stop();
        sequencer_ = midi::Sequencer(std::move(tune));
    }
    void start() {
        if (synth_) synth_->reset();
        sequencer_.restart();
        playing_ = true;
    }
    void stop() {
        if (playing_ && synth_) synth_->allNotesOff();
        playing_ = false;
    }

    // Interleaved stereo floats in [-1, 1]. The synthesizer is run up to each event's sample
    // before the event is sent; FluidSynth itself then starts voices on its own 64-sample
    // grid, which is the same on every pass, so the rhythm across the seam is unchanged.
    void render(float* out, int frames) {
        if (!synth_) {
            std::fill(out, out + frames * kChannels, 0.0f);
            return;
        }
        int done = 0;
        if (playing_) {
            sequencer_.advance(frames, [&](std::int64_t offset, const midi::Event& event) {
                const int at = static_cast<int>(offset);
                if (at > done) synth_->render(out + done * kChannels, at - done);
                done = std::max(done, at);
                synth_->send(event);
            });
        }
        if (frames > done) synth_->render(out + done * kChannels, frames - done);
        for (float& sample : std::span(out, frames * kChannels)) {
            sample = std::clamp(sample, -1.0f, 1.0f);
        }
    }

private:
    std::unique_ptr<Synth> synth_;
    midi::Sequencer sequencer_;
    bool playing_ = false;
};

// ---------------------------------------------------------------------------------------------
// Plays through an SDL audio device; the device's callback thread does all the rendering.
class SdlDriver : public MidiDriver {
public:
    // nullptr (after saying why on stderr) when there is no audio output.
    static std::unique_ptr<SdlDriver> open() {
        auto driver = std::unique_ptr<SdlDriver>(new SdlDriver);
        // The sound libraries under SDL report a missing device at length on stderr; our one
        // line below says it.
        StderrMuted muted;
        // Ctrl+C stays the terminal's: SDL would otherwise turn it into a close request that
        // a program which never pumps window events would not see.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
            muted.restore();
            warn(std::string("no audio output (") + SDL_GetError() + "); music is off");
            return nullptr;
        }
        driver->subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = kChannels;
        want.samples = kBlockFrames;
        want.callback = &SdlDriver::fill;
        want.userdata = driver.get();
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts to whatever the device really wants.
        driver->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        muted.restore();
        if (driver->device_ == 0) {
            warn(std::string("no audio output (") + SDL_GetError() + "); music is off");
            return nullptr;
        }
        return driver;
    }

    ~SdlDriver() override { shutdown(); }

    // Loads the synthesizer and lets the device run; false when the soundfont failed.
    bool attach(std::unique_ptr<Synth> synth) {
        if (!synth) return false;
        stream_ = std::make_unique<MusicStream>(std::move(synth));
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void take(std::span<const std::uint8_t> image) override {
        // Read outside the lock, so the device never waits for it.
        midi::Tune tune = midi::parseSmf(image, kSampleRate);
        withDevice([&] { stream_->take(std::move(tune)); });
    }
    void start() override {
        withDevice([&] { stream_->start(); });
    }
    bool canPlay() const override { return stream_ != nullptr; }
    void shutdown() override {
        if (device_ != 0) {
            withDevice([&] { stream_->stop(); });
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        stream_.reset();
    }

private:
    SdlDriver() = default;

    template <class F>
    void withDevice(F&& f) {
        if (device_ == 0 || !stream_) return;
        SDL_LockAudioDevice(device_);
        f();
        SDL_UnlockAudioDevice(device_);
    }

    static void fill(void* user, Uint8* bytes, int length) {
        auto* self = static_cast<SdlDriver*>(user);
        auto* out = reinterpret_cast<float*>(bytes);
        const int frames = length / static_cast<int>(sizeof(float) * kChannels);
        if (self->stream_) {
            self->stream_->render(out, frames);
        } else {
            std::fill(out, out + frames * kChannels, 0.0f);
        }
    }

    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    std::unique_ptr<MusicStream> stream_;
};

// ---------------------------------------------------------------------------------------------
// A 44100 Hz 16-bit stereo WAV file, written as a new version of the file that takes the old
// one's place only when it is complete; the sizes in the header are filled in by finish(). A
// write that fails stops the rendering at once, with a warning: the old file stays as it was
// and nothing of the new one is left.
class WavFile {
public:
    // A file that cannot be begun is said once, by the driver's maker.
    explicit WavFile(const std::string& path) : path_(path), file_(path) {
        if (file_.ok()) file_.write(header(0));
        done_ = !file_.ok();
    }
    ~WavFile() { finish(); }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool isOpen() const { return file_.ok(); }
    const std::string& path() const { return path_; }
    int error() const { return file_.error(); }

    void write(const float* samples, int count) {
        if (done_) return;
        buffer_.resize(count * 2);
        for (int i = 0; i < count; ++i) {
            const auto value = static_cast<std::int16_t>(std::lrint(samples[i] * 32767.0f));
            buffer_[2 * i] = static_cast<char>(value & 0xFF);
            buffer_[2 * i + 1] = static_cast<char>((value >> 8) & 0xFF);
        }
        if (!file_.write(buffer_)) return failed();
        dataBytes_ += buffer_.size();
    }

    void finish() {
        if (done_) return;
        done_ = true;
        if (!file_.writeAt(header(dataBytes_), 0) || !file_.commit()) failed();
    }

private:
    void failed() {
        done_ = true;
        file_.abandon();
        noteOutputFailed();
        warn("cannot write " + path_ + " (" + hostErrorText(file_.error()) +
             "); the music rendering stops");
    }

    static std::string header(std::uint64_t dataBytes) {
        const auto data =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xFFFFFFDB));
        std::string h;
        const auto text = [&](const char* s) { h.append(s, 4); };
        const auto le = [&](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
        };
        constexpr int kBytesPerFrame = kChannels * 2;
        text("RIFF");
        le(36 + data, 4);
        text("WAVE");
        text("fmt ");
        le(16, 4);
        le(1, 2);  // PCM
        le(kChannels, 2);
        le(kSampleRate, 4);
        le(kSampleRate * kBytesPerFrame, 4);
        le(kBytesPerFrame, 2);
        le(16, 2);
        text("data");
        le(data, 4);
        return h;
    }

    std::string path_;
    ReplacementFile file_;
    bool done_ = false;
    std::uint64_t dataBytes_ = 0;
    std::string buffer_;
};

// Renders into a WAV file as machine time advances, so the file is what a listener of the
// machine would have heard, whatever the speed of the host.
class WavDriver : public MidiDriver {
public:
    WavDriver(std::unique_ptr<WavFile> file, std::unique_ptr<Synth> synth,
              std::optional<std::int64_t> startNs)
        : file_(std::move(file)), stream_(std::move(synth)), fixedOrigin_(startNs.has_value()) {
        if (startNs) originNs_ = nowNs_ = *startNs;
    }
    ~WavDriver() override { shutdown(); }

    void take(std::span<const std::uint8_t> image) override {
        stream_.take(midi::parseSmf(image, kSampleRate));
    }
    void start() override {
        if (!started_ && !fixedOrigin_) originNs_ = nowNs_;
        started_ = true;
        stream_.start();
    }
    bool canPlay() const override { return stream_.hasSynth(); }
    void advanceTo(std::int64_t nowNs) override {
        nowNs_ = std::max(nowNs_, nowNs);
        if ((!started_ && !fixedOrigin_) || !file_) return;
        const std::int64_t target = framesAt(nowNs_ - originNs_);
        std::array<float, kBlockFrames * kChannels> block;
        while (written_ < target) {
            const int frames =
                static_cast<int>(std::min<std::int64_t>(kBlockFrames, target - written_));
            if (started_)
                stream_.render(block.data(), frames);
            else
                block.fill(0.0f);  // before the music: silence, in step with the recording
            file_->write(block.data(), frames * kChannels);
            written_ += frames;
        }
    }
    void shutdown() override {
        if (!file_) return;
        stream_.stop();
        file_->finish();
        file_.reset();
    }

private:
    // Whole frames in `ns` of machine time, without overflow for any run length.
    static std::int64_t framesAt(std::int64_t ns) {
        constexpr std::int64_t kNsPerSecond = 1'000'000'000;
        return ns / kNsPerSecond * kSampleRate + ns % kNsPerSecond * kSampleRate / kNsPerSecond;
    }

    std::unique_ptr<WavFile> file_;
    MusicStream stream_;
    bool started_ = false;
    bool fixedOrigin_ = false;   // the file starts at a given machine time, not with the music
    std::int64_t nowNs_ = 0;     // the latest machine time reported
    std::int64_t originNs_ = 0;  // machine time of the first start(): frame 0 of the file
    std::int64_t written_ = 0;   // frames in the file
};

}  // namespace

std::unique_ptr<MidiDriver> makeMidiDriver(const AudioOptions& options) {
    if (options.kind == AudioKind::None) return makeSilentMidiDriver();

    const std::string soundfont = findSoundfont(options.soundfont);
    if (soundfont.empty()) {
        warn("no General MIDI soundfont found; music is off");
    }

    if (options.kind == AudioKind::Wav) {
        auto file = std::make_unique<WavFile>(options.wavPath);
        if (!file->isOpen()) {
            noteOutputFailed();
            warn("cannot write " + options.wavPath + " (" + hostErrorText(file->error()) +
                 "); music is off");
            return makeSilentMidiDriver();
        }
        // Without a soundfont the file still follows machine time, in silence.
        auto synth = soundfont.empty() ? nullptr : Synth::load(soundfont, options.volume);
        return std::make_unique<WavDriver>(std::move(file), std::move(synth), options.wavStartNs);
    }

    if (soundfont.empty()) return makeSilentMidiDriver();
    auto driver = SdlDriver::open();
    if (!driver || !driver->attach(Synth::load(soundfont, options.volume))) {
        return makeSilentMidiDriver();
    }
    return driver;
}

namespace {

// Stands in for the real driver until the program hands it a tune.
class DeferredDriver : public MidiDriver {
public:
    explicit DeferredDriver(AudioOptions options) : options_(std::move(options)) {}
    ~DeferredDriver() override { shutdown(); }

    void prepare() override {
        if (real_ || shut_) return;
        real_ = makeMidiDriver(options_);
        real_->advanceTo(nowNs_);
    }
    void take(std::span<const std::uint8_t> image) override {
        prepare();
        if (real_) real_->take(image);
    }
    void start() override {
        if (real_) real_->start();
    }
    bool canPlay() const override { return real_ && real_->canPlay(); }
    void advanceTo(std::int64_t nowNs) override {
        nowNs_ = std::max(nowNs_, nowNs);
        if (real_) real_->advanceTo(nowNs);
    }
    void shutdown() override {
        shut_ = true;
        if (real_) real_->shutdown();
    }

private:
    AudioOptions options_;
    std::unique_ptr<MidiDriver> real_;
    std::int64_t nowNs_ = 0;
    bool shut_ = false;
};

}  // namespace

std::unique_ptr<MidiDriver> makeDeferredMidiDriver(const AudioOptions& options) {
    if (options.kind == AudioKind::None) return makeSilentMidiDriver();
    return std::make_unique<DeferredDriver>(options);
}

bool musicCanPlay(const AudioOptions& options) {
    if (options.kind == AudioKind::None) return false;
    if (findSoundfont(options.soundfont).empty()) return false;
    if (options.kind == AudioKind::Wav) return true;
    StderrMuted muted;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kBlockFrames;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device != 0;
}

}  // namespace platform
