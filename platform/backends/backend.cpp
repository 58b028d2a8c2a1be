/*
 * Gives backends a default sleep that blocks the calling thread.
 */
#include "platform/backends/backend.h"

#include <chrono>
#include <thread>

namespace platform {

void Backend::sleep(std::int64_t ns) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

}  // namespace platform
