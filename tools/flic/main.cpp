// flic: information about an FLI/FLC animation, its frames as indexed PNGs, and animations made
// from PNGs, all through the player's codec.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "flic/flic.h"
#include "image/indexed_png.h"
#include "platform/host/command_line.h"
#include "platform/host/host.h"
#include "platform/host/host_file.h"
#include "tools/flic/colours.h"
#include "tools/flic/quantise.h"

namespace {

using flictool::QuantiseOptions;
using flictool::Quantiser;

// Goes to stdout with status 0 for --help and to stderr with status 2 after a Usage failure. The
// options listed here are read in parseMake(), so a change to one needs the other.
constexpr const char* usageText =
    "usage: flic info FILE\n"
    "       flic --help | --version\n"
    "       flic frames FILE DIR\n"
    "       flic make OUT.fli|OUT.flc [OPTION]... PNG|DIR...\n"
    "  info    the header fields and the chunk types of every frame of one pass\n"
    "  frames  every frame of one pass in playback order as indexed PNGs 0001.png ...\n"
    "          at the animation's size; frames an earlier run left in DIR are removed\n"
    "  make    an animation from PNGs of one size (a folder: its *.png by name);\n"
    "          pictures of more than 256 colours are quantised. Options, anywhere:\n"
    "    --speed N          the delay: ticks of 1/70 s for FLI, milliseconds for FLC\n"
    "    --fps N            frames per second instead, turned into the nearest speed\n"
    "    --palette=frame    quantise each picture to a palette of its own (default)\n"
    "    --palette=global   quantise all pictures to one palette\n"
    "    --dither           dither where quantising (smoother, larger files)\n";

// A failure that ends the tool with status 1 and this line.
struct Failure {
    std::string message;
};

// A mistake in the command line: main() prints the message, then the usage text, and ends with
// status 2. An empty message prints the usage text alone.
struct Usage {
    std::string message;
};

// Only a regular file is read: a FIFO would block in open, a device never ends and a folder
// fails in the middle of reading.
void requireRegularFile(const std::string& path) {
    // The overload with an error code does not throw on a missing path, so the failure gets the
    // tool's own wording. A symbolic link is followed, so a link to a regular file passes.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw Failure{path + ": cannot open"};
    if (!std::filesystem::is_regular_file(status)) throw Failure{path + ": not a regular file"};
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    requireRegularFile(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{path + ": cannot open"};
    // The stream buffer iterator takes the bytes as they are, where a formatted read would skip
    // whitespace. An empty file gives an empty vector.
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
    // The format is judged by the header alone, so a file with any name is accepted if its header
    // reads as FLI or FLC.
    const auto header = flic::readHeader(source);
    if (!header) throw Failure{path + ": not an FLI or FLC file"};
    animation.header = *header;
    return animation;
}

// A frame buffer for any record of the animation: the tool holds the whole file anyway, so a
// record is never larger than the buffer (the player's buffer is smaller, as DOS memory was).
std::vector<std::uint8_t> frameBufferFor(const Animation& animation) {
    return std::vector<std::uint8_t>(std::max(flic::frameBufferSize, animation.bytes.size()) + 1);
}

flic::Size sizeOf(const flic::FileHeader& header) {
    return flic::Size{header.width, header.height};
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// "1 frame", "2 frames".
std::string framesCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

std::string typeName(std::uint16_t type) {
    // chunkName() gives an empty string for a type it does not know; the number then stands in, so
    // type 99 without a name shows as "type 99".
    const std::string name = flic::chunkName(type);
    return name.empty() ? "type " + std::to_string(type) : name;
}

std::string frameLabel(const flic::PassFrame& frame) {
    return frame.ring ? "ring frame" : "frame " + std::to_string(frame.number);
}

// Follows a pass frame by frame and turns its end into the failure it stands for, if it is one.
// A record that the file ends inside is a cut wherever it is: the walk delivers what is there
// and goes on, and after the last frame or the ring frame nothing else would tell.
class PassCheck {
public:
    PassCheck(const std::string& path, const flic::FileHeader& header)
        : path_(path), header_(header) {}

    void see(const flic::PassFrame& frame) {
        last_ = frame.number;
        const std::uint32_t size = frame.record->size;
        const std::size_t expected =
            size > flic::recordHeaderSize ? size - flic::recordHeaderSize : 0;
        if (cutIn_.empty() && frame.data.size() < expected)
            cutIn_ = frame.ring ? "the ring frame" : frameLabel(frame) + " of " + framesText();
    }

    bool cut() const { return !cutIn_.empty(); }
    void finish(flic::PassEnd end) const {
        if (cut()) throw Failure{path_ + ": the file ends inside " + cutIn_};
        switch (end) {
            case flic::PassEnd::Complete:
            case flic::PassEnd::NoRingFrame:
                return;
            case flic::PassEnd::Truncated:
                throw Failure{path_ + ": the file ends after frame " + std::to_string(last_) +
                              " of " + framesText()};
            case flic::PassEnd::NoFrame:
                throw Failure{path_ + ": no frame record"};
            case flic::PassEnd::TooLarge:
                throw Failure{path_ + ": frame " + std::to_string(last_ + 1) +
                              " is larger than the frame buffer"};
            case flic::PassEnd::UnknownChunk:
                return;  // reported where it is found
        }
    }

private:
    std::string framesText() const { return std::to_string(header_.frames); }

    const std::string& path_;
    const flic::FileHeader& header_;
    int last_ = 0;
    std::string cutIn_;  // the record the file ends inside
};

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
    std::vector<std::uint8_t> buffer = frameBufferFor(animation);
    PassCheck check(path, h);
    const auto end =
        flic::walkPass(source, h, buffer, {}, sizeOf(h), nullptr, [&](const flic::PassFrame& f) {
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
            check.see(f);
        });
    if (end == flic::PassEnd::NoRingFrame && !check.cut()) std::printf("no ring frame\n");
    std::fflush(stdout);
    check.finish(end);
    return 0;
}

// Marks the pictures `frames` writes, so that a later run knows them for its own.
constexpr const char* framesSoftware = "flic frames";

image::IndexedPicture toPng(const std::vector<std::uint8_t>& picture, flic::Size size,
                            const std::array<std::uint8_t, 768>& levels) {
    image::IndexedPicture png;
    png.width = size.width;
    png.height = size.height;
    png.pixels = picture;
    png.palette = levels;
    // isFramePicture() compares this mark, so a picture written without it would survive the next
    // run.
    png.software = framesSoftware;
    return png;
}

// A picture an earlier `frames` wrote: a name of four or more digits and ".png", and the mark.
// Numbered pictures from anywhere else (the pictures an animation is made from) are kept.
bool isFramePicture(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    // Eight characters are the four digits and ".png" of the shortest name frames() writes.
    // "0001.png" and "10000.png" pass, "001.png" and "0001.PNG" do not.
    if (name.size() < 8 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
    for (std::size_t i = 0; i + 4 < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    // The mark is looked up last because it means opening the file; the name has already ruled out
    // what cannot match.
    return entry.is_regular_file() && image::pngSoftware(entry.path().string()) == framesSoftware;
}

// So that the folder holds this animation's frames and no others, the frames an earlier run
// wrote there go first; nothing else in it is touched.
void removeEarlierFrames(const std::string& folder) {
    // The paths are collected before anything is deleted, since it is unspecified whether a
    // directory iterator notices entries removed during the walk.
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

    const flic::Size size = sizeOf(animation.header);
    if (size.pixels() == 0)
        throw Failure{path + ": " + sizeText(size.width, size.height) + " frames have no pixels"};
    flic::MemorySource source(animation.bytes);
    std::vector<std::uint8_t> buffer = frameBufferFor(animation);
    std::vector<std::uint8_t> pixels;
    try {
        pixels.assign(size.pixels(), 0);
    } catch (const std::bad_alloc&) {
        throw Failure{path + ": " + sizeText(size.width, size.height) +
                      " frames are too large for the memory there is"};
    }
    // The colours as the file holds them: FLC files keep 8-bit levels.
    flic::FilePalette colours;
    int written = 0;
    PassCheck check(path, animation.header);
    const auto end = flic::walkPass(
        source, animation.header, buffer, pixels, size, nullptr, [&](const flic::PassFrame& f) {
            check.see(f);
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
            const std::vector<std::uint8_t> png =
                image::encodeIndexedPng(toPng(pixels, size, colours.levels), error);
            if (png.empty()) throw Failure{file + ": " + error};
            // Written beside its place and renamed over it, so a full disk leaves an earlier
            // run's frame whole rather than a cut one.
            const int failed = platform::replaceFile(
                file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
            if (failed != 0)
                throw Failure{file + ": cannot write: " + platform::hostErrorText(failed)};
        });
    check.finish(end);
    std::printf("%s written to %s\n", framesCount(static_cast<std::size_t>(written)).c_str(),
                folder.c_str());
    return 0;
}

// An indexed PNG keeps its own indices and palette.
flic::Frame frameFromIndexedPng(const std::string& path) {
    image::IndexedPicture png;
    std::string error;
    if (!image::readIndexedPng(path, png, error)) throw Failure{path + ": " + error};
    flic::Frame frame;
    frame.pixels = std::move(png.pixels);
    frame.palette = png.palette;
    // PNG palettes hold 8-bit levels, and the flag tells the codec that this palette does too.
    frame.eightBit = true;
    return frame;
}

bool opaque(const image::ColourPicture& picture) {
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        if (picture.rgba[i] != 255) return false;
    return true;
}

// Case does not matter: "OUT.FLC" is an FLC. A file named just ".fli" has no extension in
// std::filesystem's terms and gives nothing. The casts to unsigned char are needed because
// tolower() is undefined for negative values.
std::optional<flic::Format> formatOf(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".fli") return flic::Format::Fli;
    if (ext == ".flc") return flic::Format::Flc;
    return std::nullopt;
}

// speed and fps stay empty unless given, which lets parseMake() refuse the pair and make() tell a
// speed of 0 from no speed at all.
struct MakeOptions {
    std::string out;
    flic::Format format = flic::Format::Fli;
    std::optional<long> speed;
    std::optional<double> fps;
    bool globalPalette = false;
    QuantiseOptions quantise;
    std::vector<std::string> inputs;
};

long speedNumber(const std::string& text) {
    char* rest = nullptr;
    const long speed = std::strtol(text.c_str(), &rest, 10);
    // strtol() stops at the first character it cannot use, so "12x" leaves rest at the "x" and is
    // refused. Empty text would leave rest at the final zero and pass as 0, hence its own test. A
    // number too large for long comes back as the largest long and fails the range.
    if (text.empty() || *rest != '\0' || speed < 0 || speed > 65535)
        throw Usage{"--speed takes a number from 0 to 65535"};
    return speed;
}

double fpsNumber(const std::string& text) {
    char* rest = nullptr;
    const double fps = std::strtod(text.c_str(), &rest);
    // Written as !(fps > 0) so that "nan" is refused too, since comparisons with it are false.
    // isfinite() refuses "inf" and numbers that overflow, such as 1e999.
    if (text.empty() || *rest != '\0' || !(fps > 0) || !std::isfinite(fps))
        throw Usage{"--fps takes a number of frames per second above 0"};
    return fps;
}

// Options may stand anywhere, as "--name value" or "--name=value"; "--" ends them.
MakeOptions parseMake(const std::vector<std::string>& args) {
    MakeOptions options;
    std::vector<std::string> names;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Whatever does not begin with "--" is a name, so "-x" counts as a file. After a bare "--"
        // even "--speed" is one.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        // Without an equals sign, find() returns npos and substr() takes the whole argument.
        const std::string name = arg.substr(0, equals);
        const bool joined = equals != std::string::npos;
        // Takes the value after the equals sign, or else the next argument, which it consumes by
        // advancing the loop's own i. Call it at most once per option, or a second argument is
        // swallowed.
        const auto value = [&]() -> std::string {
            if (joined) return arg.substr(equals + 1);
            if (i + 1 >= args.size()) throw Usage{name + " needs a number"};
            return args[++i];
        };
        if (name == "--speed") {
            options.speed = speedNumber(value());
        } else if (name == "--fps") {
            options.fps = fpsNumber(value());
        } else if (name == "--palette") {
            // value() complains about a missing number, which would not suit a palette, so a final
            // "--palette" yields an empty kind and gets the message below.
            const std::string kind = joined || i + 1 < args.size() ? value() : "";
            if (kind != "frame" && kind != "global")
                throw Usage{"--palette is --palette=frame or --palette=global"};
            options.globalPalette = kind == "global";
        } else if (name == "--dither" && !joined) {
            options.quantise.dither = true;
        } else {
            throw Usage{"unknown option " + arg};
        }
    }
    // The first name is the output and the rest are inputs, wherever the options stood between
    // them. These checks wait until all arguments are read for that reason.
    if (names.empty()) throw Usage{"make needs an output file"};
    options.out = names[0];
    const auto format = formatOf(options.out);
    if (!format) throw Usage{options.out + ": the output must end in .fli or .flc"};
    options.format = *format;
    if (options.speed && options.fps) throw Usage{"--speed and --fps say the same: give one"};
    options.inputs.assign(names.begin() + 1, names.end());
    if (options.inputs.empty()) throw Usage{"make needs at least one PNG"};
    return options;
}

// A number as people write it, to `digits` significant digits and never with an exponent
// ("1000", not "1e+03"); no trailing zeros.
std::string numberText(double value, int digits) {
    const int magnitude = value > 0 ? static_cast<int>(std::floor(std::log10(value))) : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::max(0, digits - 1 - magnitude), value);
    std::string number = text;
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.') number.pop_back();
    }
    return number;
}

// The header's speed for a rate in frames per second, to the nearest tick (FLI, 1/70 s) or
// millisecond (FLC); said once, with the rate it gives.
long speedForFps(double fps, flic::Format format) {
    const bool fli = format == flic::Format::Fli;
    const double unitsPerSecond = fli ? 70.0 : 1000.0;
    const double exact = unitsPerSecond / fps;
    if (exact < 0.5)
        throw Usage{"--fps: at most " + std::to_string(fli ? 140 : 2000) + " frames per second"};
    if (exact >= 65535.5) throw Usage{"--fps: too few frames per second for the speed field"};
    const long speed = std::lround(exact);
    std::printf("%s fps: speed %ld (%s), %s frames per second\n", numberText(fps, 6).c_str(), speed,
                fli ? "ticks of 1/70 s" : "ms",
                numberText(unitsPerSecond / static_cast<double>(speed), 3).c_str());
    return speed;
}

bool isPngName(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

// The pictures named: files as they are, a folder's *.png in name order.
std::vector<std::string> picturePaths(const std::vector<std::string>& inputs) {
    std::vector<std::string> paths;
    for (const std::string& input : inputs) {
        std::error_code ec;
        // A path that does not exist is not a folder either and goes on to requireRegularFile(),
        // which reports it.
        if (!std::filesystem::is_directory(input, ec)) {
            requireRegularFile(input);
            paths.push_back(input);
            continue;
        }
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(input, ec))
            if (isPngName(entry.path()) && entry.is_regular_file()) found.push_back(entry.path());
        // On an error opening the folder the iterator equals the end one and the loop does
        // nothing. This test must come before the one for an empty result, or an unreadable folder
        // would be said to hold no pictures.
        if (ec) throw Failure{input + ": cannot read the folder: " + ec.message()};
        if (found.empty()) throw Failure{input + ": no .png files in the folder"};
        // Directory order is unspecified, and the order here becomes the order of the frames.
        // Names are compared character by character, so "10.png" comes before "9.png"; numbers
        // padded with zeros sort as expected.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.filename().string() < b.filename().string();
        });
        for (const auto& path : found) paths.push_back(path.string());
    }
    // The header's frame count is a 16-bit field.
    if (paths.size() > 65535) throw Usage{"at most 65535 pictures"};
    return paths;
}

