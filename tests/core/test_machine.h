// What the kernel's tests share: a headless PC on the virtual clock with its kernel context.
#pragma once

#include <utility>

#include "../support/test_pc.h"
#include "game/core/kernel.h"
#include "platform/pc/pc.h"

namespace kernel_test {

// A headless machine and the kernel context on it.
struct Machine {
    explicit Machine(platform::PcOptions options = testing_pc::headlessOptions())
        : pc(std::move(options)), kernel(pc) {}
    platform::Pc pc;
    game::Kernel kernel;
};

}  // namespace kernel_test
