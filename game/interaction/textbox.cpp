/*
 * Shows one piece of dialogue over the current screen and types it out while the portrait changes
 * with the characters. TEXTBOX sets the order: save the screen, build the tinted picture in
 * BUFFER1, show it, draw the frames and name directly on the screen, type, then restore. Box lives
 * for one call and holds the pen and the portrait buffer, so each dialogue starts at the panel's
 * top left. BUFFER1 and BUFFER2 lose their contents on the way, which is why the map is drawn
 * again last.
 */
#include "game/interaction/textbox.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/core/state.h"
#include "game/core/timing.h"
#include "game/graphics/blit.h"
#include "game/graphics/drawing.h"
#include "game/interaction/font.h"
#include "game/interaction/kept_images.h"
#include "game/palette/fades.h"
#include "game/world/render.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

constexpr float typingDelayMs = 25;

struct Area {
    int x1, y1, x2, y2;
};

// Three one-pixel outlines around an area, from the inside out.
struct Frame {
    std::array<Area, 3> outlines;
    std::array<std::int16_t, 3> colours;
};

constexpr Area panelArea{5, 139, 315, 179};
constexpr Frame panelFrame{{{{4, 138, 316, 180}, {3, 137, 317, 181}, {2, 136, 318, 182}}},
                           {21, 26, 31}};
constexpr Area namePlateArea{72, 123, 157, 132};
constexpr Frame namePlateFrame{{{{71, 122, 158, 133}, {70, 121, 159, 134}, {69, 120, 160, 135}}},
                               {21, 25, 31}};
// The innermost corner (4, 71) lies one pixel up and left of portraitX, portraitY (5, 72), so the
// frame and the portrait position have to be moved together.
constexpr Frame portraitFrame{{{{4, 71, 66, 133}, {3, 70, 67, 134}, {2, 69, 68, 135}}},
                              {21, 25, 31}};

constexpr int letterFrame = 2;
constexpr int spaceFrame = 1;

// The blue level of every colour-table entry, read back through the ports.
using BlueLevels = std::array<std::uint8_t, 256>;

BlueLevels readBlueLevels(platform::Dac& dac) {
    BlueLevels blue{};
    for (int entry = 0; entry < 256; ++entry) {
        // The port hands out red, green and blue in turn, so the two unwanted levels must be read
        // to reach the blue one.
        dac.setReadIndex(static_cast<std::uint8_t>(entry));
        dac.readData();  // red
        dac.readData();  // green
        blue[static_cast<std::size_t>(entry)] = dac.readData();
    }
    return blue;
}

// The area as the matching shades of the blue ramp: what the screen shows there, seen through
// blue glass.
void shade(ConstSurfaceView screen, SurfaceView to, const Area& area, const BlueLevels& blue) {
    for (int y = area.y1; y <= area.y2; ++y) {
        for (int x = area.x1; x <= area.x2; ++x) {
            // The pixel is a colour-table index, and its blue level picks the shade: a pixel whose
            // entry has blue 12 becomes 158 - 11 / 5 = 156. Both edges of the area are included.
            const std::uint8_t index = screen[static_cast<std::size_t>(y * surfaceWidth + x)];
            BLASTPSET(to, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      BLUESHADE(blue[index]));
        }
    }
}

void outline(SurfaceView screen, const Area& a, std::int16_t colour) {
    drawLine(screen, a.x1, a.y1, a.x2, a.y1, colour);
    drawLine(screen, a.x2, a.y1, a.x2, a.y2, colour);
    drawLine(screen, a.x2, a.y2, a.x1, a.y2, colour);
    drawLine(screen, a.x1, a.y2, a.x1, a.y1, colour);
}

void draw(SurfaceView screen, const Frame& frame) {
    for (std::size_t i = 0; i < frame.outlines.size(); ++i)
        outline(screen, frame.outlines[i], frame.colours[i]);
}