// The largest pictures `make` takes: each side what the header's 16-bit fields hold, and at most
// 2^24 pixels (4096x4096), the bound of the PNG reader. The animation is held whole in memory,
// a frame index per pixel and a picture of four bytes per pixel at a time; and a frame of
// 65535x65535 would be 4 GiB, more than a file's 32-bit size field counts.
constexpr int maxSide = 65535;
constexpr std::uint64_t maxPixels = std::uint64_t{1} << 24;

// The width and height in a PNG file's header (IHDR, right after the signature), if it has one.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) ||
        std::string(reinterpret_cast<char*>(head) + 12, 4) != "IHDR")
        return std::nullopt;
    const auto big32 = [&](int at) {
        return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
               std::uint32_t{head[at + 2]} << 8 | head[at + 3];
    };
    return std::pair{big32(16), big32(20)};
}

// Refuses a picture larger than a frame before its pixels are read.
void checkPictureSize(const std::string& path) {
    const auto size = pngSize(path);
    if (!size) return;  // the PNG reader says what is wrong
    const auto [width, height] = *size;
    const std::string given = std::to_string(width) + "x" + std::to_string(height);
    if (width > maxSide || height > maxSide)
        throw Failure{path + ": " + given + ", larger than an FLI/FLC frame (65535x65535)"};
    if (std::uint64_t{width} * height > maxPixels)
        throw Failure{path + ": " + given + " is " + std::to_string(std::uint64_t{width} * height) +
                      " pixels; flic make takes at most " + std::to_string(maxPixels) +
                      " (4096x4096)"};
}

