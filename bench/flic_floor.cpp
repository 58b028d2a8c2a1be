// The floor of a frame: what any decoder of its chunks must do at the least, measured apart.
//
//   walk   a loop that only follows the chunk's packets: reads each packet's count and size and
//          moves the pointer on (the chain of dependent loads no decoder can shorten)
//   write  a loop that only puts the spans the frame changes (the same fills and copies, with
//          no parsing): each span is a copy of 32 bytes from where its bytes already stand (a
//          fill's pattern laid out beforehand), longer ones in more 16-byte blocks, allowed to
//          run past the span's end; no branch but on the length
//
// Both loops are written without a branch on the kind of packet, as the decoder is, so that
// neither pays for mispredictions the decoder does not.
//
// The floor is the sum. Beside it: the decoder (flic::decodeFrame) on the same frames, per frame,
// per packet and per output byte. The chunks are parsed here from the published layout, not by
// the decoder's code.
#include "bench/flic_floor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// One span a chunk writes: `length` bytes at `at`, copied from `from` or filled with the
// repeating two-byte `pattern`.
struct Span {
    std::uint32_t at;
    std::uint32_t length;
    const std::uint8_t* from;  // null for a fill
    std::uint16_t pattern;
};

// A span as the write loop takes it: a fill's bytes are laid out in `patterns` beforehand.
struct Put {
    std::uint32_t at;
    std::uint32_t length;
    const std::uint8_t* from;
};

struct Chunk {
    std::uint16_t type;
    const std::uint8_t* data;  // after the chunk header
};

struct Frame {
    std::span<const std::uint8_t> data;
    std::uint16_t chunks;
    std::vector<Chunk> parts;
    std::vector<Span> spans;
    std::vector<Put> puts;
    std::vector<std::uint8_t> patterns;
    std::size_t packets = 0;
};

// The walks. Each returns where the chunk's packets end; the caller keeps the pointer alive.
const std::uint8_t* walkByteRun(const std::uint8_t* p, int lines) {
    for (int line = 0; line < lines; ++line) {
        const unsigned packets = *p++;
        for (unsigned i = 0; i < packets; ++i) {
            const int n = static_cast<std::int8_t>(*p);
            const int negative = n >> 31;  // all ones for a copy
            p += 1 + ((-n & negative) | (1 & ~negative));
        }
    }
    return p;
}

const std::uint8_t* walkDeltaFli(const std::uint8_t* p) {
    const unsigned lines = get16(p + 2);
    p += 4;
    for (unsigned line = 0; line < lines; ++line) {
        const unsigned packets = *p++;
        for (unsigned i = 0; i < packets; ++i) {
            const int n = static_cast<std::int8_t>(p[1]);
            const int negative = n >> 31;  // all ones for a repeat
            p += 2 + ((n & ~negative) | (1 & negative));
        }
    }
    return p;
}

const std::uint8_t* walkDeltaFlc(const std::uint8_t* p) {
    const unsigned lines = get16(p);
    p += 2;
    for (unsigned line = 0; line < lines; ++line) {
        unsigned word;
        while ((word = get16(p)) & 0x8000) p += 2;
        p += 2;
        for (unsigned i = 0; i < word; ++i) {
            const int n = static_cast<std::int8_t>(p[1]);
            const int negative = n >> 31;
            p += 2 + 2 * ((n & ~negative) | (1 & negative));
        }
    }
    return p;
}

const std::uint8_t* walkColours(const std::uint8_t* p) {
    const unsigned packets = get16(p);
    p += 2;
    for (unsigned i = 0; i < packets; ++i) {
        const unsigned count = p[1] ? p[1] : 256;
        p += 2 + 3 * count;
    }
    return p;
}

const std::uint8_t* walk(const Chunk& chunk) {
    switch (chunk.type) {
        case flic::byteRun:
            return walkByteRun(chunk.data, 200);
        case flic::deltaFli:
            return walkDeltaFli(chunk.data);
        case flic::deltaFlc:
            return walkDeltaFlc(chunk.data);
        case flic::color64:
        case flic::color256:
            return walkColours(chunk.data);
        default:
            return chunk.data;
    }
}

