#include "platform/backend.h"
namespace platform {
std::unique_ptr<Backend> makeWindowBackend(const BackendOptions&) { return makeHeadlessBackend(); }
}  // namespace platform
