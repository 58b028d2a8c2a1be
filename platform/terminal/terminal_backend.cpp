/*
 * Hands out the headless backend as the terminal one, ignoring the options.
 */
#include "platform/backend.h"
namespace platform {
std::unique_ptr<Backend> makeTerminalBackend(const BackendOptions&) { return makeHeadlessBackend(); }
}  // namespace platform
