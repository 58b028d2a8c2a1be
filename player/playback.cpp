#include "player/playback.h"

#include <cstring>
#include <vector>

#include "platform/pc.h"

namespace player {

namespace {

constexpr int noKey = -1;

flic::Picture screen(platform::Pc& pc) {
    return flic::Picture(pc.video().vram(), flic::pictureSize);
}

// Reads one record; a record too large for the frame buffer cannot be played.
flic::RecordStatus readRecord(Animation& animation, flic::Record& record) {
    const flic::RecordStatus status =
        flic::readRecord(animation.source, animation.frameBuffer, record);
    if (status == flic::RecordStatus::TooLarge) throw PlayerError(message::damaged);
    return status;
}

std::span<const std::uint8_t> dataOf(const Animation& animation, const flic::Record& record) {
    return animation.frameBuffer.first(record.dataLength);
}

void decode(const Animation& animation, const flic::Record& record, flic::Picture target,
            flic::ColourSink* colours) {
    if (flic::decodeFrame(dataOf(animation, record), record.chunks, target, colours) !=
        flic::DecodeResult::Ok)
        throw PlayerError(message::unknownChunk);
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
    if (flic::findFirstFrame(animation.source, animation.frameBuffer, record, animation.frame1,
                             animation.frame2) != flic::RecordStatus::Read)
        throw PlayerError(message::damaged);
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
    if (readRecord(animation_, record) == flic::RecordStatus::Missing) return false;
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
    if (!showNextRecord()) throw PlayerError(message::damaged);
    frameNumber_ = 1;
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
    if (key == key::space) pause(key);
    else if (key == 'P') pauseFlag_ = true;
    else delayStep_ = 1;
}

void Playback::pause(int& key) {
    do {
        delayStep_ = 1;
        key = keys_.read();
        while (keys_.waiting()) key = keys_.read();
        if (!delayOrOverlayKey(key)) {
            if (key == 'B') stepBack();
            else if (key == 'P') pauseFlag_ = false;
        }
        if (overlay_.barShown()) drawBar();
    } while (key != key::esc && key != key::space && key != 'P');
}

// Decodes frames 1 up to the one before the current into a picture off the screen. Every
// colour chunk on the way is applied, so the colour table is the one those frames leave
// whatever was shown before: the count of colour frames alone cannot tell (going back from
// frame 1 round to the last frame passes colour changes the count has not seen yet).
void Playback::stepBack() {
    std::vector<std::uint8_t> picture(flic::pictureSize);
    const std::uint16_t remembered = colourFrames_;
    colourFrames_ = 0;
    animation_.source.setPosition(animation_.frame1);
    const bool wrapped = frameNumber_ == 1;
    if (--frameNumber_ == 0) frameNumber_ = animation_.frames;

    flic::Record record;
    std::uint16_t decoded = 0;
    while (decoded < frameNumber_ && readRecord(animation_, record) == flic::RecordStatus::Read) {
        ++decoded;
        if (!holdsData(record)) continue;
        decode(animation_, record, flic::Picture(picture.data(), flic::pictureSize), &dac_);
        if (flic::hasColourChunk(dataOf(animation_, record), record.chunks)) ++colourFrames_;
    }
    // A file that ends early: the last frame it has.
    if (decoded > 0 && decoded < frameNumber_) frameNumber_ = decoded;
    // Without a ring frame, going back from frame 1 returns into the pass already counted.
    if (ringless_ && wrapped && settings_->playCount != playForever && passes_ > 0) --passes_;

    if (colourFrames_ != remembered) overlay_.recolour();
    std::memcpy(pc_.video().vram(), picture.data(), flic::pictureSize);
}

}  // namespace player
