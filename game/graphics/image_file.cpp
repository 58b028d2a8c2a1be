/*
 * Reads image files into a caller's array or directly into screen memory. Both loaders take a free
 * file number, let openImage check the header, test the length against their destination and leave
 * the reading and closing to readData. The failure paths after a successful open close the file
 * before raising, so its number is free again.
 */
#include "game/graphics/image_file.h"

#include <array>
#include <vector>

#include "platform/dos/errors.h"

namespace game {

namespace {

struct ImageHeader {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    std::uint16_t length = 0;
};

std::uint16_t word(const std::uint8_t* p) {
    // The low byte comes first: the bytes 00h FAh give FA00h, which is 64000.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Opens FILE, checks its mark and reads its header; the file stays open as `number`.
ImageHeader openImage(platform::Pc& pc, std::string_view FILE, int number) {
    platform::DosFile& file = pc.dos().open(number, FILE, platform::FileMode::ReadOnly);
    // The zero fill decides the error for an empty file: its first byte is not the mark, so it
    // gets error 54. A file with the mark but fewer than 7 bytes gets 62.
    std::array<std::uint8_t, imageHeaderBytes> header{};
    if (file.read(header.data(), header.size()) != header.size() || header[0] != imageMark) {
        pc.dos().close(number);
        platform::raise(header[0] != imageMark ? platform::err::BadFileMode
                                               : platform::err::InputPastEnd);
    }
    return {word(&header[1]), word(&header[3]), word(&header[5])};
}

void readData(platform::Pc& pc, int number, std::uint8_t* destination, std::size_t length) {
    // On a short file the bytes already read stay in the destination.
    const std::size_t got = pc.dos().file(number).read(destination, length);
    pc.dos().close(number);
    if (got != length) platform::raise(platform::err::InputPastEnd);
}

}  // namespace

void loadImage(platform::Pc& pc, std::string_view FILE, std::span<std::uint8_t> array) {
    const int number = pc.dos().freeFile();
    const ImageHeader header = openImage(pc, FILE, number);
    if (header.length > array.size()) {
        pc.dos().close(number);
        platform::raise(platform::err::IllegalFunctionCall);
    }
    readData(pc, number, array.data(), header.length);
}

void loadImageToScreen(platform::Pc& pc, std::string_view FILE) {
    const int number = pc.dos().freeFile();
    const ImageHeader header = openImage(pc, FILE, number);
    constexpr std::uint32_t screenStart = 0xA000u * 16;
    // Different pairs can name one address: A000h:0000h and 9FFFh:0010h both give A0000h.
    const std::uint32_t address = header.segment * 16u + header.offset;
    // The start is tested first because the unsigned subtraction would wrap for an address below
    // the screen.
    if (address < screenStart || address - screenStart + header.length > 64000) {
        pc.dos().close(number);
        platform::raise(platform::err::IllegalFunctionCall);
    }
    // Read into a copy first: a short file changes nothing on the screen.
    std::vector<std::uint8_t> data(header.length);
    readData(pc, number, data.data(), data.size());
    std::copy(data.begin(), data.end(), pc.video().vram() + (address - screenStart));
}

}  // namespace game
