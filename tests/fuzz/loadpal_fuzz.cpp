// Any file as a palette: LOADPAL on a headless PC. A BASIC error (input past end, an overflowing
// field) is an expected outcome; anything else is a fault.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/palette/palette_store.h"
#include "platform/errors.h"
#include "platform/pc.h"

namespace {

struct Fixture {
    Fixture() : pc(options()) {
        char folderName[] = "/tmp/tavro-loadpal-fuzz-XXXXXX";
        if (!::mkdtemp(folderName)) std::abort();
        folder = folderName;
        file = folder + "/fuzz.pal";
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static platform::PcOptions options() {
        platform::PcOptions o;
        o.video = platform::VideoKind::Headless;
        o.clock = platform::ClockKind::Virtual;
        o.audio.kind = platform::AudioKind::None;
        return o;
    }
    platform::Pc pc;
    std::string folder;
    std::string file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    std::FILE* out = std::fopen(fixture.file.c_str(), "wb");
    if (!out) std::abort();
    if (size && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
    try {
        game::LOADPAL(fixture.pc, fixture.file);
    } catch (const platform::BasicError&) {
    }
    return 0;
}