image::ColourPicture readPicture(const std::string& path) {
    checkPictureSize(path);
    image::ColourPicture png;
    std::string error;
    if (!image::readColourPng(path, png, error)) {
        if (png.bitDepth > 8)
            error += ": save it with 8 bits per channel, e.g. with ImageMagick: convert " + path +
                     " -depth 8 OUT.png";
        throw Failure{path + ": " + error};
    }
    // An indexed picture's transparent entries (tRNS) are as transparent as an alpha channel.
    if (!opaque(png))
        throw Failure{path +
                      " has transparent pixels; an FLI/FLC frame has none: flatten it onto a "
                      "background, e.g. with ImageMagick: convert " +
                      path + " -background black -flatten OUT.png"};
    return png;
}

// Every picture of an animation has the first one's size.
class SizeCheck {
public:
    void check(const std::string& path, const image::ColourPicture& png) {
        if (first_.empty()) {
            first_ = path;
            width_ = png.width;
            height_ = png.height;
        } else if (png.width != width_ || png.height != height_) {
            throw Failure{path + ": " + sizeText(png.width, png.height) + ", but " + first_ +
                          " is " + sizeText(width_, height_) +
                          "; the pictures of an animation have one size"};
        }
    }
    flic::Size size() const {
        return flic::Size{static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(height_)};
    }

private:
    std::string first_;
    int width_ = 0, height_ = 0;
};

