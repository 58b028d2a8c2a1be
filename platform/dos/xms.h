// Extended memory behind an XMS driver: handle-based blocks counted in kilobytes, moved to and
// from conventional memory in even lengths.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace platform {

class Xms {
public:
    explicit Xms(int totalKb) : totalKb_(totalKb) {}
    bool present() const { return totalKb_ > 0; }
    // Query free memory (AH=08h): the largest free block in kilobytes.
    int largestFreeKb() const;
    // Allocate (AH=09h): a handle, or 0 when it fails (lastError() tells why).
    std::uint16_t allocate(int kb);
    // Free (AH=0Ah).
    bool release(std::uint16_t handle);
    // Move (AH=0Bh) between a block and conventional memory. The length must be even; the
    // range must lie within the block. False on failure, with lastError() set.
    bool moveToHost(std::uint16_t handle, std::uint32_t offset, void* destination,
                    std::uint32_t length);
    bool moveFromHost(const void* source, std::uint16_t handle, std::uint32_t offset,
                      std::uint32_t length);
    // The driver's error code of the last failed call (0 after a success).
    std::uint8_t lastError() const { return lastError_; }

    static constexpr std::uint8_t errorOutOfMemory = 0xA0;
    static constexpr std::uint8_t errorNoHandles = 0xA1;
    static constexpr std::uint8_t errorBadHandle = 0xA2;
    static constexpr std::uint8_t errorBadOffset = 0xA9;
    static constexpr std::uint8_t errorBadLength = 0xA7;
    static constexpr std::uint8_t errorNotImplemented = 0x80;

private:
    bool checkMove(std::uint16_t handle, std::uint32_t offset, std::uint32_t length);
    int totalKb_;
    std::map<std::uint16_t, std::vector<std::uint8_t>> blocks_;
    std::uint16_t nextHandle_ = 1;
    std::uint8_t lastError_ = 0;
};

}  // namespace platform
