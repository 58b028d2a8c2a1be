// Any bytes through the whole FLI/FLC decode path: first as the data of one frame (the first two
// bytes give the chunk count), then as a file on a headless PC, walked for one pass from the open
// file and again from its copy in extended memory, every frame decoded into a picture. Nothing
// may be read or written out of bounds, and every walk must end.
#include <vector>

#include "flic/flic.h"
#include "fuzz_support.h"
#include "player/pc_sources.h"

namespace {

struct Fixture : fuzz::Harness {
    // 64 KB of XMS: room for a copy of any input (max_len is 16 KB), while a header's size can
    // still exceed it. The input's folder is the current one, so its name is one look-up.
    Fixture() : fuzz::Harness("flic-fuzz", "fuzz.fli", 64) { pc.dos().chdir(folder); }
    // Exactly sized, so that the sanitizer sees any access outside them.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(flic::pictureSize);
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(flic::frameBufferSize + 1);
};

void walk(flic::ByteSource& source, const flic::FileHeader& header, Fixture& f) {
    flic::Picture picture(f.pixels.data(), flic::pictureSize);
    flic::PaletteSink colours;
    flic::walkPass(source, header, f.buffer, &picture, &colours, [](const flic::PassFrame& frame) {
        flic::hasColourChunk(frame.data, frame.record->chunks);
        flic::chunkTypes(frame.data, frame.record->chunks);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture f;
    if (size >= 2) {
        const std::vector<std::uint8_t> frame(data + 2, data + size);
        flic::PaletteSink colours;
        flic::decodeFrame(frame, static_cast<std::uint16_t>(data[0] | data[1] << 8),
                          flic::Picture(f.pixels.data(), flic::pictureSize), &colours);
    }

    f.write(data, size);
    platform::DosFile& file = f.pc.dos().open(1, "fuzz.fli", platform::FileMode::ReadOnly);
    flic::FileSource fromFile(file);
    if (const auto header = flic::readHeader(fromFile)) {
        walk(fromFile, *header, f);
        std::uint16_t handle = 0;
        std::uint32_t copied = 0;
        auto copy = flic::XmsCopyResult::NotEnoughXms;
        try {
            copy = flic::copyToXms(file, f.pc.xms(), header->size, f.buffer, handle, copied);
        } catch (const flic::XmsFailure&) {
            // A file longer than its header's size does not fit its block: an expected outcome.
        }
        if (copy == flic::XmsCopyResult::Copied) {
            // Reads from the copy stay inside the block, so they never fail.
            flic::XmsSource fromXms(f.pc.xms(), handle, header->size, copied);
            walk(fromXms, *header, f);
            f.pc.xms().release(handle);
        }
    }
    f.pc.dos().close(1);
    return 0;
}