// Turns the pictures into frames: exact where a picture holds at most 256 colours (indexed
// ones keep their indices and palette), quantised where it holds more.
class FrameMaker {
public:
    explicit FrameMaker(const MakeOptions& options) : options_(options) {}

    std::vector<flic::Frame> make(const std::vector<std::string>& paths) {
        if (options_.globalPalette) return withOnePalette(paths);
        std::vector<flic::Frame> frames;
        frames.reserve(paths.size());
        for (const std::string& path : paths) frames.push_back(frame(path));
        return frames;
    }
    flic::Size size() const { return sizes_.size(); }
    std::size_t quantisedCount() const { return quantisedCount_; }

private:
    flic::Frame frame(const std::string& path) {
        const image::ColourPicture png = readPicture(path);
        sizes_.check(path, png);
        if (png.indexed) {
            flic::Frame frame = frameFromIndexedPng(path);
            indexer_.follow(frame);
            return frame;
        }
        int colours = 0;
        if (auto frame = indexer_.index(png, colours)) return std::move(*frame);
        Quantiser own(options_.quantise);
        return quantised(path, png, own);
    }

    // One palette for every frame, the first frame's: the pictures' own colours when they share
    // at most 256, else the palette chosen from them all. Every picture is taken by its colours,
    // an indexed one too (the colour tables of indexed pictures may differ).
    std::vector<flic::Frame> withOnePalette(const std::vector<std::string>& paths) {
        Quantiser shared(options_.quantise);
        std::optional<std::vector<std::uint32_t>> colours = coloursTogether(paths, shared);
        const bool quantising = !colours;
        if (quantising) {
            if (!shared.choose()) throw Failure{"cannot choose a palette for the pictures"};
            colours = shared.colours();
        }
        indexer_.hold(*colours);
        std::vector<flic::Frame> frames;
        frames.reserve(paths.size());
        for (const std::string& path : paths) {
            const image::ColourPicture png = readPicture(path);
            frames.push_back(quantising ? quantised(path, png, shared) : held(path, png));
        }
        return frames;
    }