// The spans, found once (untimed) by the same walks with the positions kept.
void parse(Frame& frame) {
    std::size_t at = 0;
    for (unsigned c = 0; c < frame.chunks && at + 6 <= frame.data.size(); ++c) {
        const std::uint8_t* base = frame.data.data() + at;
        const std::uint16_t type = get16(base + 4);
        const std::uint8_t* p = base + 6;
        frame.parts.push_back({type, p});
        auto& spans = frame.spans;
        if (type == flic::byteRun) {
            for (std::uint32_t line = 0; line < 200; ++line) {
                std::uint32_t x = line * 320;
                const unsigned packets = *p++;
                for (unsigned i = 0; i < packets; ++i, ++frame.packets) {
                    const int n = static_cast<std::int8_t>(*p++);
                    if (n >= 0) {
                        spans.push_back({x, static_cast<std::uint32_t>(n), nullptr,
                                         static_cast<std::uint16_t>(*p * 0x101)});
                        p += 1;
                        x += n;
                    } else {
                        spans.push_back({x, static_cast<std::uint32_t>(-n), p, 0});
                        p += -n;
                        x += -n;
                    }
                }
            }
        } else if (type == flic::deltaFli) {
            std::uint32_t y = get16(p);
            const unsigned lines = get16(p + 2);
            p += 4;
            for (unsigned line = 0; line < lines; ++line, ++y) {
                std::uint32_t x = y * 320;
                const unsigned packets = *p++;
                for (unsigned i = 0; i < packets; ++i, ++frame.packets) {
                    x += p[0];
                    const int n = static_cast<std::int8_t>(p[1]);
                    p += 2;
                    if (n >= 0) {
                        spans.push_back({x, static_cast<std::uint32_t>(n), p, 0});
                        p += n;
                        x += n;
                    } else {
                        spans.push_back({x, static_cast<std::uint32_t>(-n), nullptr,
                                         static_cast<std::uint16_t>(*p * 0x101)});
                        p += 1;
                        x += -n;
                    }
                }
            }
        } else if (type == flic::deltaFlc) {
            const unsigned lines = get16(p);
            p += 2;
            std::uint32_t y = 0;
            for (unsigned line = 0; line < lines; ++line, ++y) {
                unsigned word;
                while ((word = get16(p)) & 0x8000) {
                    if (word >= 0xC000) y += 0x10000 - word;
                    p += 2;
                }
                p += 2;
                std::uint32_t x = y * 320;
                for (unsigned i = 0; i < word; ++i, ++frame.packets) {
                    x += p[0];
                    const int n = static_cast<std::int8_t>(p[1]);
                    p += 2;
                    if (n >= 0) {
                        spans.push_back({x, static_cast<std::uint32_t>(2 * n), p, 0});
                        p += 2 * n;
                        x += 2 * n;
                    } else {
                        spans.push_back({x, static_cast<std::uint32_t>(-2 * n), nullptr, get16(p)});
                        p += 2;
                        x += -2 * n;
                    }
                }
            }
        } else if (type == flic::color64 || type == flic::color256) {
            // Colour levels go to a 768-byte table: spans at offset 64000 on, past the picture.
            const unsigned packets = get16(p);
            p += 2;
            std::uint32_t index = 0;
            for (unsigned i = 0; i < packets; ++i, ++frame.packets) {
                index = (index + p[0]) & 255;
                const unsigned count = p[1] ? p[1] : 256;
                p += 2;
                const std::uint32_t n = std::min<std::uint32_t>(3 * count, 768 - 3 * index);
                spans.push_back({64000 + 3 * index, n, p, 0});
                p += 3 * count;
                index += count;
            }
        } else if (type == flic::fliCopy) {
            spans.push_back({0, 64000, p, 0});
        } else if (type == flic::black) {
            spans.push_back({0, 64000, nullptr, 0});
        }
        at += get32(base) & 0xFFFF;
    }
}

using Block = std::uint8_t __attribute__((vector_size(16)));

// Lays out the spans for the write loop: copies from the data, fills from their pattern.
void prepare(Frame& frame) {
    std::size_t room = 0;
    for (const Span& s : frame.spans)
        if (!s.from) room += (s.length + 31) / 16 * 16 + 16;
    frame.patterns.assign(room, 0);
    std::size_t at = 0;
    for (const Span& s : frame.spans) {
        if (s.from) {
            frame.puts.push_back({s.at, s.length, s.from});
            continue;
        }
        std::uint8_t* pattern = frame.patterns.data() + at;
        for (std::uint32_t i = 0; i < s.length + 32; ++i)
            pattern[i] = static_cast<std::uint8_t>(i % 2 ? s.pattern >> 8 : s.pattern);
        frame.puts.push_back({s.at, s.length, pattern});
        at += (s.length + 31) / 16 * 16 + 16;
    }
}

inline void copyBlock(std::uint8_t* to, const std::uint8_t* from) {
    Block b;
    std::memcpy(&b, from, 16);
    std::memcpy(to, &b, 16);
}

