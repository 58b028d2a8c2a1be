// Pictures of more than 256 colours brought down to a palette of 256 through libimagequant.
// libimagequant is GPL-3, and only this program links it: the codec and the game never do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/indexed_png.h"

namespace flictool {

// Makes libimagequant quantise in the calling thread unless OMP_NUM_THREADS says otherwise.
// Its OpenMP threads cost many times the processor time for the same output: the loops they
// share are short, and libgomp lets idle threads spin after each (waiting is made passive only
// through the environment, read before main). Called before the first Quantiser.
void quantiseInOneThread();

struct QuantiseOptions {
    bool dither = false;  // error diffusion: smoother gradients, noisier deltas
};

// One palette for one picture, or one shared by many (fed them all first).
class Quantiser {
public:
    explicit Quantiser(QuantiseOptions options);
    ~Quantiser();
    Quantiser(const Quantiser&) = delete;
    Quantiser& operator=(const Quantiser&) = delete;

    // Adds a picture (opaque, 8-bit RGBA) to the colours the shared palette is chosen from.
    void add(const image::ColourPicture& picture);
    // Chooses the shared palette from every picture added; false when libimagequant fails.
    bool choose();
    // The shared palette's colours as 0xRRGGBB (choose() first).
    std::vector<std::uint32_t> colours() const;
    // The picture in the colours of the shared palette (choose() first), or of a palette of its
    // own when nothing was added: RGBA again, at most 256 colours. False when quantising fails.
    bool remap(const image::ColourPicture& picture, image::ColourPicture& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace flictool
