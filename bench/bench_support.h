// What the benchmarks share: a headless PC on the virtual clock, so waits cost no host time.
#pragma once

#include "platform/pc/pc.h"

namespace bench {

inline platform::PcOptions headless() {
    platform::PcOptions options;
    options.video = platform::VideoKind::Headless;
    options.clock = platform::ClockKind::Virtual;
    options.audio.kind = platform::AudioKind::None;
    return options;
}

}  // namespace bench
