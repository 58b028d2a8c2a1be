#include <chrono>
#include <thread>

#include "platform/backends/backend.h"

namespace platform {
namespace {
// No screen and no keyboard: keys come only from the input script.
class HeadlessBackend : public Backend {
public:
    void present(const Picture&, const TextScreen&) override {}
    void pollEvents(EventSink&) override {}
    void waitEvents(int timeoutMs, EventSink&) override {
        if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    }
    bool interactive() const override { return false; }
};
}  // namespace
std::unique_ptr<Backend> makeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}
}  // namespace platform
