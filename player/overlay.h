// The two overlays drawn over the animation in the player's 6x6 font: the header bar with the
// frame delay and frame number, and the information box about the file. Both use the darkest
// entry of the animation's colour table as background and the brightest as text colour.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "player/font6.h"
#include "player/messages.h"
#include "player/options.h"

namespace platform {
class Pc;
}

namespace player {

class KeyReader;

struct Colours {
    std::uint8_t background = 0;
    std::uint8_t text = 1;
    bool operator==(const Colours&) const = default;
};

// The first entry of the smallest and the first of the largest brightness
// (307 red + 604 green + 113 blue). When every entry is equally bright the text takes the
// other end of the table, so text and background never share an index.
Colours chooseColours(const std::array<std::uint8_t, 768>& levels);

inline constexpr int screenWidth = 320;
inline constexpr int barHeight = 6;
inline constexpr int barBytes = screenWidth * barHeight;

// The information box: 207 x 73 pixels at (56, 63).
inline constexpr int boxX = 56;
inline constexpr int boxY = 63;
inline constexpr int boxWidth = 207;
inline constexpr int boxHeight = 73;

// The box as it is put on the screen: edge, frame, title, and the file's fields.
std::vector<std::uint8_t> composeInfoBox(const FileInfo& info, const Font6& font, Colours colours);

class Overlay {
public:
    Overlay(platform::Pc& pc, BarPlace place, bool shown);

    const Font6& font() {
        catchUp();
        return font_;
    }
    Colours colours() {
        catchUp();
        return colours_;
    }
    bool barShown() const { return shown_; }

    // Reads the colour table through its ports, chooses the two colours and re-colours the
    // font and the bar strip to them. While neither overlay is on the screen the read-back is
    // only charged, and the colours are chosen from the table as it was when they are next
    // needed (re-colouring twice in a row comes to the same as once from the first to the last).
    void recolour();
    // When playback starts: keeps what is under the bar, draws the bar's texts and shows it
    // when it is on.
    void setUpBar();
    void releaseBar();
    // Draws the delay and the frame number into the bar and puts it on the screen.
    void drawNumbers(std::uint16_t delay, std::uint16_t frame);
    // Key H: puts back what was under the bar when playback began, or shows the bar.
    void toggleBar(std::uint16_t delay, std::uint16_t frame);
    // Key I: shows the box until a key is pressed; that key does nothing else.
    void showInfoBox(const FileInfo& info, KeyReader& keys);

private:
    std::uint8_t* barOnScreen();
    void apply(const std::array<std::uint8_t, 768>& levels);
    void catchUp();
    platform::Pc& pc_;
    Font6 font_;
    Colours colours_;
    BarPlace place_;
    bool shown_;
    std::vector<std::uint8_t> strip_;
    std::vector<std::uint8_t> saved_;
    // The colour table of a re-colouring not yet applied.
    std::array<std::uint8_t, 768> pending_{};
    bool hasPending_ = false;
};

}  // namespace player
