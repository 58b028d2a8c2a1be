// Turns the bytes a terminal sends for key presses into BIOS keys: printable characters,
// control keys, the xterm, VT220 and Linux-console escape sequences of the cursor and
// function keys, Alt+key as ESC and the key, and UTF-8 characters that code page 437 has.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/backend.h"

namespace platform {

class TerminalKeyDecoder {
public:
    // Adds bytes read from the terminal and returns the keys they complete. The bytes of an
    // unfinished sequence (a lone ESC among them) are held back for the next call.
    std::vector<BiosKey> feed(std::string_view bytes);
    // Whether bytes are held back. A terminal sends a whole sequence at once, so when nothing
    // has followed for a moment, the caller should flush().
    bool pending() const { return !held_.empty(); }
    // Decides what the held-back bytes mean on their own: a lone ESC is the Esc key, ESC and
    // '[' or 'O' is Alt with that key; anything else unfinished is dropped.
    std::vector<BiosKey> flush();

private:
    std::string held_;
};

// The key a single byte below 128 stands for (printable ASCII with its scan code, Enter,
// Backspace, Tab, Esc, Ctrl+letter), if any.
std::optional<BiosKey> keyForByte(unsigned char byte);

}  // namespace platform
