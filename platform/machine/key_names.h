// The keys of the PC's US keyboard by name ("Esc", "F5", "a") and by the character they type.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine/bios_key.h"

namespace platform {

// The BIOS key of a key name of the script ("Esc", "F5", "a").
std::optional<BiosKey> keyFromName(std::string_view name);
// The BIOS key that types a character on a US keyboard (ASCII and its scan code).
std::optional<BiosKey> keyForCharacter(std::uint8_t ch);

}  // namespace platform