// One box on the screen: the speaker and the typing pen.
class Box {
public:
    Box(GameState& state, std::string_view PIC)
        : state_(state), pic_(PIC), portrait_(portraitBufferBytes) {}

    bool hasSpeaker() const { return !pic_.empty(); }

    // Sets PICNUM and draws that portrait frame, opaque; nothing without a speaker.
    void showFrame(int number) {
        // Without a speaker PICNUM keeps its old value.
        if (!hasSpeaker()) return;
        state_.PICNUM = static_cast<float>(number);
        state_.pc.dos().chdir(state_.DIRECTORY + "pics");
        loadKeptImage(state_, pic_ + std::to_string(number) + ".pic", portrait_);
        putBlock(screenView(state_.pc), portrait_, portraitX, portraitY);
    }

    void type(char c) {
        // Upper case is used only for the tests; FONT receives the character as written.
        const char upper = upperCase(std::string_view(&c, 1))[0];
        if (const std::optional<Cue> cue = cueFor(upper)) {
            showFrame(cue->frame);
            // Cancels the advance made below, so the pen ends where it was and a cue cannot cause
            // a line wrap.
            FONTX -= glyphAdvance;  // a cue takes no room
            DELAY(state_.kernel, cue->pauseMs);
        } else if (upper >= '!' && upper <= 'z') {
            FONT(state_, std::string_view(&c, 1), FONTX, FONTY);
            showFrame(letterFrame);
        } else if (upper == ' ') {
            showFrame(spaceFrame);
        }
        // Characters that match no branch draw nothing but still take up a column.
        FONTX += glyphAdvance;
        // The wrap goes by pen position alone and can split a word. Lines start at 140, 150, 160
        // and 170; a fifth would start at 180, below the panel's last row, 179.
        if (FONTX > penWrapX) {
            FONTX = penStartX;
            FONTY += lineSpacing;
        }
    }

private:
    GameState& state_;
    std::string pic_;
    std::vector<std::uint8_t> portrait_;
    float FONTX = penStartX;
    float FONTY = penStartY;
};

}  // namespace

void TEXTBOX(GameState& state, std::string_view TEXT, std::string_view PIC, std::string_view COPY,
             std::string_view PAWS) {
    platform::Pc& pc = state.pc;
    const SurfaceView screen = screenView(pc);
    const bool restore = COPY != "n";
    Box box(state, PIC);

    if (restore) BLASTCOPY(screen, state.BUFFER2);
    CLEARINKEY(pc);
    // BUFFER1 takes the whole screen, not just the tinted areas, because all of it is copied back
    // below.
    BLASTCOPY(screen, state.BUFFER1);
    const BlueLevels blue = readBlueLevels(pc.dac());
    shade(screen, state.BUFFER1, panelArea, blue);
    if (box.hasSpeaker()) shade(screen, state.BUFFER1, namePlateArea, blue);
    BLASTCOPY(state.BUFFER1, screen);
    draw(screen, panelFrame);
    if (box.hasSpeaker()) {
        draw(screen, namePlateFrame);
        draw(screen, portraitFrame);
        FONT(state, PIC, nameX, nameY);
    }

    // Drops keys pressed before typing starts, which would otherwise set skip at the first
    // character.
    CLEARINKEY(pc);
    bool skip = false;  // a key pressed while typing drops the typing delay for the rest
    for (const char c : std::string(TEXT)) {
        box.type(c);
        if (pc.keyboard().poll()) skip = true;
        // Skipping removes only this delay; the pauses of cues are made inside Box::type and still
        // run.
        if (!skip) DELAY(state.kernel, typingDelayMs);
    }
    // Without this, the key that hurried the typing could also count as the one that closes the
    // box.
    CLEARINKEY(pc);
    if (PAWS != "n") pc.keyboard().waitKey();
    // The saved screen has to go back before DRAWMAP, which reuses BUFFER2.
    if (restore) BLASTCOPY(state.BUFFER2, screen);
    DRAWMAP(state, 0, 0);
}

}  // namespace game
