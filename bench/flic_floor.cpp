// The floor of a frame: the simplest loop that walks the same packets and does the same writes
// with the plainest stores, beside the decoder (flic::decodeFrame) on the same frames, each in
// processor time.
//
// The floor trusts its data (the samples are well formed) and writes into a picture with room
// past its end. A copy is a memcpy; a run of up to 8 pixels one 8-byte store of the repeated
// byte (pixel pair), a longer one a memset (8-byte stores of the pair); a colour packet a loop
// over its levels; FLI_COPY a memcpy and BLACK a memset of the picture. It follows the packets
// as the published layout has them, one after the other, with a branch on each packet's kind:
// nothing of the decoder's code or of its shape.
//
// The two are timed in turn, a batch of each at a time (each batch at least a few
// milliseconds), and the figures are the minimum, median and maximum over the batches; the
// ratio is the median of each batch's ratio to the floor batch beside it.
#include "bench/flic_floor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>

#include "flic/flic.h"

namespace flicbench {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t get32(const std::uint8_t* p) {
    return get16(p) | static_cast<std::uint32_t>(get16(p + 2)) << 16;
}

// The room a floor's stores may take past the picture (an 8-byte store of a shorter run).
constexpr std::size_t room = 64;

void putRun(std::uint8_t* to, std::uint8_t value, unsigned n) {
    const std::uint64_t v = 0x0101010101010101ULL * value;
    std::memcpy(to, &v, 8);
    if (n > 8) std::memset(to, value, n);
}

void putPairs(std::uint8_t* to, std::uint16_t pair, unsigned pairs) {
    const std::uint64_t v = 0x0001000100010001ULL * pair;
    for (unsigned i = 0; i < 2 * pairs; i += 8) std::memcpy(to + i, &v, 8);
}

void floorByteRun(const std::uint8_t* p, std::uint8_t* picture, flic::Size size) {
    for (unsigned line = 0; line < size.height; ++line) {
        std::uint8_t* o = picture + line * size.width;
        const unsigned packets = *p++;
        for (unsigned k = 0; k < packets; ++k) {
            const int n = static_cast<std::int8_t>(*p++);
            if (n >= 0) {
                putRun(o, *p, static_cast<unsigned>(n));
                o += n;
                p += 1;
            } else {
                std::memcpy(o, p, static_cast<std::size_t>(-n));
                o += -n;
                p += -n;
            }
        }
    }
}

void floorDeltaFli(const std::uint8_t* p, std::uint8_t* picture, flic::Size size) {
    const unsigned first = get16(p), lines = get16(p + 2);
    p += 4;
    for (unsigned line = 0; line < lines; ++line) {
        std::uint8_t* o = picture + (first + line) * size.width;
        const unsigned packets = *p++;
        for (unsigned k = 0; k < packets; ++k) {
            o += p[0];
            const int n = static_cast<std::int8_t>(p[1]);
            p += 2;
            if (n >= 0) {
                std::memcpy(o, p, static_cast<std::size_t>(n));
                o += n;
                p += n;
            } else {
                putRun(o, *p, static_cast<unsigned>(-n));
                o += -n;
                p += 1;
            }
        }
    }
}

void floorDeltaFlc(const std::uint8_t* p, std::uint8_t* picture, flic::Size size) {
    const unsigned lines = get16(p);
    p += 2;
    std::size_t lineStart = 0;
    for (unsigned line = 0; line < lines; ++line, lineStart += size.width) {
        unsigned word;
        while ((word = get16(p)) & 0x8000) {
            if (word >= 0xC000)
                lineStart += (0x10000 - word) * size.width;
            else
                picture[lineStart + size.width - 1] = static_cast<std::uint8_t>(word);
            p += 2;
        }
        p += 2;
        std::uint8_t* o = picture + lineStart;
        for (unsigned k = 0; k < word; ++k) {
            o += p[0];
            const int n = static_cast<std::int8_t>(p[1]);
            p += 2;
            if (n >= 0) {
                std::memcpy(o, p, 2 * static_cast<std::size_t>(n));
                o += 2 * n;
                p += 2 * n;
            } else {
                putPairs(o, get16(p), static_cast<unsigned>(-n));
                o += -2 * n;
                p += 2;
            }
        }
    }
}

// The levels into a 768-byte table (COLOR_256's narrowed to six bits).
void floorColours(const std::uint8_t* p, std::uint8_t* table, int shift) {
    const unsigned packets = get16(p);
    p += 2;
    unsigned index = 0;
    for (unsigned k = 0; k < packets; ++k) {
        index = (index + p[0]) & 255;
        const unsigned count = p[1] ? p[1] : 256;
        p += 2;
        const unsigned n = std::min(3 * count, 768 - 3 * index);
        for (unsigned i = 0; i < n; ++i)
            table[3 * index + i] = static_cast<std::uint8_t>(shift ? p[i] >> shift : p[i] & 63);
        p += 3 * count;
        index += count;
    }
}

// One frame's chunks, as the floor takes them.
void floorFrame(std::span<const std::uint8_t> data, std::uint16_t chunks, std::uint8_t* picture,
                std::uint8_t* table, flic::Size size) {
    const std::uint8_t* chunk = data.data();
    for (unsigned c = 0; c < chunks; ++c) {
        const std::uint8_t* p = chunk + 6;
        switch (get16(chunk + 4)) {
            case flic::byteRun:
                floorByteRun(p, picture, size);
                break;
            case flic::deltaFli:
                floorDeltaFli(p, picture, size);
                break;
            case flic::deltaFlc:
                floorDeltaFlc(p, picture, size);
                break;
            case flic::color64:
                floorColours(p, table, 0);
                break;
            case flic::color256:
                floorColours(p, table, 2);
                break;
            case flic::fliCopy:
                std::memcpy(picture, p, size.pixels());
                break;
            case flic::black:
                std::memset(picture, 0, size.pixels());
                break;
        }
        chunk += data.size() <= flic::frameBufferSize ? get32(chunk) & 0xFFFF : get32(chunk);
    }
}

// The packets of a frame's chunks, for the table.
std::size_t packetsOf(std::span<const std::uint8_t> data, std::uint16_t chunks) {
    std::size_t packets = 0;
    const std::uint8_t* chunk = data.data();
    for (unsigned c = 0; c < chunks; ++c) {
        const std::uint8_t* p = chunk + 6;
        const std::uint16_t type = get16(chunk + 4);
        if (type == flic::deltaFli) {
            const unsigned lines = get16(p + 2);
            p += 4;
            for (unsigned line = 0; line < lines; ++line) {
                const unsigned n = *p++;
                packets += n;
                for (unsigned k = 0; k < n; ++k) {
                    const int count = static_cast<std::int8_t>(p[1]);
                    p += 2 + (count >= 0 ? count : 1);
                }
            }
        } else if (type == flic::deltaFlc) {
            const unsigned lines = get16(p);
            p += 2;
            for (unsigned line = 0; line < lines; ++line) {
                unsigned word;
                while ((word = get16(p)) & 0x8000) p += 2;
                p += 2;
                packets += word;
                for (unsigned k = 0; k < word; ++k) {
                    const int count = static_cast<std::int8_t>(p[1]);
                    p += 2 + 2 * (count >= 0 ? count : 1);
                }
            }
        } else if (type == flic::byteRun) {
            for (unsigned line = 0; line < 200; ++line) {
                const unsigned n = *p++;
                packets += n;
                for (unsigned k = 0; k < n; ++k) {
                    const int count = static_cast<std::int8_t>(*p);
                    p += 1 + (count >= 0 ? 1 : -count);
                }
            }
        } else if (type == flic::color64 || type == flic::color256) {
            packets += get16(p);
        }
        chunk += data.size() <= flic::frameBufferSize ? get32(chunk) & 0xFFFF : get32(chunk);
    }
    return packets;
}

struct Frame {
    std::span<const std::uint8_t> data;
    std::uint16_t chunks;
};

// The frames after the first of one pass (the ring frame left out), each with its data kept.
struct Animation {
    flic::Size size;
    std::vector<Bytes> kept;
    std::vector<Frame> frames;
};

bool load(const std::string& path, Animation& animation) {
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    flic::MemorySource source(bytes);
    const auto header = flic::readHeader(source);
    if (!header) return false;
    animation.size = {header->width, header->height};
    Bytes buffer(std::max<std::size_t>(bytes.size(), flic::frameBufferSize) + 1);
    flic::walkPass(source, *header, buffer, nullptr, nullptr, [&](const flic::PassFrame& f) {
        if (f.number == 1 || f.ring) return;
        animation.kept.emplace_back(f.data.begin(), f.data.end());
        animation.frames.push_back({{}, f.record->chunks});
    });
    for (std::size_t i = 0; i < animation.frames.size(); ++i)
        animation.frames[i].data = animation.kept[i];
    return true;
}

// The process's processor time (this program runs one thread).
double cpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Processor time per frame of `rounds` rounds over the frames.
template <class Work>
double perFrame(const std::vector<Frame>& frames, int rounds, Work work) {
    const double start = cpuSeconds();
    for (int r = 0; r < rounds; ++r)
        for (const Frame& f : frames) work(f);
    return (cpuSeconds() - start) / (static_cast<double>(rounds) * frames.size());
}

struct Spread {
    double low, median, high;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// "median (min-max)", each times `scale`.
std::string shown(const Spread& s, double scale) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", s.median * scale, s.low * scale,
                  s.high * scale);
    return text;
}

