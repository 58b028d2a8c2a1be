// Turning video memory into a picture, as the VGA does while it scans the screen out.
#include "platform/machine/scan_out.h"

#include <algorithm>

#include "image/font8x8.h"

namespace platform {

namespace {

// The colour-table entries the 16 text colours show through (attribute controller defaults).
constexpr int textColourEntry[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Widens a 6-bit DAC level to 8 bits by repeating its top two bits at the bottom, so 0 stays 0 and
// 63 becomes 252 | 3 = 255. A level above 63 would lose its high bits in the cast.
inline std::uint8_t expand(std::uint8_t level) {
    return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

void renderText(const Video& video, const std::array<std::uint8_t, 768>& dac, bool withCursor,
                std::int64_t nowNs, Picture& picture) {
    picture.width = 640;
    picture.height = 400;
    picture.aspectHeight = 480;
    picture.rgb.assign(640 * 400 * 3, 0);
    const auto& font = image::font8x8();
    for (int row = 0; row < Video::textRows; ++row) {
        for (int column = 0; column < Video::textColumns; ++column) {
            const std::uint16_t cell = video.cells()[row * Video::textColumns + column];
            const std::uint8_t ch = cell & 0xFF;
            const std::uint8_t attribute = cell >> 8;
            // The low nibble gives the foreground, and a table entry is three bytes long:
            // attribute 0x1E has colour 14, entry 62, so its red is at dac[186].
            const std::uint8_t* fg = &dac[textColourEntry[attribute & 15] * 3];
            // Three bits only: bit 7 of the attribute is left out, so 0x9E looks the same as 0x1E.
            const std::uint8_t* bg = &dac[textColourEntry[(attribute >> 4) & 7] * 3];
            for (int y = 0; y < 16; ++y) {
                const std::uint8_t bits = font[ch * 8 + y / 2];
                std::uint8_t* out = picture.pixel(column * 8, row * 16 + y);
                for (int x = 0; x < 8; ++x) {
                    const std::uint8_t* c = (bits & (0x80 >> x)) ? fg : bg;
                    out[0] = expand(c[0]);
                    out[1] = expand(c[1]);
                    out[2] = expand(c[2]);
                    out += 3;
                }
            }
        }
    }
    // The cursor blinks as an underline in the cell's foreground colour (about 3.5 Hz).
    if (withCursor && video.cursorVisible() && (nowNs / cursorBlinkNs) % 2 == 0) {
        // setCursor stores whatever it is given, so the position is checked before it indexes the
        // cells.
        const int row = video.cursorRow(), column = video.cursorColumn();
        if (row >= 0 && row < Video::textRows && column >= 0 && column < Video::textColumns) {
            const std::uint8_t attribute = video.cells()[row * Video::textColumns + column] >> 8;
            const std::uint8_t* fg = &dac[textColourEntry[attribute & 15] * 3];
            for (int y = 13; y < 15; ++y) {
                std::uint8_t* out = picture.pixel(column * 8, row * 16 + y);
                for (int x = 0; x < 8; ++x, out += 3) {
                    out[0] = expand(fg[0]);
                    out[1] = expand(fg[1]);
                    out[2] = expand(fg[2]);
                }
            }
        }
    }
}

// Mode 13h: 200 rows double-scanned to 400 lines. The CRTC's maximum scan line (register 9,
// bits 0-4) says how many scan lines a row takes, and the preset row scan (register 8, bits
// 0-4) the line at which the first row starts; bits 5-6 pan the picture sideways. A start
// line beyond the maximum makes the line counter run on to 31 and wrap, so the top row
// repeats and the picture is pushed down.
void renderGraphics(const Video& video, const Crtc& crtc, const std::array<std::uint8_t, 768>& dac,
                    Picture& picture) {
    picture.width = 320;
    picture.height = 200;
    picture.aspectHeight = 240;
    picture.rgb.assign(320 * 200 * 3, 0);
    const int maxScan = crtc.reg(9) & 31;
    const int preset = crtc.reg(8) & 31;
    // The two pan bits count steps of 4 pixels: a register value of 0x40 moves the picture by 8.
    const int pan = ((crtc.reg(8) >> 5) & 3) * 4;
    int rowOfLine[400];
    int row = 0, counter = preset;
    for (int line = 0; line < 400; ++line) {
        rowOfLine[line] = row;
        if (counter == maxScan) {
            counter = 0;
            ++row;
        } else {
            counter = (counter + 1) & 31;
        }
    }
    std::array<std::uint8_t, 768> rgb;
    for (int i = 0; i < 768; ++i) rgb[i] = expand(dac[i]);
    const std::uint8_t* vram = video.vram();
    for (int y = 0; y < 200; ++y) {
        // The picture has 200 rows, so only the even scan lines are sampled. With a maximum of 0
        // each line is a new row: every second row shows, and from y = 100 on the source is past
        // the end.
        const int source = rowOfLine[y * 2];
        if (source >= 200) continue;  // below the picture: black
        std::uint8_t* out = picture.pixel(0, y);
        for (int x = 0; x < 320; ++x, out += 3) {
            // Panning past the right edge reads on into the next row of memory. In row 199 with a
            // pan of 12, x = 308 reaches offset 64000, the end of video memory, so it takes colour
            // 0 instead.
            const int offset = source * 320 + x + pan;
            const std::uint8_t index = offset < 64000 ? vram[offset] : 0;
            out[0] = rgb[index * 3];
            out[1] = rgb[index * 3 + 1];
            out[2] = rgb[index * 3 + 2];
        }
    }
}

}  // namespace

Picture ScanOut::render(bool withCursor, std::int64_t atNs) const {
    Picture picture;
    if (video_.mode() == 0x13) {
        renderGraphics(video_, crtc_, dac_.levels(), picture);
    } else if (video_.mode() == 0x12) {
        picture.width = 640;
        picture.height = 480;
        picture.aspectHeight = 480;
        picture.rgb.assign(640 * 480 * 3, 0);
    } else {
        renderText(video_, dac_.levels(), withCursor, atNs, picture);
    }
    return picture;
}

namespace {

// Same layout as renderText, but each byte is a colour-table index, not RGB, so the palette stays
// separate. The indices have already gone through textColourEntry: attribute colour 6 is written
// as 20. `out` must hold 640x400 bytes.
void indexText(const Video& video, bool withCursor, std::int64_t nowNs, std::uint8_t* out) {
    const auto& font = image::font8x8();
    for (int row = 0; row < Video::textRows; ++row) {
        for (int column = 0; column < Video::textColumns; ++column) {
            const std::uint16_t cell = video.cells()[row * Video::textColumns + column];
            const std::uint8_t attribute = cell >> 8;
            const auto fg = static_cast<std::uint8_t>(textColourEntry[attribute & 15]);
            const auto bg = static_cast<std::uint8_t>(textColourEntry[(attribute >> 4) & 7]);
            for (int y = 0; y < 16; ++y) {
                const std::uint8_t bits = font[(cell & 0xFF) * 8 + y / 2];
                std::uint8_t* line = out + (row * 16 + y) * 640 + column * 8;
                for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
    // The cursor goes last, over the finished cells. It is on in even blink periods: from 0 to
    // about 228 ms, then off until about 457 ms.
    if (!withCursor || !video.cursorVisible() || (nowNs / cursorBlinkNs) % 2 != 0) return;
    const int row = video.cursorRow(), column = video.cursorColumn();
    if (row < 0 || row >= Video::textRows || column < 0 || column >= Video::textColumns) return;
    const std::uint8_t attribute = video.cells()[row * Video::textColumns + column] >> 8;
    for (int y = 13; y < 15; ++y)
        std::fill_n(out + (row * 16 + y) * 640 + column * 8, 8,
                    static_cast<std::uint8_t>(textColourEntry[attribute & 15]));
}

// Each of `n` pixels twice side by side; the pointers never alias, so this is done many at a time.
void doublePixels(const std::uint8_t* __restrict from, int n, std::uint8_t* __restrict to) {
    for (int x = 0; x < n; ++x) to[2 * x] = to[2 * x + 1] = from[x];
}

// Each of the 400 scan lines from its row of video memory, as renderGraphics finds it; what lies
// below the picture is colour 0.
void indexGraphics(const Video& video, const Crtc& crtc, std::uint8_t* out) {
    const int maxScan = crtc.reg(9) & 31;
    const int pan = ((crtc.reg(8) >> 5) & 3) * 4;
    int row = 0, counter = crtc.reg(8) & 31;
    int lastRow = -1;  // the row the line before shows: a doubled line is a copy of it
    const std::uint8_t* vram = video.vram();
    for (int line = 0; line < 400; ++line, out += 640) {
        if (row >= 200) {
            std::fill_n(out, 640, 0);
        } else if (row == lastRow) {
            std::copy_n(out - 640, 640, out);
        } else {
            const int start = row * 320 + pan;
            const int inside = std::clamp(64000 - start, 0, 320);
            doublePixels(vram + start, inside, out);
            std::fill(out + 2 * inside, out + 640, 0);
            lastRow = row;
        }
        if (counter == maxScan) {
            counter = 0;
            ++row;
        } else {
            counter = (counter + 1) & 31;
        }
    }
}

}  // namespace

void ScanOut::renderIndexed(std::vector<std::uint8_t>& pixels, bool withCursor,
                            std::int64_t atNs) const {
    // Every pixel is written below but in mode 12h's blank: a buffer used before is not cleared.
    pixels.resize(static_cast<std::size_t>(indexedWidth) * indexedHeight);
    if (video_.mode() == 0x12)
        std::fill(pixels.begin(), pixels.end(), 0);
    else if (video_.mode() == 0x13)
        indexGraphics(video_, crtc_, pixels.data());
    else
        indexText(video_, withCursor, atNs, pixels.data());
}

TextScreen ScanOut::textScreen() const {
    TextScreen text;
    if (!video_.graphics()) text.cells = video_.cells();
    text.cursorRow = video_.cursorRow();
    text.cursorColumn = video_.cursorColumn();
    text.cursorVisible = video_.cursorVisible();
    text.dac = dac_.levels().data();
    return text;
}

void ScanOut::captureState(std::vector<std::uint8_t>& state, bool withBlink,
                           std::int64_t atNs) const {
    state.clear();
    state.push_back(static_cast<std::uint8_t>(video_.mode()));
    if (video_.mode() == 0x13) {
        state.insert(state.end(), video_.vram(), video_.vram() + Video::vramBytes);
        state.push_back(crtc_.reg(8));
        state.push_back(crtc_.reg(9));
    } else {
        const auto* cells = reinterpret_cast<const std::uint8_t*>(video_.cells());
        state.insert(state.end(), cells, cells + Video::textColumns * Video::textRows * 2);
        state.push_back(static_cast<std::uint8_t>(video_.cursorRow()));
        state.push_back(static_cast<std::uint8_t>(video_.cursorColumn()));
        const int phase = withBlink ? 1 + static_cast<int>(atNs / cursorBlinkNs % 2) : 1;
        state.push_back(video_.cursorVisible() ? static_cast<std::uint8_t>(phase) : 0);
    }
    state.insert(state.end(), dac_.levels().begin(), dac_.levels().end());
}

}  // namespace platform
