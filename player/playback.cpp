#include "player/playback.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/pc/pc.h"

namespace player {

namespace {

constexpr int noKey = -1;

std::uint8_t* screen(platform::Pc& pc) {
    return pc.video().vram();
}

bool screenSized(const Animation& animation) {
    return animation.size == flic::Size{};
}

// Puts the top-left 320x200 corner of a picture of the animation's size on the screen; a
// smaller picture covers only its own part.
void showCorner(const Animation& animation, const std::vector<std::uint8_t>& picture,
                std::uint8_t* screen) {
    const std::size_t width = std::min<std::size_t>(animation.size.width, 320);
    const int height = std::min<int>(animation.size.height, 200);
    for (int y = 0; y < height; ++y)
        std::memcpy(screen + y * 320, picture.data() + std::size_t{animation.size.width} * y,
                    width);
}

// A record too large for the frame buffer cannot be played. The screen calls the file damaged,
// as it always has; standard error says what is really wrong with it, so a file that is whole
// but made for a larger buffer is not taken for a broken one.
[[noreturn]] void frameTooLarge(std::uint32_t frame, const flic::Record& record) {
    platform::warn("frame " + std::to_string(frame) + " needs " +
                   std::to_string(record.size - flic::recordHeaderSize) +
                   " bytes; the frame buffer holds " + std::to_string(flic::frameBufferSize));
    throw PlayerError(message::damaged);
}

// Reads one record, frame number `frame` of the file.
flic::RecordStatus readRecord(Animation& animation, flic::Record& record, std::uint32_t frame) {
    const flic::RecordStatus status =
        flic::readRecord(animation.source, animation.frameBuffer, record);
    if (status == flic::RecordStatus::TooLarge) frameTooLarge(frame, record);
    return status;
}

std::span<const std::uint8_t> dataOf(const Animation& animation, const flic::Record& record) {
    return animation.frameBuffer.first(record.dataLength);
}

// Decodes a record into `picture` at the animation's size.
void decodeAtSize(const Animation& animation, const flic::Record& record,
                  std::span<std::uint8_t> picture, flic::ColourSink* colours) {
    if (flic::decodeFrame(dataOf(animation, record), record.chunks, picture, animation.size,
                          colours) != flic::DecodeResult::Ok)
        throw PlayerError(message::unknownChunk);
}

// Decodes a record onto the 320x200 `target`: straight into it, or for another size into the
// animation's picture, whose corner it then shows.
void decode(Animation& animation, const flic::Record& record, std::uint8_t* target,
            flic::ColourSink* colours) {
    if (screenSized(animation)) {
        decodeAtSize(animation, record, std::span<std::uint8_t>(target, flic::pictureSize),
                     colours);
        return;
    }
    decodeAtSize(animation, record, animation.picture, colours);
    showCorner(animation, animation.picture, target);
}

bool holdsData(const flic::Record& record) {
    return record.size > flic::recordHeaderSize;
}

}  // namespace

void DacSink::setIndex(std::uint8_t index) {
    pc_.dac().setWriteIndex(index);
}
void DacSink::writeLevel(std::uint8_t level) {
    pc_.dac().writeData(level);
}
void DacSink::writeLevels(std::span<const std::uint8_t> levels) {
    pc_.dac().writeLevels(levels);
}

void raiseDelay(std::uint16_t& delay, std::uint16_t& step) {
    if (delay + step < 65535) {
        delay = static_cast<std::uint16_t>(delay + step);
        step = static_cast<std::uint16_t>(step * 2);
    } else {
        delay = 65535;
        step = 1;
    }
}

void lowerDelay(std::uint16_t& delay, std::uint16_t& step) {
    if (delay >= step) {
        delay = static_cast<std::uint16_t>(delay - step);
        step = static_cast<std::uint16_t>(step * 2);
    } else {
        delay = 0;
        step = 1;
    }
}

void showFirstFrame(platform::Pc& pc, Animation& animation) {
    // Records before the first frame (an FLC's prefix record, say) are read and passed over.
    flic::Record record;
    const flic::RecordStatus status = flic::findFirstFrame(
        animation.source, animation.frameBuffer, record, animation.frame1, animation.frame2);
    if (status == flic::RecordStatus::TooLarge) frameTooLarge(1, record);
    if (status != flic::RecordStatus::Read) throw PlayerError(message::damaged);
    DacSink dac(pc);
    if (holdsData(record)) decode(animation, record, screen(pc), &dac);
}

Playback::Playback(platform::Pc& pc, Animation& animation, const FileInfo& info, Overlay& overlay,
                   KeyReader& keys, TickClock& clock)
    : pc_(pc),
      animation_(animation),
      info_(info),
      overlay_(overlay),
      keys_(keys),
      clock_(clock),
      dac_(pc) {}

void Playback::drawBar() {
    overlay_.drawNumbers(settings_->frameDelay, frameNumber_);
}

bool Playback::showNextRecord() {
    flic::Record record;
    if (readRecord(animation_, record, frameNumber_) == flic::RecordStatus::Missing) return false;
    if (holdsData(record)) {
        decode(animation_, record, screen(pc_), &dac_);
        if (flic::hasColourChunk(dataOf(animation_, record), record.chunks)) {
            ++colourFrames_;
            overlay_.recolour();
        }
    }
    return true;
}

bool Playback::passEnded() {
    if (settings_->playCount != playForever) ++passes_;
    return passes_ == settings_->playCount;
}

void Playback::restartAtFrameOne() {
    ringless_ = true;
    animation_.source.setPosition(animation_.frame1);
    frameNumber_ = 1;
    if (!showNextRecord()) throw PlayerError(message::damaged);
}

void Playback::play(PlaySettings& settings) {
    settings_ = &settings;
    const std::uint16_t frames = animation_.frames;
    overlay_.setUpBar();
    delayStep_ = 1;
    frameNumber_ = frames == 1 ? 1 : 2;
    passes_ = 0;
    colourFrames_ = 1;
    pauseFlag_ = settings.pauseEveryFrame;
    try {
        for (;;) {
            if (frames > 1 && !showNextRecord()) {
                // No record after the last frame there is: this pass ends on it.
                if (passEnded()) break;
                restartAtFrameOne();
            }
            if (overlay_.barShown()) drawBar();

            int key = pauseFlag_ ? key::space : noKey;
            clock_.reset();
            do {
                if (keys_.waiting()) key = keys_.read();
            } while (clock_.count() < settings.frameDelay && key != key::esc);
            actOnKey(key);

            if (frames > 1 && ++frameNumber_ > frames) frameNumber_ = 1;
            if (key == key::esc) {
                animation_.source.setPosition(animation_.frame2);
                break;
            }
            // After the ring frame the pass ends and the next one starts at frame 2.
            if (frameNumber_ == 2 && !ringless_) {
                animation_.source.setPosition(animation_.frame2);
                if (passEnded()) break;
            }
        }
    } catch (const platform::ProgramExit& exit) {
        if (exit.status != 0) throw;  // closing the window ends playback as Esc does
    }
    overlay_.releaseBar();
}

// The keys that work both while playing and while paused: the delay and the overlays.
bool Playback::delayOrOverlayKey(int key) {
    switch (key) {
        case '+':
            raiseDelay(settings_->frameDelay, delayStep_);
            return true;
        case '-':
            lowerDelay(settings_->frameDelay, delayStep_);
            return true;
        case 'H':
            overlay_.toggleBar(settings_->frameDelay, frameNumber_);
            return true;
        case 'I':
            overlay_.showInfoBox(info_, keys_);
            return true;
        default:
            return false;
    }
}

void Playback::actOnKey(int& key) {
    if (delayOrOverlayKey(key)) return;
    if (key == key::space)
        pause(key);
    else if (key == 'P')
        pauseFlag_ = true;
    else
        delayStep_ = 1;
}

void Playback::pause(int& key) {
    do {
        delayStep_ = 1;
        key = keys_.read();
        while (keys_.waiting()) key = keys_.read();
        if (!delayOrOverlayKey(key)) {
            if (key == 'B')
                stepBack();
            else if (key == 'P')
                pauseFlag_ = false;
        }
        if (overlay_.barShown()) drawBar();
    } while (key != key::esc && key != key::space && key != 'P');
}

// Decodes frames 1 up to the one before the current into a picture off the screen. Every
// colour chunk on the way is applied, so the colour table is the one those frames leave
// whatever was shown before: the count of colour frames alone cannot tell (going back from
// frame 1 round to the last frame passes colour changes the count has not seen yet).
void Playback::stepBack() {
    std::vector<std::uint8_t> picture(animation_.size.pixels());
    const std::uint16_t remembered = colourFrames_;
    colourFrames_ = 0;
    animation_.source.setPosition(animation_.frame1);
    const bool wrapped = frameNumber_ == 1;
    if (--frameNumber_ == 0) frameNumber_ = animation_.frames;

    flic::Record record;
    std::uint16_t decoded = 0;
    while (decoded < frameNumber_ &&
           readRecord(animation_, record, decoded + 1u) == flic::RecordStatus::Read) {
        ++decoded;
        if (!holdsData(record)) continue;
        decodeAtSize(animation_, record, picture, &dac_);
        if (flic::hasColourChunk(dataOf(animation_, record), record.chunks)) ++colourFrames_;
    }
    // A file that ends early: the last frame it has.
    if (decoded > 0 && decoded < frameNumber_) frameNumber_ = decoded;
    // Without a ring frame, going back from frame 1 returns into the pass already counted.
    if (ringless_ && wrapped && settings_->playCount != playForever && passes_ > 0) --passes_;

    if (colourFrames_ != remembered) overlay_.recolour();
    if (screenSized(animation_)) {
        std::memcpy(pc_.video().vram(), picture.data(), flic::pictureSize);
    } else {
        // The picture stepped back to is the one played from now on.
        animation_.picture = picture;
        showCorner(animation_, picture, pc_.video().vram());
    }
}

}  // namespace player
