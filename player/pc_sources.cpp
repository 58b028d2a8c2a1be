// The byte sources: the open file and a copy of the whole file in one XMS block.
#include "player/pc_sources.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/xms.h"

namespace flic {

std::size_t FileSource::read(std::uint8_t* destination, std::size_t n) {
    return file_.read(destination, n);
}

void FileSource::setPosition(std::uint32_t position) {
    file_.seek(position);
}

std::uint32_t FileSource::position() const {
    return static_cast<std::uint32_t>(file_.position());
}

namespace {

// The block of (size + 1023) / 1024 kilobytes, in bytes; held even and within 32 bits.
std::uint32_t blockBytesFor(std::uint32_t size) {
    const std::uint64_t bytes = (static_cast<std::uint64_t>(size) + 1023) / 1024 * 1024;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFE));
}

std::size_t roundUpToEven(std::size_t n) {
    return (n + 1) & ~static_cast<std::size_t>(1);
}

}  // namespace

XmsSource::XmsSource(platform::Xms& xms, std::uint16_t handle, std::uint32_t size,
                     std::uint32_t copied)
    : xms_(xms), handle_(handle), blockBytes_(blockBytesFor(size)), copied_(copied) {}

std::size_t XmsSource::read(std::uint8_t* destination, std::size_t n) {
    const std::uint32_t end = std::min(copied_, blockBytes_);
    const std::size_t count = position_ < end ? std::min<std::size_t>(n, end - position_) : 0;
    if (count == 0) return 0;
    const std::size_t length = roundUpToEven(count);
    if (static_cast<std::uint64_t>(position_) + length <= blockBytes_) {
        if (!xms_.moveToHost(handle_, position_, destination, static_cast<std::uint32_t>(length)))
            throw XmsFailure();
    } else {
        // An odd count that ends on the block's last byte: the extra byte would lie past the
        // block, so the even part is moved first and the last byte comes with the pair before it.
        if (count > 1 && !xms_.moveToHost(handle_, position_, destination,
                                          static_cast<std::uint32_t>(count - 1)))
            throw XmsFailure();
        std::uint8_t pair[2];
        const std::uint32_t pairAt = position_ + static_cast<std::uint32_t>(count) - 2;
        if (!xms_.moveToHost(handle_, pairAt, pair, 2)) throw XmsFailure();
        destination[count - 1] = pair[1];
    }
    position_ += static_cast<std::uint32_t>(count);
    return count;
}

XmsCopyResult copyToXms(platform::DosFile& file, platform::Xms& xms, std::uint32_t size,
                        std::span<std::uint8_t> frameBuffer, std::uint16_t& handle,
                        std::uint32_t& copied) {
    if (frameBuffer.size() < frameBufferSize + 1)
        throw std::invalid_argument("copyToXms: the frame buffer is too small");
    const std::uint64_t kb = (static_cast<std::uint64_t>(size) + 1023) / 1024;
    const std::uint64_t largest = static_cast<std::uint64_t>(std::max(xms.largestFreeKb(), 0));
    if (largest <= kb) return XmsCopyResult::NotEnoughXms;
    file.seek(0);
    const std::uint16_t block = xms.allocate(static_cast<int>(kb));
    if (block == 0) throw XmsFailure();
    try {
        std::uint32_t position = 0;
        std::uint64_t fileBytes = 0;
        std::size_t n = 0;
        do {
            const std::size_t got = file.read(frameBuffer.data(), frameBufferSize);
            n = roundUpToEven(got);
            // An odd count brings the byte after it along; it is cleared so the copy is the
            // same on every run. It is no byte of the file, so reads never deliver it.
            if (n != got) frameBuffer[got] = 0;
            if (n > 0 && !xms.moveFromHost(frameBuffer.data(), block, position,
                                           static_cast<std::uint32_t>(n)))
                throw XmsFailure();
            position += static_cast<std::uint32_t>(n);
            fileBytes += got;
        } while (n == frameBufferSize);
        handle = block;
        copied = static_cast<std::uint32_t>(fileBytes);
    } catch (...) {
        xms.release(block);
        throw;
    }
    return XmsCopyResult::Copied;
}

}  // namespace flic
