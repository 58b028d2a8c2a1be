// Sample animations for timing the player, and the in-memory figures beside them.
//
//   flic_samples write DIR [FRAMES]  writes one file per kind of frame into DIR, of FRAMES
//                               frames (60): w-*.fl? from the writer below (every kind of
//                               chunk), e-*.fl? from the player's encoder (three kinds)
//   flic_samples decode FILE N  decodes N passes of FILE in memory; prints µs per frame
//   flic_samples copy           prints µs per 64000-byte copy (the floor of any frame)
//   flic_samples kinds N FILE...  per file: the decoder beside the floor of its frames
//                               (flic_floor.cpp), in processor time, N batches of each in turn
//   flic_samples hash FILE      prints a number standing for every frame of one pass
//   flic_samples hashes FILE    prints one such number per frame of one pass, a line each
//   flic_samples mutate FILE SEED OUT   writes FILE with a few bytes after its header changed
//
// The writer here emits the chunks straight from the published FLI/FLC layout and shares no
// code with flic/'s encoder, so the timings rest on files from two independent writers.
// Its frames are made of operations (skip, copy, run), not of differences between pictures.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/flic_floor.h"
#include "flic/flic.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int defaultFrames = 60;

void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void set32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A chunk: size (header included, padded to even), type, data.
Bytes chunk(std::uint16_t type, const Bytes& data) {
    Bytes out;
    const std::size_t size = 6 + data.size() + (data.size() & 1);
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, type);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
    return out;
}

// A frame record (type F1FAh) holding the chunks.
Bytes frameRecord(const std::vector<Bytes>& chunks) {
    Bytes out;
    std::size_t size = 16;
    for (const Bytes& c : chunks) size += c.size();
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, 0xF1FA);
    put16(out, static_cast<unsigned>(chunks.size()));
    out.resize(16, 0);
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// The 128-byte header, then the records (frames + 1 of them: the last is the ring frame).
Bytes file(bool flc, flic::Size size, const std::vector<Bytes>& records) {
    Bytes out;
    put32(out, 0);
    put16(out, flc ? 0xAF12 : 0xAF11);
    put16(out, static_cast<unsigned>(records.size() - 1));
    put16(out, size.width);
    put16(out, size.height);
    put16(out, 8);
    put16(out, 3);
    if (flc)
        put32(out, 70);  // milliseconds
    else
        put16(out, 5);  // 1/70 s
    out.resize(128, 0);
    const std::size_t first = out.size();
    if (flc) {
        set32(out, 80, static_cast<std::uint32_t>(first));
        set32(out, 84, static_cast<std::uint32_t>(first + records.front().size()));
    }
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    set32(out, 0, static_cast<std::uint32_t>(out.size()));
    return out;
}

// All 256 entries in one packet (count 0 means 256); 8-bit levels for COLOR_256.
Bytes fullPalette(std::uint16_t type, int phase) {
    Bytes data;
    put16(data, 1);
    data.push_back(0);
    data.push_back(0);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int level = (i + phase * (c + 1) + c * 85) & 63;
            data.push_back(static_cast<std::uint8_t>(type == flic::color256 ? level << 2 : level));
        }
    }
    return chunk(type, data);
}

// BYTE_RUN: each line in packets of 1..16 pixels, repeats and literal copies mixed.
Bytes byteRun(std::mt19937& random, flic::Size size) {
    Bytes data;
    for (int y = 0; y < size.height; ++y) {
        Bytes line;
        int packets = 0;
        for (int x = 0; x < size.width; ++packets) {
            const int n = std::min<int>(size.width - x, static_cast<int>(random() % 16 + 1));
            if (random() & 1) {
                line.push_back(static_cast<std::uint8_t>(n));
                line.push_back(static_cast<std::uint8_t>(random()));
            } else {
                line.push_back(static_cast<std::uint8_t>(-n));
                for (int k = 0; k < n; ++k) line.push_back(static_cast<std::uint8_t>(random()));
            }
            x += n;
        }
        data.push_back(static_cast<std::uint8_t>(packets));
        data.insert(data.end(), line.begin(), line.end());
    }
    return chunk(flic::byteRun, data);
}

// The packets of a delta's lines: a column skip and a run of `unit` pixels (1, or 2 for the
// pixel pairs of DELTA_FLC) repeated or copied, drawn by `packet` until the line is full.
struct Packet {
    int skip;
    int count;  // in units
    bool copy;
};