    // A picture of colours the indexer holds.
    flic::Frame held(const std::string& path, const image::ColourPicture& png) {
        int colours = 0;
        auto frame = indexer_.index(png, colours);
        if (!frame) throw Failure{path + ": cannot index the picture"};  // not reached
        return std::move(*frame);
    }

    flic::Frame quantised(const std::string& path, const image::ColourPicture& png,
                          Quantiser& quantiser) {
        ++quantisedCount_;
        image::ColourPicture reduced;
        if (!quantiser.remap(png, reduced)) throw Failure{path + ": cannot quantise the picture"};
        int colours = 0;
        auto frame = indexer_.index(reduced, colours);
        if (!frame) throw Failure{path + ": cannot quantise the picture"};
        return std::move(*frame);
    }

    // Reads every picture once: checks their sizes, gives their colours to the shared palette,
    // and returns the colours they hold between them in the order they appear when they are at
    // most 256 (one palette then holds them exactly, and nothing is quantised).
    std::optional<std::vector<std::uint32_t>> coloursTogether(const std::vector<std::string>& paths,
                                                              Quantiser& shared) {
        std::unordered_set<std::uint32_t> seen;
        std::vector<std::uint32_t> colours;
        for (const std::string& path : paths) {
            const image::ColourPicture png = readPicture(path);
            sizes_.check(path, png);
            shared.add(png);
            for (std::size_t i = 0; colours.size() <= 256 && i < png.rgba.size(); i += 4) {
                const std::uint32_t rgb = static_cast<std::uint32_t>(png.rgba[i]) << 16 |
                                          png.rgba[i + 1] << 8 | png.rgba[i + 2];
                if (seen.insert(rgb).second) colours.push_back(rgb);
            }
        }
        if (colours.size() > 256) return std::nullopt;
        return colours;
    }

