// A recording as the PC makes one, made in code: 640x400 frames of 320x200 pictures doubled both
// ways, a drawn scene, a sprite moving over it a few pixels a frame, a fade of the colours alone,
// a cut to another scene and moves there.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "flic/flic.h"

namespace bench {

inline constexpr flic::Size recordSize{640, 400};
using Palette = std::array<std::uint8_t, 768>;

// A 320x200 picture of `scene`: bands, boxes and a dither; the second scene's lower half is a
// texture of single pixels, so the cut to it takes more than a record the player can hold.
inline std::vector<std::uint8_t> drawnScene(int scene) {
    std::vector<std::uint8_t> p(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            auto c = static_cast<std::uint8_t>(16 + (y / (8 + scene)) % 32);
            if ((x / 40 + y / 50 + scene) % 3 == 0) c = static_cast<std::uint8_t>(80 + x / 20);
            if ((x + y) % 7 == 0 && y > 120) c = static_cast<std::uint8_t>(c + 1);
            if (scene == 1 && y >= 100)
                c = static_cast<std::uint8_t>((x * 7 + y * 13 + x * y) % 29);
            p[y * 320 + x] = c;
        }
    return p;
}

inline void drawSprite(std::vector<std::uint8_t>& p, int x0, int y0) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 24; ++x)
            if ((x - 12) * (x - 12) + (y - 16) * (y - 16) / 2 < 130)
                p[(y0 + y) * 320 + x0 + x] = static_cast<std::uint8_t>(200 + (x + y) % 5);
}

inline flic::Frame doubled(const std::vector<std::uint8_t>& p, const Palette& palette) {
    flic::Frame frame{std::vector<std::uint8_t>(recordSize.pixels()), palette, false};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) frame.pixels[y * 640 + x] = p[(y / 2) * 320 + x / 2];
    return frame;
}

inline std::vector<flic::Frame> recordedSequence() {
    Palette palette{};
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i * 5 + i / 3) % 64);
    std::vector<flic::Frame> frames;
    for (int scene = 0; scene < 2; ++scene) {
        const auto background = drawnScene(scene);
        frames.push_back(doubled(background, palette));
        for (int n = 0; n < 40; ++n) {
            auto p = background;
            drawSprite(p, 20 + n * 6, 60 + n * 2 + scene * 20);
            frames.push_back(doubled(p, palette));
        }
        if (scene == 1) break;
        for (int step = 0; step < 16; ++step) {
            for (auto& level : palette) level = static_cast<std::uint8_t>(level * 7 / 8);
            frames.push_back(frames.back());
            frames.back().palette = palette;
        }
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i * 3 + i / 5) % 64);
    }
    return frames;
}

// Times `encodeAll(frames, format)`, which writes the records of the sequence and gives their
// count and bytes, once per iteration; the format is FLC for an argument of 1, else FLI.
template <typename EncodeAll>
void timeRecords(benchmark::State& state, EncodeAll encodeAll) {
    const auto frames = recordedSequence();
    const auto format = state.range(0) ? flic::Format::Flc : flic::Format::Fli;
    std::int64_t records = 0, bytes = 0;
    for (auto _ : state) {
        const auto [count, size] = encodeAll(frames, format);
        records += count;
        bytes += size;
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["bytes/record"] = static_cast<double>(bytes) / static_cast<double>(records);
}

}  // namespace bench
