// flic: information about an FLI/FLC animation, its frames as indexed PNGs, and animations made
// from PNGs, all through the player's codec.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/host.h"
#include "platform/indexed_png.h"
#include "player/flic/flic.h"
#include "tools/flic/colours.h"

namespace {

constexpr const char* usageText =
    "usage: flic info FILE\n"
    "       flic --help | --version\n"
    "       flic frames FILE DIR\n"
    "       flic make OUT.fli|OUT.flc [--speed N] PNG...\n"
    "  info    the header fields and the chunk types of every frame of one pass\n"
    "  frames  every frame of one pass in playback order as indexed PNGs 0001.png ...\n"
    "          (the frames an earlier run left in DIR are removed first)\n"
    "  make    an animation from 320x200 PNGs of at most 256 colours each\n"
    "          (--speed: ticks of 1/70 s for FLI, milliseconds for FLC)\n";

// A failure that ends the tool with status 1 and this line.
struct Failure {
    std::string message;
};

struct Usage {
    std::string message;
};

// Only a regular file is read: a FIFO would block in open, a device never ends and a folder
// fails in the middle of reading.
void requireRegularFile(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw Failure{path + ": cannot open"};
    if (!std::filesystem::is_regular_file(status)) throw Failure{path + ": not a regular file"};
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    requireRegularFile(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{path + ": cannot open"};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An animation read whole, with its header.
struct Animation {
    std::vector<std::uint8_t> bytes;
    flic::FileHeader header;
};

Animation openAnimation(const std::string& path) {
    Animation animation{readFile(path), {}};
    flic::MemorySource source(animation.bytes);
    const auto header = flic::readHeader(source);
    if (!header) throw Failure{path + ": not an FLI or FLC file"};
    animation.header = *header;
    return animation;
}

std::string typeName(std::uint16_t type) {
    const std::string name = flic::chunkName(type);
    return name.empty() ? "type " + std::to_string(type) : name;
}

// Turns the end of a pass into the failure it stands for, if it is one.
void checkPassEnd(flic::PassEnd end, const std::string& path, const flic::FileHeader& header,
                  int lastNumber) {
    switch (end) {
        case flic::PassEnd::Complete:
        case flic::PassEnd::NoRingFrame:
            return;
        case flic::PassEnd::Truncated:
            throw Failure{path + ": the file ends after frame " + std::to_string(lastNumber) +
                          " of " + std::to_string(header.frames)};
        case flic::PassEnd::NoFrame:
            throw Failure{path + ": no frame record"};
        case flic::PassEnd::TooLarge:
            throw Failure{path + ": frame " + std::to_string(lastNumber + 1) +
                          " is larger than the frame buffer"};
        case flic::PassEnd::UnknownChunk:
            return;  // reported where it is found
    }
}

std::string frameLabel(const flic::PassFrame& frame) {
    return frame.ring ? "ring frame" : "frame " + std::to_string(frame.number);
}

int info(const std::string& path) {
    const Animation animation = openAnimation(path);
    const flic::FileHeader& h = animation.header;
    std::printf("file:            %s\n", path.c_str());
    std::printf("filetype:        %s\n", h.isFlc() ? "flc" : "fli");
    std::printf("filesize:        %u bytes\n", static_cast<unsigned>(h.size));
    std::printf("frames:          %u\n", static_cast<unsigned>(h.frames));
    std::printf("speed:           %u %s\n", static_cast<unsigned>(h.speed),
                h.isFlc() ? "ms" : "ticks of 1/70 s");
    // What play shows as "Original delay" and waits after each frame: ticks of 1/1024 s,
    // which it calls microseconds.
    std::printf("original delay:  %u \u00B5s in play (ticks of 1/1024 s)\n",
                static_cast<unsigned>(flic::fileDelay(h)));
    std::printf("width:           %u\n", static_cast<unsigned>(h.width));
    std::printf("height:          %u\n", static_cast<unsigned>(h.height));
    std::printf("depth:           %u\n", static_cast<unsigned>(h.depth));

    flic::MemorySource source(animation.bytes);
    std::vector<std::uint8_t> buffer(flic::frameBufferSize + 1);
    int last = 0;
    const auto end =
        flic::walkPass(source, h, buffer, nullptr, nullptr, [&](const flic::PassFrame& f) {
            std::string line = frameLabel(f) + ":";
            const auto types = flic::chunkTypes(f.data, f.record->chunks);
            for (std::uint16_t type : types) line += " " + typeName(type);
            if (types.empty()) line += " (no chunks)";
            if (f.record->type != flic::frameType) {
                char type[32];
                std::snprintf(type, sizeof type, " (record type %04Xh)", f.record->type);
                line += type;
            }
            std::printf("%s\n", line.c_str());
            last = f.number;
        });
    if (end == flic::PassEnd::NoRingFrame) std::printf("no ring frame\n");
    std::fflush(stdout);
    checkPassEnd(end, path, h, last);
    return 0;
}

// Marks the pictures `frames` writes, so that a later run knows them for its own.
constexpr const char* framesSoftware = "flic frames";

platform::IndexedPicture toPng(flic::Picture picture, const std::array<std::uint8_t, 768>& levels) {
    platform::IndexedPicture png;
    png.width = 320;
    png.height = 200;
    png.pixels.assign(picture.begin(), picture.end());
    png.palette = levels;
    png.software = framesSoftware;
    return png;
}

// A picture an earlier `frames` wrote: a name of four or more digits and ".png", and the mark.
// Numbered pictures from anywhere else (the pictures an animation is made from) are kept.
bool isFramePicture(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 8 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
    for (std::size_t i = 0; i + 4 < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return entry.is_regular_file() &&
           platform::pngSoftware(entry.path().string()) == framesSoftware;
}

// So that the folder holds this animation's frames and no others, the frames an earlier run
// wrote there go first; nothing else in it is touched.
void removeEarlierFrames(const std::string& folder) {
    std::vector<std::filesystem::path> earlier;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (isFramePicture(entry)) earlier.push_back(entry.path());
    for (const auto& file : earlier) {
        std::error_code ec;
        if (!std::filesystem::remove(file, ec))
            throw Failure{file.string() + ": cannot remove: " + ec.message()};
    }
}

int frames(const std::string& path, const std::string& folder) {
    const Animation animation = openAnimation(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) throw Failure{folder + ": cannot make the folder"};
    removeEarlierFrames(folder);

    flic::MemorySource source(animation.bytes);
    std::vector<std::uint8_t> buffer(flic::frameBufferSize + 1);
    std::vector<std::uint8_t> pixels(flic::pictureSize, 0);
    flic::Picture picture(pixels.data(), flic::pictureSize);
    // The colours as the file holds them: FLC files keep 8-bit levels.
    flic::FilePalette colours;
    int written = 0;
    int last = 0;
    const auto end = flic::walkPass(
        source, animation.header, buffer, &picture, nullptr, [&](const flic::PassFrame& f) {
            last = f.number;
            colours.apply(f.data, f.record->chunks);
            if (f.result == flic::DecodeResult::UnknownChunk) {
                std::string type = "?";
                for (std::uint16_t t : flic::chunkTypes(f.data, f.record->chunks))
                    if (*flic::chunkName(t) == '\0') {
                        type = std::to_string(t);
                        break;
                    }
                throw Failure{path + ": unknown chunk type " + type + " in " + frameLabel(f)};
            }
            char name[16];
            std::snprintf(name, sizeof name, "%04d.png", ++written);
            const std::string file = (std::filesystem::path(folder) / name).string();
            std::string error;
            if (!platform::writeIndexedPng(file, toPng(picture, colours.levels), error))
                throw Failure{file + ": " + error};
        });
    checkPassEnd(end, path, animation.header, last);
    std::printf("%d frames written to %s\n", written, folder.c_str());
    return 0;
}

// An indexed PNG keeps its own indices and palette.
flic::Frame frameFromIndexedPng(const std::string& path) {
    platform::IndexedPicture png;
    std::string error;
    if (!platform::readIndexedPng(path, png, error)) throw Failure{path + ": " + error};
    flic::Frame frame;
    frame.pixels = std::move(png.pixels);
    frame.palette = png.palette;
    frame.eightBit = true;
    return frame;
}

bool opaque(const platform::ColourPicture& picture) {
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        if (picture.rgba[i] != 255) return false;
    return true;
}

// A PNG of any kind with at most 256 colours: indexed ones as they are, the others (RGB, grey,
// RGBA with opaque pixels) through `indexer`.
flic::Frame frameFromPng(const std::string& path, flictool::Indexer& indexer) {
    platform::ColourPicture png;
    std::string error;
    if (!platform::readColourPng(path, png, error)) {
        if (png.bitDepth > 8)
            error += ": save it with 8 bits per channel, e.g. with ImageMagick: convert " + path +
                     " -depth 8 OUT.png";
        throw Failure{path + ": " + error};
    }
    if (png.width != 320 || png.height != 200)
        throw Failure{path + ": " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                      ", not 320x200"};
    if (png.indexed) {
        flic::Frame frame = frameFromIndexedPng(path);
        indexer.follow(frame);
        return frame;
    }
    if (!opaque(png))
        throw Failure{path +
                      " has transparent pixels; an FLI/FLC frame has none: flatten it onto a "
                      "background, e.g. with ImageMagick: convert " +
                      path + " -background black -flatten OUT.png"};
    int colours = 0;
    auto frame = indexer.index(png, colours);
    if (!frame)
        throw Failure{path + " holds " + std::to_string(colours) +
                      " colours; an FLI/FLC frame holds at most 256: reduce it, e.g. with "
                      "ImageMagick: convert " +
                      path + " -colors 256 PNG8:OUT.png"};
    return std::move(*frame);
}

std::optional<flic::Format> formatOf(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".fli") return flic::Format::Fli;
    if (ext == ".flc") return flic::Format::Flc;
    return std::nullopt;
}

int make(const std::vector<std::string>& args) {
    if (args.empty()) throw Usage{"make needs an output file"};
    const std::string out = args[0];
    const auto format = formatOf(out);
    if (!format) throw Usage{out + ": the output must end in .fli or .flc"};
    long speed = *format == flic::Format::Fli ? 5 : 71;  // the same pace: 5/70 s is 71 ms
    std::vector<std::string> pngs;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--speed") {
            if (i + 1 >= args.size()) throw Usage{"--speed needs a number"};
            const std::string& text = args[++i];
            char* rest = nullptr;
            speed = std::strtol(text.c_str(), &rest, 10);
            if (text.empty() || *rest != '\0' || speed < 0 || speed > 65535)
                throw Usage{"--speed takes a number from 0 to 65535"};
        } else {
            pngs.push_back(args[i]);
        }
    }
    if (pngs.empty()) throw Usage{"make needs at least one PNG"};
    if (pngs.size() > 65535) throw Usage{"at most 65535 pictures"};
    std::vector<flic::Frame> frames;
    frames.reserve(pngs.size());
    flictool::Indexer indexer;
    for (const std::string& png : pngs) {
        requireRegularFile(png);
        frames.push_back(frameFromPng(png, indexer));
    }
    const auto bytes = flic::encode(frames, *format, static_cast<std::uint16_t>(speed));
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw Failure{out + ": cannot write"};
    std::printf("%s: %zu frames, %zu bytes\n", out.c_str(), frames.size(), bytes.size());
    return 0;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) throw Usage{""};
    const std::string& command = args[0];
    if (command == "info" && args.size() == 2) return info(args[1]);
    if (command == "frames" && args.size() == 3) return frames(args[1], args[2]);
    if (command == "make") return make(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "-h" || command == "--help") {
        std::fputs(usageText, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s\n", platform::versionLine().c_str());
        return 0;
    }
    throw Usage{command == "info" || command == "frames" ? "wrong number of arguments"
                                                         : "unknown command: " + command};
}

}  // namespace

int main(int argc, char** argv) {
    platform::setProgramName(argc > 0 ? argv[0] : "flic");
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Usage& usage) {
        if (!usage.message.empty()) std::fprintf(stderr, "flic: %s\n", usage.message.c_str());
        std::fputs(usageText, stderr);
        return 2;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "flic: %s\n", failure.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "flic: %s\n", e.what());
        return 1;
    }
}
