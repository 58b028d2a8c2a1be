// Any file as tavro.cfg: read by the game's configuration reader on a headless PC. A BASIC
// error (input past end, an overflowing number) is an expected outcome; anything else is a fault,
// and the file must be closed again either way.
#include "fuzz_support.h"
#include "setup/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Harness harness("config-fuzz", "tavro.cfg");
    static bool entered = false;
    if (!entered) {
        harness.pc.dos().chdir(harness.folder);
        entered = true;
    }
    harness.write(data, size);
    fuzz::expectingBasicErrors([] { setup::readConfig(harness.pc.dos()); });
    if (harness.pc.dos().isOpen(1)) std::abort();
    return 0;
}