void write(const std::vector<Put>& puts, std::uint8_t* picture) {
    for (const Put& s : puts) {
        std::uint8_t* to = picture + s.at;
        copyBlock(to, s.from);
        copyBlock(to + 16, s.from + 16);
        for (std::uint32_t i = 32; i < s.length; i += 16) copyBlock(to + i, s.from + i);
    }
}

double nowNs() {
    return std::chrono::duration<double, std::nano>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class Work>
double timeFrames(std::vector<Frame>& frames, int rounds, Work work) {
    double best = 1e300;
    // The best of five: the figure least moved by the machine's other work.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const double start = nowNs();
        for (int r = 0; r < rounds; ++r)
            for (Frame& f : frames) work(f);
        best = std::min(best, (nowNs() - start) / (static_cast<double>(rounds) * frames.size()));
    }
    return best;
}

std::string kindOf(const std::vector<Frame>& frames) {
    std::map<std::string, int> count;
    for (const Frame& f : frames)
        for (const Chunk& c : f.parts) ++count[flic::chunkName(c.type)];
    std::string kind;
    for (const auto& [name, n] : count) {
        if (!kind.empty()) kind += "+";
        kind += name;
    }
    return kind;
}

}  // namespace

int kinds(const std::vector<std::string>& paths, int rounds) {
    std::printf("%-14s %-20s %8s %8s %8s %8s %8s %8s %8s %7s\n", "file", "chunks (frames 2..)",
                "packets", "decode", "ns/pkt", "ns/byte", "walk", "write", "floor", "vs floor");
    std::printf("%-14s %-20s %8s %8s %8s %8s %8s %8s %8s %7s\n", "", "", "/frame", "us/frame", "",
                "", "us", "us", "us", "");
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        flic::MemorySource source(bytes);
        const auto header = flic::readHeader(source);
        if (!header || header->width != 320 || header->height != 200) {
            std::fprintf(stderr, "flic_samples: %s is no 320x200 FLI/FLC file\n", path.c_str());
            return 1;
        }
        // The records' data, each kept (the frame buffer is reused by the walk).
        std::vector<Bytes> kept;
        std::vector<std::uint16_t> chunkCounts;
        Bytes buffer(flic::frameBufferSize + 1);
        flic::walkPass(source, *header, buffer, nullptr, nullptr, [&](const flic::PassFrame& f) {
            if (f.number == 1 || f.ring || f.data.empty()) return;
            kept.emplace_back(f.data.begin(), f.data.end());
            kept.back().resize(kept.back().size() + 512);  // room for block-wise reads past it
            chunkCounts.push_back(f.record->chunks);
        });
        std::vector<Frame> frames;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            Frame f;
            f.data = std::span<const std::uint8_t>(kept[i].data(), kept[i].size() - 512);
            f.chunks = chunkCounts[i];
            parse(f);
            prepare(f);
            frames.push_back(std::move(f));
        }
        if (frames.empty()) continue;

        Bytes pixels(64000 + 768 + 64, 0);
        flic::Picture picture(pixels.data(), flic::pictureSize);
        flic::PaletteSink colours;
        std::uintptr_t sink = 0;
        const double decodeNs = timeFrames(frames, rounds, [&](Frame& f) {
            flic::decodeFrame(f.data, f.chunks, picture, &colours);
        });
        const double walkNs = timeFrames(frames, rounds, [&](Frame& f) {
            for (const Chunk& c : f.parts) sink += reinterpret_cast<std::uintptr_t>(walk(c));
        });
        const double writeNs =
            timeFrames(frames, rounds, [&](Frame& f) { write(f.puts, pixels.data()); });
        asm volatile("" : : "r"(sink), "r"(pixels.data()) : "memory");

        double packets = 0, output = 0;
        for (const Frame& f : frames) {
            packets += static_cast<double>(f.packets);
            for (const Span& s : f.spans) output += s.length;
        }
        packets /= static_cast<double>(frames.size());
        output /= static_cast<double>(frames.size());
        const std::string name = path.substr(path.find_last_of('/') + 1);
        std::printf("%-14s %-20s %8.0f %8.2f %8.2f %8.3f %8.2f %8.2f %8.2f %6.2fx\n", name.c_str(),
                    kindOf(frames).c_str(), packets, decodeNs / 1000,
                    packets > 0 ? decodeNs / packets : 0.0, output > 0 ? decodeNs / output : 0.0,
                    walkNs / 1000, writeNs / 1000, (walkNs + writeNs) / 1000,
                    decodeNs / (walkNs + writeNs));
    }
    return 0;
}

}  // namespace flicbench
