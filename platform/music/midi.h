// The resident music driver: takes the image of a Standard MIDI File and plays it in the
// background, looping, while the program runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Clock;

// Sdl: an SDL audio device (none found: said once on stderr, then like None).
// None: accepts every call and plays nothing.
// Wav: a 44100 Hz 16-bit stereo WAV file paced by machine time (see advanceTo).
enum class AudioKind { Sdl, None, Wav };

struct AudioOptions {
    AudioKind kind = AudioKind::Sdl;
    std::string wavPath;    // for AudioKind::Wav
    std::string soundfont;  // TAVRO_SOUNDFONT, "" to search the standard folders
    int volume = 100;       // TAVRO_VOLUME or the host settings, 0..100
    // For AudioKind::Wav beside a recording: the file's first sample is this machine time (the
    // recording's first frame), silent until the music starts. Without it the file starts with
    // the music.
    std::optional<std::int64_t> wavStartNs{};
};

class MidiDriver {
public:
    virtual ~MidiDriver() = default;
    // Driver function 4: take the music file image (read at once; the caller may then
    // reuse it). A malformed image is taken as a tune that plays nothing.
    virtual void take(std::span<const std::uint8_t> image) = 0;
    // Driver function 5: start playing what was taken; returns at once.
    virtual void start() = 0;
    // The program will play music: get the output ready now rather than at the first take()
    // (loading a soundfont takes a moment). Drivers that are always ready do nothing.
    virtual void prepare() {}
    // Whether this driver produces sound (a soundfont and an audio output were found).
    virtual bool canPlay() const = 0;
    // Called by the PC as machine time advances (`nowNs`: machine time since the program
    // started). The WAV output covers machine time from the first start() to shutdown(): its
    // frame 0 is the latest time reported here before start(), and each call renders exactly
    // the frames up to `nowNs`. So the PC reports the time before it calls start(), whenever
    // time advances, and once more before shutdown().
    virtual void advanceTo(std::int64_t nowNs) { (void)nowNs; }
    // All notes off and the output closed (the WAV header completed); called when the program
    // ends. Later calls do nothing.
    virtual void shutdown() = 0;
};

// A driver that accepts every call and plays nothing.
std::unique_ptr<MidiDriver> makeSilentMidiDriver();

// Makes the driver for `options`. Never fails: without a soundfont or audio device it
// returns a driver that accepts the calls, plays nothing and has said why on stderr once.
std::unique_ptr<MidiDriver> makeMidiDriver(const AudioOptions& options);

// A driver that makes the one for `options` only when a tune is first taken: a program that
// plays no music never opens the audio device, loads a soundfont or warns about either.
std::unique_ptr<MidiDriver> makeDeferredMidiDriver(const AudioOptions& options);

// Whether music would be heard with `options`: a soundfont is found and, for the SDL output,
// an audio device opens (it is closed again at once). Prints nothing.
bool musicCanPlay(const AudioOptions& options);

}  // namespace platform
