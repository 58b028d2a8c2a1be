/*
 * Supplies a music driver that ignores every tune and reports that it cannot play, whatever the
 * options; a requested soundfont name comes back unchecked.
 */
#include "platform/midi.h"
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
std::string findSoundfont(const std::string& requested) { return requested; }
std::unique_ptr<MidiDriver> makeMidiDriver(const AudioOptions&) { return std::make_unique<SilentDriver>(); }
}  // namespace platform
