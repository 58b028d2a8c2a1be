// What the screenshots of a whole play are checked against: the game's palette, pictures and
// map, drawn with the game's own routines on a PC of the test's own, and the dialogue box's
// frames, text cells, portrait and name plate as a screenshot shows them.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../support/test_pc.h"
#include "game/core/state.h"
#include "game/graphics/blit.h"
#include "game/graphics/image_file.h"
#include "game/interaction/font.h"
#include "game/interaction/textbox.h"
#include "game/palette/palette_store.h"
#include "game/world/map.h"
#include "game/world/render.h"
#include "game/world/tiles.h"
#include "platform/pc/pc.h"

namespace playthrough {

inline const std::string gameFolder = std::string(TAVRO_GAME_DIR) + "/";

// The dialogue box's portrait cues, as the box itself knows them.
inline std::optional<game::Cue> cue(char c) {
    return game::cueFor(c);
}

using Rgb = std::array<std::uint8_t, 3>;

class Reference {
public:
    Reference() : pc_(testing_pc::headlessOptions()), state_(pc_) {
        state_.DIRECTORY = gameFolder;
        pc_.video().setMode(0x13);
        game::LOADPAL(pc_, gameFolder + "tavro.pal");
        for (int i = 0; i < 256; ++i) pc_.video().vram()[i] = static_cast<std::uint8_t>(i);
        const image::Picture picture = pc_.render();
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* p = picture.pixel(i, 0);
            colours_[static_cast<std::size_t>(i)] = {p[0], p[1], p[2]};
        }
        state_.upcalls.QUIT = [](game::GameState&) { throw std::runtime_error("QUIT"); };
    }

    Rgb colour(int index) const { return colours_[static_cast<std::size_t>(index)]; }

    // The shades of the dialogue panel.
    bool blueShade(const Rgb& c) const {
        for (int i = 146; i <= 158; ++i)
            if (colour(i) == c) return true;
        return false;
    }

    // An image file's sprite block.
    std::vector<std::uint8_t> block(const std::string& file) {
        std::vector<std::uint8_t> bytes(64004);
        game::loadImage(pc_, gameFolder + file, bytes);
        return bytes;
    }

    // The town as the view at (viewX, viewY) shows it, without the player; and which window
    // squares hold an animated tile (their frame depends on how often the map was drawn).
    image::Picture town(int viewX, int viewY, std::set<std::pair<int, int>>& animated) {
        for (int n = 0; n <= game::lastTile; ++n) {
            const std::string file = (n < 10 ? "map/0" : "map/") + std::to_string(n) + ".map";
            game::loadImage(pc_, gameFolder + file, state_.TILES[n]);
        }
        state_.LOC = "tavro";
        game::DOMAP(state_);
        state_.VISIBLEX = static_cast<float>(viewX);
        state_.VISIBLEY = static_cast<float>(viewY);
        game::DRAWMAP(state_, 0, 0);
        game::BLASTCOPY(state_.BUFFER1, game::screenView(pc_));
        for (int y = 0; y < game::windowRows; ++y)
            for (int x = 0; x < game::windowColumns; ++x)
                if (game::isAnimated(state_.MAP(viewX + x, viewY + y))) animated.insert({x, y});
        return pc_.render();
    }

private:
    platform::Pc pc_;
    game::GameState state_;
    std::array<Rgb, 256> colours_{};
};

inline Rgb at(const image::Picture& p, int x, int y) {
    const std::uint8_t* c = p.pixel(x, y);
    return {c[0], c[1], c[2]};
}

// ---------------------------------------------------------------------------------------------
// The dialogue box in a screenshot.

struct Rect {
    int x0, y0, x1, y1;
};

// "" when every pixel of the rectangle's outline has the colour, else where it does not.
inline std::string outlineMismatch(const image::Picture& p, const Reference& ref, Rect r,
                                   int colour) {
    const Rgb want = ref.colour(colour);
    for (int x = r.x0; x <= r.x1; ++x)
        for (int y : {r.y0, r.y1})
            if (at(p, x, y) != want) return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x : {r.x0, r.x1})
            if (at(p, x, y) != want) return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return "";
}

