#include "tools/flic/quantise.h"

#include <libimagequant.h>

#include <cstdlib>

// From libgomp, the OpenMP runtime libimagequant runs on (omp.h is the compiler's own and may
// belong to another runtime).
extern "C" void omp_set_num_threads(int threads);

namespace flictool {

struct Quantiser::State {
    QuantiseOptions options;
    liq_attr* attr = nullptr;
    liq_histogram* histogram = nullptr;
    liq_result* shared = nullptr;
    // The shared palette as chosen. Remapping a picture refines a copy of it to that picture's
    // pixels, so the colours libimagequant gives after each remap differ by a few entries from
    // picture to picture; every picture is given these instead, one palette for all.
    // Held apart, and only by a shared palette: a State a kilobyte larger, made for every
    // picture quantised on its own, made glibc hand the heap's top back and fault it in again
    // for each picture (16 times the page faults, a tenth more time).
    std::unique_ptr<liq_palette> chosen;
};

namespace {

// The caller destroys the image. The picture must outlive it, because the library keeps a pointer
// to the pixels.
liq_image* imageOf(liq_attr* attr, const image::ColourPicture& picture) {
    // libimagequant only reads the pixels; its interface takes them as writable.
    return liq_image_create_rgba(attr, const_cast<std::uint8_t*>(picture.rgba.data()),
                                 picture.width, picture.height, 0);
}

// Writes `image` remapped by `result` as RGBA into `out`, in the colours of `palette` when it
// is given and else in the palette the remapping left.
bool writeRemapped(liq_result* result, liq_image* image, const image::ColourPicture& picture,
                   image::ColourPicture& out, const liq_palette* palette = nullptr) {
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    std::vector<std::uint8_t> indices(pixels);
    if (liq_write_remapped_image(result, image, indices.data(), indices.size()) != LIQ_OK)
        return false;
    if (!palette) palette = liq_get_palette(result);
    out.width = picture.width;
    out.height = picture.height;
    out.indexed = false;
    out.bitDepth = 8;
    out.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const liq_color& c = palette->entries[indices[i]];
        std::uint8_t* p = out.rgba.data() + i * 4;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
    }
    return true;
}

}  // namespace

void quantiseInOneThread() {
    if (!std::getenv("OMP_NUM_THREADS")) omp_set_num_threads(1);
}

Quantiser::Quantiser(QuantiseOptions options) : state_(std::make_unique<State>()) {
    state_->options = options;
    state_->attr = liq_attr_create();
    liq_set_max_colors(state_->attr, 256);
    // An animation quantises picture after picture: speed 8 takes about an eighth of the time
    // of the default 4 for an error larger by about 2% on video stills.
    liq_set_speed(state_->attr, 8);
}

Quantiser::~Quantiser() {
    if (state_->shared) liq_result_destroy(state_->shared);
    if (state_->histogram) liq_histogram_destroy(state_->histogram);
    if (state_->attr) liq_attr_destroy(state_->attr);
}

void Quantiser::add(const image::ColourPicture& picture) {
    if (!state_->histogram) state_->histogram = liq_histogram_create(state_->attr);
    liq_image* image = imageOf(state_->attr, picture);
    if (!image) return;
    liq_histogram_add_image(state_->histogram, state_->attr, image);
    liq_image_destroy(image);
}

bool Quantiser::choose() {
    if (!state_->histogram) return false;
    if (liq_histogram_quantize(state_->histogram, state_->attr, &state_->shared) != LIQ_OK) {
        state_->shared = nullptr;
        return false;
    }
    liq_set_dithering_level(state_->shared, state_->options.dither ? 1.0f : 0.0f);
    state_->chosen = std::make_unique<liq_palette>(*liq_get_palette(state_->shared));
    return true;
}

std::vector<std::uint32_t> Quantiser::colours() const {
    std::vector<std::uint32_t> rgb;
    for (unsigned i = 0; state_->chosen && i < state_->chosen->count; ++i) {
        const liq_color& c = state_->chosen->entries[i];
        rgb.push_back(static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b);
    }
    return rgb;
}

bool Quantiser::remap(const image::ColourPicture& picture, image::ColourPicture& out) {
    liq_image* image = imageOf(state_->attr, picture);
    if (!image) return false;
    bool ok = false;
    if (state_->shared) {
        ok = writeRemapped(state_->shared, image, picture, out, state_->chosen.get());
    } else {
        liq_result* own = nullptr;
        if (liq_image_quantize(image, state_->attr, &own) == LIQ_OK) {
            liq_set_dithering_level(own, state_->options.dither ? 1.0f : 0.0f);
            ok = writeRemapped(own, image, picture, out);
            liq_result_destroy(own);
        }
    }
    liq_image_destroy(image);
    return ok;
}

}  // namespace flictool
