// What the interaction tests share: a headless machine on the virtual clock with a game state
// whose DIRECTORY is a scratch data tree, writers for the image files of that tree, and a
// reader that turns the dialogue box on the screen (or in a screenshot) back into text.
//
// The test font draws every glyph as a solid 6 x 7 block (its bottom-right pixel transparent)
// in the palette index equal to the character's upper-case code, so the character typed at a
// pen position can be read back from the top-left pixel there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../support/test_pc.h"
#include "game/core/state.h"
#include "game/core/timing.h"
#include "game/graphics/surface.h"
#include "game/interaction/font.h"
#include "game/interaction/kept_images.h"
#include "image/png.h"
#include "platform/dos/errors.h"
#include "platform/pc/pc.h"

namespace interaction_test {

inline constexpr int glyphWidth = 6, glyphHeight = 7;

// An image file: the mark, segment, offset, length, then the data.
inline std::string imageFile(const std::vector<std::uint8_t>& data, std::uint16_t segment = 0,
                             std::uint16_t offset = 0) {
    std::string file(1, '\xFD');
    for (const std::uint16_t word : {segment, offset, static_cast<std::uint16_t>(data.size())}) {
        file += static_cast<char>(word & 0xFF);
        file += static_cast<char>(word >> 8);
    }
    file.append(data.begin(), data.end());
    return file;
}

// A sprite block of one colour, optionally with its bottom-right pixel transparent.
inline std::vector<std::uint8_t> solidBlock(int width, int height, std::uint8_t colour,
                                            bool transparentCorner = false) {
    std::vector<std::uint8_t> block = game::makeBlock(width, height, colour);
    if (transparentCorner) game::setBlockPixel(block, width - 1, height - 1, 0);
    return block;
}

inline std::string spriteFile(int width, int height, std::uint8_t colour) {
    return imageFile(solidBlock(width, height, colour));
}

// The characters of the test font and their glyph files.
inline const std::string& fontCharacters() {
    static const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,'!?";
    return characters;
}

// Colours of the test palette: every entry a different red/green pair, all of blue level 40,
// so that a screenshot gives the indices back and the dialogue panel is one shade.
inline constexpr int testBlue = 40;
inline void setTestPalette(platform::Pc& pc) {
    pc.dac().setWriteIndex(0);
    for (int i = 0; i < 256; ++i) {
        pc.dac().writeData(static_cast<std::uint8_t>(i & 63));
        pc.dac().writeData(static_cast<std::uint8_t>((i >> 6) * 21));
        pc.dac().writeData(testBlue);
    }
}

inline std::vector<std::uint8_t> dacLevels(platform::Pc& pc) {
    const auto& levels = pc.dac().levels();
    return {levels.begin(), levels.end()};
}

// A machine, a game state and a data tree with the test font. Call boot() (with an input
// script, if the test needs keys at given times) before using pc() or state().
class Rig {
public:
    Rig() {
        for (const char c : fontCharacters())
            writeTree(
                "font/" + game::glyphFile(c),
                imageFile(solidBlock(glyphWidth, glyphHeight, static_cast<std::uint8_t>(c), true)));
    }

    void writeTree(const std::string& relative, const std::string& content) const {
        tree_.write(relative, content);
    }
    void removeTree(const std::string& relative) const {
        std::filesystem::remove(tree_.path() / relative);
    }
    std::string treePath(const std::string& relative = "") const {
        return (tree_.path() / relative).string();
    }

    // `midi`: the music driver, when not the silent one the options ask for.
    void boot(const std::string& script = "", std::unique_ptr<platform::MidiDriver> midi = {}) {
        platform::PcOptions options = testing_pc::scriptedOptions(tree_, script, "input.txt");
        std::filesystem::create_directories(tree_.path() / "shots");
        options.shotsDir = treePath("shots");
        pc_ = std::make_unique<platform::Pc>(options, std::move(midi));
        state_ = std::make_unique<game::GameState>(*pc_);
        state_->DIRECTORY = tree_.str() + "\\";
        pc_->video().setMode(0x13);
        setTestPalette(*pc_);
        game::DELAY(state_->kernel, 1);  // the first DELAY of a run only calibrates
    }

    platform::Pc& pc() { return *pc_; }
    game::GameState& state() { return *state_; }
    game::SurfaceView screen() { return game::screenView(*pc_); }
    std::uint8_t pixel(int x, int y) { return screen()[static_cast<std::size_t>(y * 320 + x)]; }
    std::int64_t nowNs() { return pc_->clock().nowNs(); }

    // Machine time that an action takes.
    std::int64_t timeOf(const std::function<void()>& action) {
        return testing_pc::machineTimeOf(*pc_, action);
    }

    // The palette indices of a screenshot taken with the test palette.
    std::vector<std::uint8_t> shot(const std::string& name) const {
        image::Picture picture;
        if (!image::readPng(treePath("shots/" + name + ".png"), picture)) return {};
        std::vector<std::uint8_t> indices(game::surfaceSize);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const std::uint8_t* rgb = picture.pixel(x, y);
                const int red = rgb[0] >> 2, green = (rgb[1] >> 2) / 21;
                indices[static_cast<std::size_t>(y * 320 + x)] =
                    static_cast<std::uint8_t>(red + 64 * green);
            }
        }
        return indices;
    }

private:
    testing_pc::ScratchFolder tree_;
    std::unique_ptr<platform::Pc> pc_;
    std::unique_ptr<game::GameState> state_;
};

// ---------------------------------------------------------------------------------------------
// Reading the dialogue box back.

inline bool isGlyphColour(std::uint8_t index) {
    return fontCharacters().find(static_cast<char>(index)) != std::string::npos;
}

// What a dialogue box shows: the name on its plate and the typed text, upper-case, lines run
// together, trailing blanks dropped.
struct ShownLine {
    std::string speaker;
    std::string text;
    bool operator==(const ShownLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownLine& line) {
    return out << "[" << line.speaker << "] \"" << line.text << "\"";
}

inline std::string trimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

inline ShownLine readBox(const std::vector<std::uint8_t>& screen) {
    const auto at = [&](int x, int y) { return screen[static_cast<std::size_t>(y * 320 + x)]; };
    ShownLine shown;
    for (int x = 73; x < 160 && isGlyphColour(at(x, 124)); x += 8)
        shown.speaker += static_cast<char>(at(x, 124));
    for (int y = 140; y + glyphHeight <= 200; y += 10) {
        for (int x = 6; x <= 302; x += 8)
            shown.text += isGlyphColour(at(x, y)) ? static_cast<char>(at(x, y)) : ' ';
    }
    shown.text = trimmedRight(shown.text);
    return shown;
}

// What a line of dialogue should look like in the box: upper-case, cues taking no room, and
// characters without a glyph blank.
inline ShownLine expectedBox(std::string_view speaker, std::string_view text) {
    ShownLine line{game::upperCase(speaker), ""};
    for (const char c : game::upperCase(text)) {
        if (static_cast<unsigned char>(c) < ' ') continue;
        line.text += isGlyphColour(static_cast<std::uint8_t>(c)) ? c : ' ';
    }
    line.text = trimmedRight(line.text);
    return line;
}

}  // namespace interaction_test