// A delta chunk over `lines` lines from `first` (DELTA_FLI) or after a skip of `first` lines
// (DELTA_FLC), each line's packets from `packet`, starting at column `column`.
template <class NextPacket>
Bytes lineDelta(std::mt19937& random, bool flc, flic::Size size, int first, int lines, int column,
                NextPacket packet) {
    const int unit = flc ? 2 : 1;
    Bytes data;
    if (!flc) put16(data, static_cast<unsigned>(first));
    put16(data, static_cast<unsigned>(lines));
    for (int y = 0; y < lines; ++y) {
        Bytes line;
        int packets = 0;
        for (int x = column;; ++packets) {
            const Packet p = packet(random, packets);
            if (p.count == 0 || x + p.skip + p.count * unit > size.width) break;
            line.push_back(static_cast<std::uint8_t>(p.skip + (packets == 0 ? column : 0)));
            // Positive copies (FLC: words), negative repeats.
            line.push_back(static_cast<std::uint8_t>(p.copy ? p.count : -p.count));
            const int literal = p.copy ? p.count * unit : unit;
            for (int k = 0; k < literal; ++k) line.push_back(static_cast<std::uint8_t>(random()));
            x += p.skip + p.count * unit;
        }
        if (flc) {
            if (y == 0 && first > 0) put16(data, 0x10000u - static_cast<unsigned>(first));
            put16(data, static_cast<unsigned>(packets));
        } else {
            data.push_back(static_cast<std::uint8_t>(packets));
        }
        data.insert(data.end(), line.begin(), line.end());
    }
    return chunk(flc ? flic::deltaFlc : flic::deltaFli, data);
}

// Many short packets: a skip of 0..3 and 1..10 pixels (pairs), copies and repeats mixed.
Packet shortPacket(std::mt19937& random, int) {
    const int skip = static_cast<int>(random() % 4);
    const int count = static_cast<int>(random() % 10 + 1);
    return {skip, count, static_cast<bool>(random() & 1)};
}

// A scrolling picture as image editors write it: about 50 runs of 6 pixels on every line, most
// one after the other, a few a pixel apart.
Packet scrollPacket(std::mt19937& random, int) {
    return {random() % 5 == 0 ? 1 : 0, 6, false};
}

// Whole-picture changes of a large picture: runs of 1..64 pixel pairs, most of them copies.
Packet widePacket(std::mt19937& random, int) {
    const int skip = static_cast<int>(random() % 3);
    const int count = static_cast<int>(random() % 64 + 1);
    return {skip, count, random() % 4 != 0};
}

// A sprite: one copy of 12 pixels (pairs) per line.
Packet spritePacket(std::mt19937&, int index) {
    return {0, index == 0 ? 12 : 0, true};
}

// A sample file: its name, format, size and the chunks of frame n (frame 0 is the first).
struct Sample {
    const char* name;
    bool flc;
    flic::Size size;
    std::function<std::vector<Bytes>(std::mt19937&, int)> chunks;
};

std::vector<Sample> samples() {
    const flic::Size screen{320, 200}, wide{640, 480};
    // Frame 0 of every file: the whole table and a picture.
    auto start = [](bool flc, flic::Size size) {
        return [=](std::mt19937& random) {
            return std::vector<Bytes>{fullPalette(flc ? flic::color256 : flic::color64, 0),
                                      byteRun(random, size)};
        };
    };
    auto delta = [&](const char* name, bool flc, flic::Size size,
                     Packet (*packet)(std::mt19937&, int)) {
        return Sample{
            name, flc, size, [=](std::mt19937& random, int n) {
                if (n == 0) return start(flc, size)(random);
                return std::vector<Bytes>{lineDelta(random, flc, size, 0, size.height, 0, packet)};
            }};
    };
    auto sprite = [&](const char* name, bool flc) {
        return Sample{name, flc, screen, [=](std::mt19937& random, int n) {
                          if (n == 0) return start(flc, screen)(random);
                          const int x = (n * 5) % 200, y = (n * 3) % 170;
                          return std::vector<Bytes>{
                              lineDelta(random, flc, screen, y, 24, x & ~1, spritePacket)};
                      }};
    };
    auto every = [&](const char* name, bool flc, std::function<Bytes(std::mt19937&, int)> make) {
        return Sample{name, flc, screen, [=](std::mt19937& random, int n) {
                          if (n == 0) return start(flc, screen)(random);
                          return std::vector<Bytes>{make(random, n)};
                      }};
    };
    auto noise = [](std::mt19937& random, int) {
        Bytes pixels(flic::pictureSize);
        for (auto& p : pixels) p = static_cast<std::uint8_t>(random());
        return chunk(flic::fliCopy, pixels);
    };
    return {
        delta("w-scroll.fli", false, screen, scrollPacket),
        delta("w-delta.fli", false, screen, shortPacket),
        delta("w-delta.flc", true, screen, shortPacket),
        delta("w-wide.flc", true, wide, widePacket),
        sprite("w-sprite.fli", false),
        sprite("w-sprite.flc", true),
        every("w-brun.fli", false, [=](std::mt19937& r, int) { return byteRun(r, screen); }),
        every("w-brun.flc", true, [=](std::mt19937& r, int) { return byteRun(r, screen); }),
        every("w-copy.fli", false, noise),
        every("w-black.fli", false, [](std::mt19937&, int) { return chunk(flic::black, {}); }),
        every("w-palette.fli", false,
              [](std::mt19937&, int n) { return fullPalette(flic::color64, n); }),
        every("w-palette.flc", true,
              [](std::mt19937&, int n) { return fullPalette(flic::color256, n); }),
    };
}

