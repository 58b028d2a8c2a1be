// Playing the animation: frame 1 found and shown, then one frame after another with the frame
// delay after each, the passes counted, and the keys acted on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "flic/flic.h"
#include "player/keys.h"
#include "player/messages.h"
#include "player/overlay.h"

namespace platform {
class Pc;
}

namespace player {

// Colour chunks go to the colour table through its ports.
class DacSink : public flic::ColourSink {
public:
    explicit DacSink(platform::Pc& pc) : pc_(pc) {}
    void setIndex(std::uint8_t index) override;
    void writeLevel(std::uint8_t level) override;
    void writeLevels(std::span<const std::uint8_t> levels) override;

private:
    platform::Pc& pc_;
};

// "+": raises the delay by the step and doubles the step (16 bits: 32768 doubles to 0); at
// the top the delay stays 65535 and the step starts again at 1.
void raiseDelay(std::uint16_t& delay, std::uint16_t& step);
// "-": the same downwards, with 0 at the bottom.
void lowerDelay(std::uint16_t& delay, std::uint16_t& step);

// Where the frames are.
struct Animation {
    flic::ByteSource& source;
    std::span<std::uint8_t> frameBuffer;  // frameBufferSize + 1 bytes
    std::uint16_t frames = 0;             // from the header, the ring frame not counted
    std::uint32_t frame1 = 0;             // file offsets of frame 1 and of the record after it
    std::uint32_t frame2 = 0;
    // The size of the frames. A size other than 320x200 (played with the size check off) is
    // decoded into `picture` at that size, and the screen shows its top-left 320x200 corner.
    flic::Size size{};
    std::vector<std::uint8_t> picture;
};

// The most pixels a frame of another size may have: its picture is held whole.
inline constexpr std::size_t largestPicture = std::size_t{1} << 26;

// Reads the records from just after the header until the first frame, and decodes it onto
// the screen with its colours. Raises PlayerError for a file without a frame, a record too
// large for the frame buffer or an unknown chunk.
void showFirstFrame(platform::Pc& pc, Animation& animation);

struct PlaySettings {
    std::uint16_t frameDelay = 0;  // changed by + and -
    std::uint16_t playCount = 0;   // 65535: for ever
    bool pauseEveryFrame = false;
};

class Playback {
public:
    Playback(platform::Pc& pc, Animation& animation, const FileInfo& info, Overlay& overlay,
             KeyReader& keys, TickClock& clock);
    // Plays from frame 2 until the play count is reached or Esc is pressed (closing the window
    // counts as Esc). Afterwards `settings.frameDelay` is the delay in force at the end.
    void play(PlaySettings& settings);

private:
    // Reads the record at the read position and, when it has data, decodes it onto the
    // screen. False when there is no record there.
    bool showNextRecord();
    // Counts a pass; true when the play count is reached.
    bool passEnded();
    // The next pass of a file without a ring frame: frame 1 decoded again.
    void restartAtFrameOne();
    // Reacts to the key read while waiting after a frame; may update `key` (a pause ends with
    // its own last key).
    bool delayOrOverlayKey(int key);
    void actOnKey(int& key);
    void pause(int& key);
    void stepBack();
    void drawBar();

    platform::Pc& pc_;
    Animation& animation_;
    const FileInfo& info_;
    Overlay& overlay_;
    KeyReader& keys_;
    TickClock& clock_;
    DacSink dac_;
    PlaySettings* settings_ = nullptr;
    std::uint16_t delayStep_ = 1;
    std::uint16_t frameNumber_ = 1;
    std::uint16_t passes_ = 0;
    std::uint16_t colourFrames_ = 1;
    bool pauseFlag_ = false;
    // The file has no ring frame: the record after the last frame is missing, so each pass
    // after the first starts with frame 1 decoded again and ends on the last frame.
    bool ringless_ = false;
};

}  // namespace player