    // Held by reference: the options must outlive the maker, as they do in make().
    const MakeOptions& options_;
    SizeCheck sizes_;
    flictool::Indexer indexer_;
    std::size_t quantisedCount_ = 0;
};

int make(const std::vector<std::string>& args) {
    const MakeOptions options = parseMake(args);
    flictool::quantiseInOneThread();
    const std::vector<std::string> paths = picturePaths(options.inputs);
    long speed = options.format == flic::Format::Fli ? 5 : 71;  // the same pace: 5/70 s is 71 ms
    if (options.speed) speed = *options.speed;
    if (options.fps) speed = speedForFps(*options.fps, options.format);
    FrameMaker maker(options);
    const std::vector<flic::Frame> frames = maker.make(paths);
    const auto bytes =
        flic::encode(frames, options.format, static_cast<std::uint16_t>(speed), maker.size());
    // A failure (a full disk, a file size limit) leaves an earlier file whole and no part of
    // the new one.
    platform::ReplacementFile file(options.out);
    file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!file.commit())
        throw Failure{options.out + ": cannot write: " + platform::hostErrorText(file.error())};
    if (maker.quantisedCount() > 0)
        std::printf("%zu of %zu pictures quantised to 256 colours (%s)\n", maker.quantisedCount(),
                    frames.size(),
                    options.globalPalette ? "one palette for all" : "a palette each");
    std::printf("%s: %s of %s, %zu bytes\n", options.out.c_str(),
                framesCount(frames.size()).c_str(),
                sizeText(maker.size().width, maker.size().height).c_str(), bytes.size());
    return 0;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) throw Usage{""};
    const std::string& command = args[0];
    if (command == "info" && args.size() == 2) return info(args[1]);
    if (command == "frames" && args.size() == 3) return frames(args[1], args[2]);
    // make counts its own arguments in parseMake(); info and frames with a wrong number fall
    // through to the last line, which tells them from an unknown command.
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
    // Usage and Failure do not derive from std::exception, so each needs its own handler. The last
    // one takes what the standard library throws, such as filesystem errors and failed
    // allocations.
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
