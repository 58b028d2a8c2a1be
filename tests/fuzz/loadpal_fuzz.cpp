// Any file as a palette: LOADPAL on a headless PC. A BASIC error (input past end, an overflowing
// field) is an expected outcome; anything else is a fault.
#include "fuzz_support.h"
#include "game/palette/palette_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Harness harness("loadpal-fuzz", "fuzz.pal");
    // In the input's folder, its name is one look-up.
    static bool entered = (harness.pc.dos().chdir(harness.folder), true);
    (void)entered;
    harness.write(data, size);
    fuzz::expectingBasicErrors([] { game::LOADPAL(harness.pc, "fuzz.pal"); });
    return 0;
}
