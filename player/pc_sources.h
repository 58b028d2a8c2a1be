// The byte sources the player reads an animation through: the open DOS file, or a copy of the
// whole file in one XMS block.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

#include "flic/flic.h"

namespace platform {
class DosFile;
class Xms;
}  // namespace platform

namespace flic {

// Raised when an XMS move fails ("Unknown error with XMS.").
class XmsFailure : public std::runtime_error {
public:
    XmsFailure() : std::runtime_error("Unknown error with XMS.") {}
};

// Reads straight from the open file.
class FileSource : public ByteSource {
public:
    explicit FileSource(platform::DosFile& file) : file_(file) {}
    std::size_t read(std::uint8_t* destination, std::size_t n) override;
    void setPosition(std::uint32_t position) override;
    std::uint32_t position() const override;

private:
    platform::DosFile& file_;
};

// Reads from a copy of the whole file in one XMS block: each read moves the count rounded up
// to even, and advances the position by the count itself.
class XmsSource : public ByteSource {
public:
    // `size` is the file size from the header, which sized the block; `copied` is the bytes of
    // the file copyToXms put into it. Reads deliver only those, as reads of the file would, and
    // never reach past the block.
    // The read position starts just after the file header.
    XmsSource(platform::Xms& xms, std::uint16_t handle, std::uint32_t size, std::uint32_t copied);
    std::size_t read(std::uint8_t* destination, std::size_t n) override;
    void setPosition(std::uint32_t position) override { position_ = position; }
    std::uint32_t position() const override { return position_; }

private:
    platform::Xms& xms_;
    std::uint16_t handle_;
    std::uint32_t blockBytes_;
    std::uint32_t copied_;
    std::uint32_t position_ = headerSize;
};

enum class XmsCopyResult { Copied, NotEnoughXms };
// Copies the whole file into a new XMS block of (size + 1023) / 1024 kilobytes through the
// frame buffer, in 65534-byte pieces; the largest free block must be larger than that (equal is
// not enough). On success `handle` and `copied` (the file's bytes; an odd count is moved with
// one zero byte more) are set. Raises XmsFailure when a
// move or the allocation fails; the block is freed again before that. `frameBuffer` must hold
// frameBufferSize + 1 bytes.
XmsCopyResult copyToXms(platform::DosFile& file, platform::Xms& xms, std::uint32_t size,
                        std::span<std::uint8_t> frameBuffer, std::uint16_t& handle,
                        std::uint32_t& copied);

}  // namespace flic
