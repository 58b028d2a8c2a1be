#include "platform/host/output_status.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> anOutputFailed = false;

}  // namespace

void noteOutputFailed() {
    anOutputFailed = true;
}

bool outputFailed() {
    return anOutputFailed;
}

int exitStatus(int status) {
    return status == 0 && anOutputFailed ? outputFailedStatus : status;
}

}  // namespace platform