std::string kindOf(const Animation& animation) {
    std::map<std::string, int> count;
    for (const Frame& f : animation.frames)
        for (const std::uint16_t type : flic::chunkTypes(f.data, f.chunks))
            ++count[flic::chunkName(type)];
    std::string kind;
    for (const auto& [name, n] : count) {
        if (!kind.empty()) kind += "+";
        kind += name;
    }
    return kind;
}

}  // namespace

int kinds(const std::vector<std::string>& paths, int batches) {
    std::printf("%-14s %-20s %7s %7s  %-20s %-20s %s\n", "file", "chunks (frames 2..)", "size",
                "packets", "decoder us/frame", "floor us/frame", "decoder/floor");
    std::printf("%-14s %-20s %7s %7s  %-20s %-20s %s\n", "", "", "", "/frame", "median (min-max)",
                "median (min-max)", "median (min-max)");
    for (const std::string& path : paths) {
        Animation animation;
        if (!load(path, animation)) {
            std::fprintf(stderr, "flic_samples: %s is no FLI/FLC file\n", path.c_str());
            return 1;
        }
        if (animation.frames.empty()) continue;
        const flic::Size size = animation.size;
        Bytes pixels(size.pixels() + room), floorPixels(size.pixels() + room), table(768 + room);
        flic::PaletteSink colours;
        auto decode = [&](const Frame& f) {
            flic::decodeFrame(f.data, f.chunks, pixels, size, &colours);
        };
        auto floor = [&](const Frame& f) {
            floorFrame(f.data, f.chunks, floorPixels.data(), table.data(), size);
        };
        // Rounds enough for a batch of a few milliseconds.
        const double once = perFrame(animation.frames, 1, decode) * animation.frames.size();
        const int rounds = std::max(1, static_cast<int>(0.004 / std::max(once, 1e-7)));
        std::vector<double> decoder, floors, ratios;
        for (int b = 0; b < batches; ++b) {
            decoder.push_back(perFrame(animation.frames, rounds, decode));
            floors.push_back(perFrame(animation.frames, rounds, floor));
            ratios.push_back(decoder.back() / floors.back());
        }
        asm volatile(""
                     :
                     : "r"(pixels.data()), "r"(floorPixels.data()), "r"(table.data())
                     : "memory");

        double packets = 0;
        for (const Frame& f : animation.frames)
            packets += static_cast<double>(packetsOf(f.data, f.chunks));
        packets /= static_cast<double>(animation.frames.size());
        const std::string name = path.substr(path.find_last_of('/') + 1);
        const std::string dims = std::to_string(size.width) + "x" + std::to_string(size.height);
        std::printf("%-14s %-20s %7s %7.0f  %-20s %-20s %s\n", name.c_str(),
                    kindOf(animation).c_str(), dims.c_str(), packets,
                    shown(spread(decoder), 1e6).c_str(), shown(spread(floors), 1e6).c_str(),
                    shown(spread(ratios), 1).c_str());
    }
    return 0;
}

}  // namespace flicbench
