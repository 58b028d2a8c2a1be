// The dialogue box: a see-through blue panel across the lower screen, framed in three greys,
// into which a line of dialogue is typed in the bitmap font, with the speaker's portrait and
// name plate above its left end.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace game {

struct GameState;

inline constexpr std::size_t portraitBufferBytes = 1801 * 4;  // 1801 cells of 32 bits

// Where the box puts things (screen pixels).
inline constexpr int penStartX = 6, penStartY = 140;
inline constexpr int penWrapX = 305;    // past this the pen starts a new line...
inline constexpr int lineSpacing = 10;  // ...this far down: 38 characters to a line
inline constexpr int portraitX = 5, portraitY = 72;
inline constexpr int nameX = 73, nameY = 124;

// The control characters of a dialogue text: the portrait frame each shows and how long it
// holds the typing.
struct Cue {
    char code;
    int frame;
    float pauseMs;
};
inline constexpr std::array<Cue, 9> cues{{
    {16, 4, 250},
    {17, 5, 250},
    {18, 6, 2000},
    {4, 7, 2500},
    {5, 8, 2500},
    {19, 9, 2000},
    {20, 10, 50},
    {21, 11, 50},
    {3, 3, 3000},
}};

inline std::optional<Cue> cueFor(char c) {
    for (const Cue& cue : cues)
        if (cue.code == c) return cue;
    return std::nullopt;
}

// Shows TEXT in the dialogue box and returns when done.
//
// PIC names the speaker: "" shows no portrait and no name plate; otherwise the name is drawn
// upper-cased on the plate and the portrait frames are DIRECTORY + "pics\" + PIC + frame number
// + ".pic" (a missing one is error 53 when first shown, one larger than the portrait buffer
// error 5). While typing, a letter, digit or mark shows frame 2, a space frame 1, and the
// control characters 16, 17, 18, 4, 5, 19, 20, 21 and 3 show frames 4 to 11 and 3 with their
// pauses, taking no room. Each character is followed by DELAY 25 until a key is pressed.
//
// COPY "n" leaves the box on the screen instead of saving the screen in BUFFER2 and putting it
// back; PAWS "n" returns when the text is typed instead of waiting for a key. Both buffers are
// used as scratch and rebuilt from the map (DRAWMAP 0, 0) at the end.
void TEXTBOX(GameState& state, std::string_view TEXT, std::string_view PIC, std::string_view COPY,
             std::string_view PAWS);

}  // namespace game
