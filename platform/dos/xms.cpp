/*
 * Keeps each extended memory block as a zero-filled byte vector under its handle, and works out
 * free memory as the total less the blocks' sizes. allocate and release change that map; both
 * moves ask checkMove first and copy only if it agrees. Each of these calls leaves its outcome in
 * lastError_.
 */
#include "platform/dos/xms.h"

#include <cstring>

namespace platform {

int Xms::largestFreeKb() const {
    if (!present()) return 0;
    long long used = 0;
    for (const auto& [handle, block] : blocks_) used += static_cast<long long>(block.size() / 1024);
    const long long left = totalKb_ - used;
    return left > 0 ? static_cast<int>(left) : 0;
}

std::uint16_t Xms::allocate(int kb) {
    if (!present()) {
        lastError_ = errorNotImplemented;
        return 0;
    }
    if (kb < 0 || kb > largestFreeKb()) {
        lastError_ = errorOutOfMemory;
        return 0;
    }
    // The number of blocks is limited apart from their size: a block of 0 KB also takes a handle.
    if (blocks_.size() >= 64) {
        lastError_ = errorNoHandles;
        return 0;
    }
    while (nextHandle_ == 0 || blocks_.count(nextHandle_)) ++nextHandle_;
    // Counting runs on past released handles and wraps after 65535 to 0, which the loop skips
    // because 0 means failure.
    const std::uint16_t handle = nextHandle_++;
    blocks_[handle].assign(static_cast<std::size_t>(kb) * 1024, 0);
    lastError_ = 0;
    return handle;
}

bool Xms::release(std::uint16_t handle) {
    if (blocks_.erase(handle) == 0) {
        lastError_ = errorBadHandle;
        return false;
    }
    lastError_ = 0;
    return true;
}

bool Xms::checkMove(std::uint16_t handle, std::uint32_t offset, std::uint32_t length) {
    const auto it = blocks_.find(handle);
    if (it == blocks_.end()) {
        lastError_ = errorBadHandle;
        return false;
    }
    if (length % 2 != 0) {
        lastError_ = errorBadLength;
        return false;
    }
    // Added in 64 bits: offset 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits and pass.
    if (static_cast<std::uint64_t>(offset) + length > it->second.size()) {
        lastError_ = errorBadOffset;
        return false;
    }
    lastError_ = 0;
    return true;
}

bool Xms::moveToHost(std::uint16_t handle, std::uint32_t offset, void* destination,
                     std::uint32_t length) {
    if (!checkMove(handle, offset, length)) return false;
    if (length) std::memcpy(destination, blocks_[handle].data() + offset, length);
    return true;
}

bool Xms::moveFromHost(const void* source, std::uint16_t handle, std::uint32_t offset,
                       std::uint32_t length) {
    if (!checkMove(handle, offset, length)) return false;
    if (length) std::memcpy(blocks_[handle].data() + offset, source, length);
    return true;
}

}  // namespace platform
