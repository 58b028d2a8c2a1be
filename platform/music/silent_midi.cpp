// The driver that plays nothing, the same for every host's music driver (midi.cpp, the web
// page's).
#include "platform/music/midi.h"

namespace platform {

namespace {
class SilentDriver : public MidiDriver {
public:
    void take(std::span<const std::uint8_t>) override {}
    void start() override {}
    bool canPlay() const override { return false; }
    void shutdown() override {}
};
}  // namespace

std::unique_ptr<MidiDriver> makeSilentMidiDriver() {
    return std::make_unique<SilentDriver>();
}

}  // namespace platform
