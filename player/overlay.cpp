/*
 * Draws a one-line status bar and a file information box straight into video memory, in two
 * palette entries picked by brightness. The bar is composed in an off-screen strip and copied to
 * the screen whole, while the pixels it covers are kept so that hiding it can restore them. Font
 * and strip hold actual colour indices, so a palette change means rewriting their bytes; while the
 * bar is hidden that work is put off until something needs the colours. Playback has to set up the
 * bar before numbers can be drawn and releases it at the end.
 */
#include "player/overlay.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/cost.h"
#include "platform/pc/pc.h"
#include "player/keys.h"

namespace player {

namespace {

constexpr char microSign = static_cast<char>(Font6::micro);

// Nothing is clipped here: the rectangle must lie inside the picture, whose rows are `pitch` bytes
// apart.
void fill(std::vector<std::uint8_t>& picture, int pitch, int x, int y, int width, int height,
          std::uint8_t index) {
    for (int row = y; row < y + height; ++row)
        std::fill_n(picture.begin() + row * pitch + x, width, index);
}

// Rectangles of the screen to and from a buffer of the rectangle's size.
void copyFromScreen(const std::uint8_t* screen, std::uint8_t* out, int x, int y, int width,
                    int height) {
    for (int row = 0; row < height; ++row)
        std::memcpy(out + row * width, screen + (y + row) * screenWidth + x,
                    static_cast<std::size_t>(width));
}

void copyToScreen(std::uint8_t* screen, const std::uint8_t* in, int x, int y, int width,
                  int height) {
    for (int row = 0; row < height; ++row)
        std::memcpy(screen + (y + row) * screenWidth + x, in + row * width,
                    static_cast<std::size_t>(width));
}

}  // namespace

Colours chooseColours(const std::array<std::uint8_t, 768>& levels) {
    Colours chosen{0, 0};
    int darkest = 0, brightest = 0;
    for (int i = 0; i < 256; ++i) {
        // The weights add up to 1024, so even levels of 255 give only 261120 and fit an int.
        const int brightness =
            307 * levels[i * 3] + 604 * levels[i * 3 + 1] + 113 * levels[i * 3 + 2];
        // The strict comparisons keep the first of equally bright entries; entry 0 seeds both
        // extremes.
        if (i == 0 || brightness < darkest) {
            darkest = brightness;
            chosen.background = static_cast<std::uint8_t>(i);
        }
        if (i == 0 || brightness > brightest) {
            brightest = brightness;
            chosen.text = static_cast<std::uint8_t>(i);
        }
    }
    // Equal indices mean that no entry differed in brightness: both choices stayed at 0, and the
    // text moves to 255.
    if (chosen.text == chosen.background) chosen.text = chosen.background == 255 ? 0 : 255;
    return chosen;
}

std::vector<std::uint8_t> composeInfoBox(const FileInfo& info, const Font6& font, Colours colours) {
    std::vector<std::uint8_t> box(static_cast<std::size_t>(boxWidth * boxHeight));
    // Three nested fills leave a one-pixel edge in the background colour, a two-pixel frame in the
    // text colour and the inside in the background colour.
    fill(box, boxWidth, 0, 0, boxWidth, boxHeight, colours.background);
    fill(box, boxWidth, 1, 1, boxWidth - 2, boxHeight - 2, colours.text);
    fill(box, boxWidth, 3, 3, boxWidth - 6, boxHeight - 6, colours.background);

    constexpr int left = 5, right = 203, cell = Font6::cell;
    auto label = [&](int y, std::string_view text) {
        font.drawText(box.data(), boxWidth, boxHeight, left, y, text);
    };
    auto number = [&](int y, std::uint32_t value, int digits) {
        font.drawNumber(box.data(), boxWidth, boxHeight, right, y, value, digits);
    };
    font.drawText(box.data(), boxWidth, boxHeight, 41, 5, ">> FILEINFORMATION <<");
    label(14, "Name:");
    // A name too long for the line keeps its end, clear of the label.
    std::string name = info.baseName();
    // Six cells are set aside for "Name:" and a blank. With 6-pixel cells that leaves (203 - 5 -
    // 36) / 6 = 27 characters.
    const std::size_t room = static_cast<std::size_t>((right - left - 6 * cell) / cell);
    if (name.size() > room) name = name.substr(name.size() - room);
    font.drawText(box.data(), boxWidth, boxHeight, right - static_cast<int>(name.size()) * cell, 14,
                  name);
    label(21, "Type:");
    font.drawText(box.data(), boxWidth, boxHeight, right - 3 * cell, 21, info.type());
    label(28, "Size:");
    number(28, info.size, 10);
    label(35, "Number of frames:");
    number(35, info.frames, 5);
    label(42, std::string("Original delay (") + microSign + "s):");
    number(42, info.delay, 5);
    label(49, "Screen width:");
    number(49, info.width, 5);
    label(56, "Screen heigth:");
    number(56, info.height, 5);
    label(63, "Bits pr. pixel:");
    number(63, info.depth, 5);
    return box;
}

Overlay::Overlay(platform::Pc& pc, BarPlace place, bool shown)
    : pc_(pc), place_(place), shown_(shown) {}

// At the bottom the bar begins at row 194, byte 62080 of the screen.
std::uint8_t* Overlay::barOnScreen() {
    return pc_.video().vram() + (place_ == BarPlace::Top ? 0 : (200 - barHeight) * screenWidth);
}

void Overlay::recolour() {
    platform::Dac& dac = pc_.dac();
    dac.setReadIndex(0);
    if (!shown_) {
        // Nothing drawn in these colours is seen before the next re-colouring or showing:
        // the read-back's time is spent all the same, so playback keeps its pace.
        pc_.clock().chargeRepeated(768, platform::cost::dacPortNs);
        // A later deferred table simply replaces this one, so several palette changes while hidden
        // cost one rewrite.
        pending_ = dac.levels();
        hasPending_ = true;
        return;
    }
    std::array<std::uint8_t, 768> levels{};
    dac.readLevels(levels);
    hasPending_ = false;
    apply(levels);
}

// Has to run before `font_`, `strip_` or `colours_` is used; without a pending table it does
// nothing.
void Overlay::catchUp() {
    if (!hasPending_) return;
    hasPending_ = false;
    apply(pending_);
}

void Overlay::apply(const std::array<std::uint8_t, 768>& levels) {
    const Colours chosen = chooseColours(levels);
    // Each byte is tested once against the old pair, so a swap works: going from 0/1 to 1/0, a 0
    // becomes 1 and is not turned back.
    auto remap = [&](std::uint8_t& b) {
        if (b == colours_.background)
            b = chosen.background;
        else if (b == colours_.text)
            b = chosen.text;
    };
    for (std::uint8_t& b : strip_) remap(b);
    for (std::uint8_t& b : font_.bytes()) remap(b);
    // Assigned last because `remap` compares with the old `colours_` for every byte.
    colours_ = chosen;
}

void Overlay::setUpBar() {
    strip_.assign(barBytes, 0);
    saved_.assign(barBytes, 0);
    recolour();
    // Even a hidden bar needs its colours now, since the strip is filled and lettered below.
    catchUp();
    // Must come before the strip is copied to the screen, or the bar itself would be saved as the
    // picture beneath it.
    std::memcpy(saved_.data(), barOnScreen(), barBytes);
    std::fill(strip_.begin(), strip_.end(), colours_.background);
    // The 23 characters end at x = 138 and the 14 from x = 236 end at 320, the right edges
    // `drawNumbers` uses to overwrite the zeros.
    font_.drawText(strip_.data(), screenWidth, barHeight, 0, 0,
                   std::string("Frame delay (") + microSign + "s): 00000");
    font_.drawText(strip_.data(), screenWidth, barHeight, 236, 0, "Frame #: 00000");
    if (shown_) std::memcpy(barOnScreen(), strip_.data(), barBytes);
}

void Overlay::releaseBar() {
    strip_.clear();
    saved_.clear();
}

void Overlay::drawNumbers(std::uint16_t delay, std::uint16_t frame) {
    // The strip is empty before `setUpBar` and after `releaseBar`; the copy below would then read
    // 1920 bytes that are not there.
    if (strip_.empty()) return;
    catchUp();
    font_.drawNumber(strip_.data(), screenWidth, barHeight, 138, 0, delay, 5);
    font_.drawNumber(strip_.data(), screenWidth, barHeight, 320, 0, frame, 5);
    std::memcpy(barOnScreen(), strip_.data(), barBytes);
}

void Overlay::toggleBar(std::uint16_t delay, std::uint16_t frame) {
    catchUp();
    if (shown_) {
        if (!saved_.empty()) std::memcpy(barOnScreen(), saved_.data(), barBytes);
    } else {
        drawNumbers(delay, frame);
    }
    // Flipped last, since the branch above needs the old state; from here on `recolour` applies at
    // once or defers accordingly.
    shown_ = !shown_;
}

void Overlay::showInfoBox(const FileInfo& info, KeyReader& keys) {
    catchUp();
    std::uint8_t* screen = pc_.video().vram();
    std::vector<std::uint8_t> under(static_cast<std::size_t>(boxWidth * boxHeight));
    copyFromScreen(screen, under.data(), boxX, boxY, boxWidth, boxHeight);
    const std::vector<std::uint8_t> box = composeInfoBox(info, font_, colours_);
    copyToScreen(screen, box.data(), boxX, boxY, boxWidth, boxHeight);
    // Keys already waiting are dropped first, so that they cannot close the box before it is seen.
    keys.drain();
    keys.read();
    keys.drain();
    copyToScreen(screen, under.data(), boxX, boxY, boxWidth, boxHeight);
}

}  // namespace player
