// The keyboard as the programs see it: the BIOS type-ahead buffer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine/bios_key.h"
#include "platform/machine/clock.h"

namespace platform {

// What the keyboard tells what it runs in (the Pc), which brings keys from the host and the
// input script and knows when none can come any more.
class KeyboardHooks {
public:
    // A key was taken out of the buffer.
    virtual void keyTaken() = 0;
    // A poll that found the buffer empty, and what it cost.
    virtual void pollFoundNothing(std::int64_t pollNs) = 0;
    // The buffer is empty and the program waits for a key: lets time pass until one may be
    // there (it may raise when none can ever come).
    virtual void waitForKey() = 0;

protected:
    ~KeyboardHooks() = default;
};

// The BIOS type-ahead buffer: 15 keys of ASCII code + scan code between head and tail
// pointers in the BIOS data area (0040:001Ah and 0040:001Ch, offsets 1Eh..3Dh).
class Keyboard {
public:
    static constexpr std::uint16_t bufferStart = 0x1E;
    static constexpr std::uint16_t bufferEnd = 0x3E;
    static constexpr int capacity = 15;
    using Slots = std::array<BiosKey, 16>;

    // Polls charge `clock`. Without hooks, waiting for a key that is not there raises
    // std::logic_error: nothing else can type.
    explicit Keyboard(Clock& clock, KeyboardHooks* hooks = nullptr);

    // Whether a key is waiting (INT 16h AH=01h). Charges a keyboard poll.
    bool keyWaiting();
    // Reads a key without waiting (removes it), or nothing. Charges a keyboard poll.
    std::optional<BiosKey> poll();
    // Reads a key without waiting and without charging a poll (for a loop whose own cost
    // already stands for its keyboard checks).
    std::optional<BiosKey> read() { return take(); }
    // INKEY$: "" when no key waits, one character, or a zero byte and the scan code.
    std::string inkey();
    // Waits for a key and reads it (INT 16h AH=00h).
    BiosKey waitKey();
    // The head and tail words; the buffer is empty when they are equal.
    std::uint16_t head() const { return head_; }
    std::uint16_t tail() const { return tail_; }
    void setHead(std::uint16_t head);
    void setTail(std::uint16_t tail);
    // Puts a key at the tail as the keyboard interrupt does; false when the buffer is full.
    bool push(BiosKey key);
    // The buffer's memory, and all of it put back as another program left it.
    const Slots& slots() const { return slots_; }
    void restore(std::uint16_t head, std::uint16_t tail, const Slots& slots);

private:
    std::optional<BiosKey> take();
    static std::uint16_t next(std::uint16_t p) { return p + 2 >= bufferEnd ? bufferStart : p + 2; }
    Clock& clock_;
    KeyboardHooks* hooks_;
    std::uint16_t head_ = bufferStart;
    std::uint16_t tail_ = bufferStart;
    Slots slots_{};
};

}  // namespace platform