// The sample of `frames` frames (and the ring frame after them).
Bytes sampleFile(const Sample& sample, int frames) {
    std::mt19937 random(7);
    std::vector<Bytes> records;
    for (int n = 0; n <= frames; ++n) records.push_back(frameRecord(sample.chunks(random, n)));
    return file(sample.flc, sample.size, records);
}

// Pictures for the player's encoder, one sequence per kind of frame it should pick.
std::vector<flic::Frame> encoderFrames(const std::string& kind, int count) {
    std::mt19937 random(11);
    std::vector<flic::Frame> frames;
    flic::Frame frame;
    frame.pixels.assign(flic::pictureSize, 0);
    for (int i = 0; i < 768; ++i) frame.palette[i] = static_cast<std::uint8_t>(i % 64);
    for (auto& p : frame.pixels) p = static_cast<std::uint8_t>(random() % 8);
    for (int n = 0; n < count; ++n) {
        if (kind == "brun") {
            // A new picture of horizontal runs each frame.
            for (int i = 0; i < 64000;) {
                const int run = static_cast<int>(random() % 12 + 1);
                const auto colour = static_cast<std::uint8_t>(random());
                for (int k = 0; k < run && i < 64000; ++k) frame.pixels[i++] = colour;
            }
        } else if (kind == "delta") {
            // Every line touched: short changed stretches between unchanged ones.
            for (int i = static_cast<int>(random() % 6); i < 64000;
                 i += static_cast<int>(random() % 12 + 4)) {
                const int run = static_cast<int>(random() % 6 + 1);
                const auto colour = static_cast<std::uint8_t>(random());
                for (int k = 0; k < run && i + k < 64000; ++k)
                    frame.pixels[i + k] =
                        (random() & 3) ? colour : static_cast<std::uint8_t>(random());
            }
        } else {
            // The picture stays; every entry of the colour table moves.
            for (int i = 0; i < 768; ++i)
                frame.palette[i] = static_cast<std::uint8_t>((frame.palette[i] + 1 + i % 3) & 63);
        }
        frames.push_back(frame);
    }
    return frames;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "flic_samples: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

int writeAll(const std::string& dir, int frames) {
    bool ok = true;
    for (const Sample& sample : samples())
        ok &= writeFile(dir + "/" + sample.name, sampleFile(sample, frames));
    for (const std::string kind : {"delta", "brun", "palette"}) {
        for (const bool flc : {false, true}) {
            const std::string ext = flc ? ".flc" : ".fli";
            const auto format = flc ? flic::Format::Flc : flic::Format::Fli;
            ok &= writeFile(dir + "/e-" + kind + ext,
                            flic::encode(encoderFrames(kind, frames), format, 5));
        }
    }
    return ok ? 0 : 1;
}

double nowUs() {
    return std::chrono::duration<double, std::micro>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A file in memory and what decoding it needs: a 320x200 file as the player decodes it (the
// player's frame buffer), one of another size at its size with records as large as the file.
struct Decoding {
    explicit Decoding(const std::string& path) : path(path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // One pass from the start, `visit` after each frame; false when this is no FLI/FLC file.
    template <class Visit>
    bool pass(Visit visit) {
        flic::MemorySource source(bytes);
        const auto header = flic::readHeader(source);
        if (!header) {
            std::fprintf(stderr, "flic_samples: %s is no FLI/FLC file\n", path.c_str());
            return false;
        }
        const flic::Size size{header->width, header->height};
        if (size == flic::Size{}) {
            flic::Picture picture{pixels.data(), flic::pictureSize};
            flic::walkPass(source, *header, buffer, &picture, &colours, visit);
        } else {
            pixels.resize(std::max(size.pixels(), flic::pictureSize));
            Bytes large(bytes.size() + 1);
            flic::walkPass(source, *header, large, pixels, size, &colours, visit);
        }
        return true;
    }
    std::string path;
    Bytes bytes;
    Bytes buffer = Bytes(flic::frameBufferSize + 1);
    Bytes pixels = Bytes(flic::pictureSize);
    flic::PaletteSink colours;
};

int decode(const std::string& path, int passes) {
    Decoding file(path);
    long frames = 0;
    const double start = nowUs();
    for (int pass = 0; pass < passes; ++pass)
        if (!file.pass([&](const flic::PassFrame&) { ++frames; })) return 1;
    const double us = nowUs() - start;
    std::printf("%.2f\n", frames ? us / static_cast<double>(frames) : 0.0);
    asm volatile("" : : "r"(file.pixels.data()) : "memory");  // the decoded picture counts
    return 0;
}

// One pass, every frame's picture and colour table folded into one number (FNV-1a): the same
// number from two builds says they decode the file alike.
int hash(const std::string& path) {
    Decoding file(path);
    std::uint64_t h = 14695981039346656037ULL;
    auto fold = [&](const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    };
    const bool ok = file.pass([&](const flic::PassFrame&) {
        fold(file.pixels.data(), file.pixels.size());
        fold(file.colours.levels.data(), file.colours.levels.size());
    });
    if (!ok) return 1;
    std::printf("%016llx\n", static_cast<unsigned long long>(h));
    return 0;
}

// The same numbers frame by frame, so that two builds can be compared picture for picture
// and a difference found at the frame where it starts.
int hashes(const std::string& path) {
    Decoding file(path);
    int frame = 0;
    const bool ok = file.pass([&](const flic::PassFrame&) {
        std::uint64_t h = 14695981039346656037ULL;
        auto fold = [&](const std::uint8_t* p, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
        };
        fold(file.pixels.data(), file.pixels.size());
        fold(file.colours.levels.data(), file.colours.levels.size());
        std::printf("%d %016llx\n", ++frame, static_cast<unsigned long long>(h));
    });
    return ok ? 0 : 1;
}

// Damaged copies for comparing builds on bad data: the header stays, and from one to eight
// bytes of the rest take new values (a chunk's size, a count, a skip, pixels).
int mutate(const std::string& path, unsigned seed, const std::string& out) {
    Decoding file(path);
    Bytes bytes = file.bytes;
    if (bytes.size() <= flic::headerSize) return writeFile(out, bytes) ? 0 : 1;
    std::mt19937 random(seed);
    const int changes = static_cast<int>(random() % 8 + 1);
    for (int i = 0; i < changes; ++i) {
        const std::size_t at = flic::headerSize + random() % (bytes.size() - flic::headerSize);
        bytes[at] = static_cast<std::uint8_t>(random());
    }
    return writeFile(out, bytes) ? 0 : 1;
}

int copy() {
    Bytes from(flic::pictureSize, 1), to(flic::pictureSize);
    constexpr int rounds = 20000;
    const double start = nowUs();
    for (int i = 0; i < rounds; ++i) {
        from[static_cast<std::size_t>(i) % flic::pictureSize] = static_cast<std::uint8_t>(i);
        std::memcpy(to.data(), from.data(), flic::pictureSize);
        asm volatile("" : : "r"(to.data()) : "memory");
    }
    std::printf("%.2f\n", (nowUs() - start) / rounds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "write" && (argc == 3 || argc == 4))
        return writeAll(argv[2], argc == 4 ? std::atoi(argv[3]) : defaultFrames);
    if (command == "decode" && argc == 4) return decode(argv[2], std::atoi(argv[3]));
    if (command == "copy" && argc == 2) return copy();
    if (command == "kinds" && argc >= 4)
        return flicbench::kinds(std::vector<std::string>(argv + 3, argv + argc),
                                std::atoi(argv[2]));
    if (command == "hash" && argc == 3) return hash(argv[2]);
    if (command == "hashes" && argc == 3) return hashes(argv[2]);
    if (command == "mutate" && argc == 5)
        return mutate(argv[2], static_cast<unsigned>(std::atoi(argv[3])), argv[4]);
    std::fprintf(stderr,
                 "usage: flic_samples write DIR [FRAMES] | decode FILE PASSES | copy | hash FILE | "
                 "hashes FILE | mutate FILE SEED OUT | kinds BATCHES FILE...\n");
    return 2;
}