// Three nested outlines, from the inside out.
struct Frame {
    Rect inner;
    std::array<int, 3> colours;
    Rect grown(int by) const {
        return {inner.x0 - by, inner.y0 - by, inner.x1 + by, inner.y1 + by};
    }
};
inline constexpr Frame panelFrame{{4, 138, 316, 180}, {21, 26, 31}};
inline constexpr Frame plateFrame{{71, 122, 158, 133}, {21, 25, 31}};
inline constexpr Frame portraitFrame{{4, 71, 66, 133}, {21, 25, 31}};
inline constexpr Rect plateArea{72, 123, 157, 132};

inline std::string frameMismatch(const image::Picture& p, const Reference& ref, const Frame& f) {
    for (int k = 0; k < 3; ++k) {
        const std::string at =
            outlineMismatch(p, ref, f.grown(k), f.colours[static_cast<std::size_t>(k)]);
        if (!at.empty()) return "outline " + std::to_string(k) + " differs at " + at;
    }
    return "";
}

// Which character cells of the panel (38 to a line, four lines) hold a glyph: any pixel that
// is not one of the panel's blue shades.
inline std::vector<bool> panelCells(const image::Picture& p, const Reference& ref) {
    std::vector<bool> cells(38 * 4, false);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const int x0 = game::penStartX + 8 * static_cast<int>(k % 38);
        const int y0 = game::penStartY + game::lineSpacing * static_cast<int>(k / 38);
        for (int y = y0; y < y0 + game::lineSpacing && !cells[k]; ++y)
            for (int x = x0; x < x0 + 8 && !cells[k]; ++x) cells[k] = !ref.blueShade(at(p, x, y));
    }
    return cells;
}

// The cells a text fills: the cues take no room, every other character one cell, drawn when
// the font has a glyph for it.
inline std::vector<bool> textCells(std::string_view text) {
    std::vector<bool> cells(38 * 4, false);
    std::size_t k = 0;
    for (char c : text) {
        if (cue(c)) continue;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (k < cells.size()) cells[k] = !game::glyphFile(upper).empty();
        ++k;
    }
    return cells;
}

inline std::string cellPicture(const std::vector<bool>& cells) {
    std::string s;
    for (std::size_t k = 0; k < cells.size(); ++k)
        s += (k % 38 == 0 ? "\n  |" : "") + std::string(cells[k] ? "#" : ".");
    return s;
}

// The portrait frame a speaker shows when the text is typed: the last one a character set.
inline int lastPortraitFrame(std::string_view text) {
    int frame = 0;
    for (char c : text) {
        const unsigned char u =
            static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
        if (cue(c))
            frame = cue(c)->frame;
        else if (u >= '!' && u <= 'z')
            frame = 2;
        else if (u == ' ')
            frame = 1;
    }
    return frame;
}

// "" when the picture shows the portrait file at the box's portrait corner.
inline std::string portraitMismatch(const image::Picture& p, Reference& ref,
                                    const std::string& file) {
    const std::vector<std::uint8_t> block = ref.block("pics/" + file);
    const int w = game::blockWidth(block), h = game::blockHeight(block);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(p, game::portraitX + x, game::portraitY + y) !=
                ref.colour(game::blockPixel(block, x, y)))
                return file + " differs at (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return "";
}

// The name plate's glyph pixels, as a set of positions.
inline std::set<std::pair<int, int>> plateGlyphs(const image::Picture& p, const Reference& ref) {
    std::set<std::pair<int, int>> glyphs;
    for (int y = plateArea.y0; y <= plateArea.y1; ++y)
        for (int x = plateArea.x0; x <= plateArea.x1; ++x)
            if (!ref.blueShade(at(p, x, y))) glyphs.insert({x, y});
    return glyphs;
}

}  // namespace playthrough
