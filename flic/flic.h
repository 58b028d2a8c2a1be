// FLI and FLC animations in 256 colours, 320x200 pixels as the player shows them or any size the
// header's 16-bit fields hold: the file header, the record walk, the frame decoder, byte sources
// and the encoder. The codec stands alone: the sources that read the PC's files and extended
// memory are the player's (player/pc_sources.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace flic {

inline constexpr std::uint16_t magicFli = 0xAF11;
inline constexpr std::uint16_t magicFlc = 0xAF12;
inline constexpr std::uint16_t frameType = 0xF1FA;
inline constexpr std::uint16_t prefixType = 0xF100;
inline constexpr std::size_t headerSize = 128;
inline constexpr std::size_t recordHeaderSize = 16;
// The frame buffer holds the data of one record (its size less the 16 header bytes).
inline constexpr std::size_t frameBufferSize = 65534;
inline constexpr std::size_t pictureSize = 64000;

using Picture = std::span<std::uint8_t, pictureSize>;

// The size of a picture: rows of `width` pixels (the row pitch), `height` of them.
struct Size {
    std::uint16_t width = 320;
    std::uint16_t height = 200;
    std::size_t pixels() const { return std::size_t{width} * height; }
    bool operator==(const Size&) const = default;
};

enum ChunkType : std::uint16_t {
    color256 = 4,
    deltaFlc = 7,
    color64 = 11,
    deltaFli = 12,
    black = 13,
    byteRun = 15,
    fliCopy = 16,
    pstamp = 18,
};

// ---------------------------------------------------------------------------------------------
// File header

struct FileHeader {
    std::uint32_t size = 0;
    std::uint16_t magic = 0;
    std::uint16_t frames = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t depth = 0;
    std::uint16_t speed = 0;  // 1/70 s for FLI; milliseconds (low 16 bits) for FLC
    bool isFlc() const { return magic == magicFlc; }
};

// Reads the fields of the 128-byte header; nothing when the magic is neither AF11h nor AF12h.
std::optional<FileHeader> parseHeader(std::span<const std::uint8_t, headerSize> bytes);
// The file's frame delay in ticks of 1/1024 s: speed x 100/7 for FLI, speed for FLC, rounded.
std::uint16_t fileDelay(const FileHeader& header);

// ---------------------------------------------------------------------------------------------
// Byte sources

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes (n <= 65534) into `destination`, which must have room for n + 1
    // bytes (an XMS read of an odd count brings one extra byte along). Returns the bytes
    // actually delivered (fewer at the end of the data).
    virtual std::size_t read(std::uint8_t* destination, std::size_t n) = 0;
    virtual void setPosition(std::uint32_t position) = 0;
    virtual std::uint32_t position() const = 0;
};

// Reads from bytes already in memory (a whole file read at once, or one made by the encoder).
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t read(std::uint8_t* destination, std::size_t n) override;
    void setPosition(std::uint32_t position) override { position_ = position; }
    std::uint32_t position() const override { return position_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint32_t position_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Records

struct Record {
    std::uint32_t size = 0;  // record size, header included
    std::uint16_t type = 0;
    std::uint16_t chunks = 0;
    std::size_t dataLength = 0;  // bytes of data actually read into the frame buffer
};

enum class RecordStatus {
    Read,      // the record (or as much of it as the file holds) is in the frame buffer
    Missing,   // no record here: the data ended before a complete 16-byte header
    TooLarge,  // the record's data is larger than the frame buffer
};

// Reads one record: its header and, when its size is above 16, the rest into `frameBuffer`
// (records of up to its size less one; the player's holds frameBufferSize + 1 bytes). A file that
// ends inside the record's data delivers what is there.
RecordStatus readRecord(ByteSource& source, std::span<std::uint8_t> frameBuffer, Record& record);

// Reads the 128-byte header from the start of the source; nothing when the source is shorter or
// the magic is wrong. The source is left just after the header.
std::optional<FileHeader> readHeader(ByteSource& source);

// From offset 128, reads records until one has type F1FAh and leaves its data in the frame
// buffer; other records (an FLC prefix record) are passed over. `frame1` is where that record
// starts and `frame2` where the source stands after it (the next record). A non-frame record too
// large for the buffer is stepped over; a frame record too large is TooLarge.
RecordStatus findFirstFrame(ByteSource& source, std::span<std::uint8_t> frameBuffer, Record& record,
                            std::uint32_t& frame1, std::uint32_t& frame2);

// ---------------------------------------------------------------------------------------------
// Decoding

// Where colour chunks go: the colour table's write index and data port.
class ColourSink {
public:
    virtual ~ColourSink() = default;
    virtual void setIndex(std::uint8_t index) = 0;
    virtual void writeLevel(std::uint8_t level) = 0;  // red, green, blue in turn; auto-advance
    // Levels in turn, as that many writeLevel calls (a sink may take them in one step).
    virtual void writeLevels(std::span<const std::uint8_t> levels);
    // COLOR_256's 8-bit levels, taken as their top six bits.
    virtual void writeWideLevels(std::span<const std::uint8_t> levels);
};

// A colour table in memory (6-bit levels), for decoding off screen and for tools.
class PaletteSink : public ColourSink {
public:
    void setIndex(std::uint8_t index) override {
        index_ = index;
        component_ = 0;
    }
    void writeLevel(std::uint8_t level) override;
    void writeLevels(std::span<const std::uint8_t> given) override;
    void writeWideLevels(std::span<const std::uint8_t> given) override;
    std::array<std::uint8_t, 768> levels{};

private:
    std::uint8_t index_ = 0;
    int component_ = 0;
};

// An animation's colours at the precision its file holds, for tools that give them back:
// COLOR_256's 8-bit levels as they are, COLOR_64's 6-bit levels widened (v << 2 | v >> 4). The
// colour table itself keeps 6 bits, so decodeFrame gives a ColourSink COLOR_256's levels
// shifted right by 2.
class FilePalette {
public:
    // Applies the colour chunks of one frame's data, in order.
    void apply(std::span<const std::uint8_t> data, std::uint16_t chunks);
    std::array<std::uint8_t, 768> levels{};  // 8-bit red, green, blue per entry
};

enum class DecodeResult { Ok, UnknownChunk };

// Decodes the chunks of one frame's data into `target`. Colour chunks go to `colours` when it
// is not null and are passed over otherwise. A chunk or run that reaches past the data, or a
// delta that leaves the picture, is clipped and the rest of the frame is skipped; nothing is
// read outside `data` or written outside `target`.
DecodeResult decodeFrame(std::span<const std::uint8_t> data, std::uint16_t chunks, Picture target,
                         ColourSink* colours);
// The same for a picture of any size; `target` holds at least size.pixels() bytes (else
// std::invalid_argument). BYTE_RUN lines of 320 pixels end at their packet count, as they always
// have in the player; lines of other widths where their runs reach the width, as the published
// format advises (the count byte cannot hold the packets of a very wide line).
DecodeResult decodeFrame(std::span<const std::uint8_t> data, std::uint16_t chunks,
                         std::span<std::uint8_t> target, Size size, ColourSink* colours);
// Whether one of the frame's chunks has type 4 or 11.
bool hasColourChunk(std::span<const std::uint8_t> data, std::uint16_t chunks);
// The chunk types of a frame, in order (for tools).
std::vector<std::uint16_t> chunkTypes(std::span<const std::uint8_t> data, std::uint16_t chunks);
// The published name of a chunk type ("BYTE_RUN"), or "" for a type the decoder does not know.
const char* chunkName(std::uint16_t type);

// ---------------------------------------------------------------------------------------------
// One pass in playback order

// A frame of a pass as the player shows it: frame 1, then the next frames - 1 records, then the
// ring frame (the record after frame N) when the file has one. A file of one frame is frame 1
// alone. Records after frame 1 are taken in order whatever their type, as the player does.
struct PassFrame {
    int number = 0;  // 1..frames in file order; the ring frame is frames + 1
    bool ring = false;
    const Record* record = nullptr;
    std::span<const std::uint8_t> data;  // the record's data as read
    DecodeResult result = DecodeResult::Ok;
};

enum class PassEnd {
    Complete,      // every frame of the pass, the ring frame included when there is one
    NoRingFrame,   // frames 1..N; the data ends where the ring frame would be
    Truncated,     // the data ended before frame N
    NoFrame,       // no frame record at all
    TooLarge,      // a record larger than the frame buffer
    UnknownChunk,  // a frame holds a chunk type the decoder does not know (it is still visited)
};

// Walks one pass from offset 128, decoding every frame into `target` (with colour chunks to
// `colours`) when `target` is not null, and calls `visit` after each frame. Records up to the
// frame buffer's size less one are read (the player's buffer: frameBufferSize + 1).
PassEnd walkPass(ByteSource& source, const FileHeader& header, std::span<std::uint8_t> frameBuffer,
                 Picture* target, ColourSink* colours,
                 const std::function<void(const PassFrame&)>& visit);
// The same at the size `size`, into `target` (nothing is decoded when it is empty).
PassEnd walkPass(ByteSource& source, const FileHeader& header, std::span<std::uint8_t> frameBuffer,
                 std::span<std::uint8_t> target, Size size, ColourSink* colours,
                 const std::function<void(const PassFrame&)>& visit);

// ---------------------------------------------------------------------------------------------
// Encoding

struct Frame {
    std::vector<std::uint8_t> pixels;       // 64000 indices (width x height at other sizes)
    std::array<std::uint8_t, 768> palette;  // red, green, blue per entry, in levels of:
    bool eightBit = false;                  // 8 bits (0..255) when set, else 6 bits (0..63)
};

enum class Format { Fli, Flc };

// A complete file: header (size, frames, speed filled in), the frames with the smallest chunk
// each, colour chunks only where the palette changed, and the ring frame that turns the last
// frame back into the first. `speed` is in 1/70 s for FLI and milliseconds for FLC.
// Colours: FLI files hold 6-bit levels (COLOR_64; 8-bit palettes lose their low two bits), FLC
// files 8-bit ones (COLOR_256; 6-bit palettes widened as v << 2 | v >> 4).
// Pictures: an all-zero picture is BLACK. Frame 1 is otherwise a BYTE_RUN, or a FLI_COPY when
// that is smaller (noise), so that it always fits the frame buffer. Later frames are the
// smallest of the deltas the format has (FLI: DELTA_FLI; FLC: DELTA_FLC or DELTA_FLI), a
// BYTE_RUN and a FLI_COPY. A frame equal to the one before is an empty 16-byte record.
// Raises std::invalid_argument for no frames or a picture that is not 64000 pixels.
std::vector<std::uint8_t> encode(std::span<const Frame> frames, Format format, std::uint16_t speed);
// The same for pictures of any one size (each frame size.pixels() indices). Lines too wide for
// a delta's packet counts are put as BYTE_RUN or FLI_COPY; pictures of odd width take DELTA_FLI
// for their changes in FLC files too. Raises std::invalid_argument for a frame of another size
// or a file that would not fit its 32-bit size field.
std::vector<std::uint8_t> encode(std::span<const Frame> frames, Format format, std::uint16_t speed,
                                 Size size);

// Writing a file as it goes (a recording): the header, rewritten as frames are added, and one
// record per frame. The header of a file of `frames` frames and `fileSize` bytes; `secondFrame`
// is where frame 2 starts (an FLC's offset field), 0 while there is none.
std::array<std::uint8_t, headerSize> encodeHeader(Format format, std::uint16_t speed, Size size,
                                                  std::uint16_t frames, std::uint32_t fileSize,
                                                  std::uint32_t secondFrame);
// The frame record that turns `previous` (null for frame 1) into `frame`, as encode writes it:
// an empty 16-byte record when they are equal. Raises std::invalid_argument for a frame of
// another size.
std::vector<std::uint8_t> encodeRecord(const Frame* previous, const Frame& frame, Format format,
                                       Size size);

// A recording's records within a size a player's frame buffer holds (frameBufferSize, say). A
// record that would be larger brings the colours and the changed lines from the top that fit,
// exact; the lines below wait for the records of the following refreshes, each written toward
// what its refresh shows, so a change too large for one record is spread over the fewest the
// bound allows. A change that fits, a small one or colours alone, gives encodeRecord's record.
struct BoundedRecord {
    std::vector<std::uint8_t> bytes;  // the frame record, at most the bound
    bool complete = true;             // what a decoder shows after it is the target
};
// The least bound encodeRecordBounded takes for pictures of `size`: a record header, every
// colour and a whole line of the worst kind (1486 bytes at 640x400).
std::size_t smallestRecordBound(Size size);
// The record of a refresh that shows `target`, from `shown`, what a decoder of the records so far
// shows (pixels empty before frame 1), which it brings to what a decoder shows after it. A
// frame 1 too large for the bound starts from BLACK. Raises std::invalid_argument for a frame of
// another size or a bound below smallestRecordBound.
BoundedRecord encodeRecordBounded(Frame& shown, const Frame& target, Format format, Size size,
                                  std::size_t maxBytes);

// The chunks the encoder is built from, each complete (6-byte chunk header, data, a pad byte to
// even length). Pictures are 64000 indices.
using ConstPicture = std::span<const std::uint8_t, pictureSize>;
// COLOR_64 or COLOR_256 (levels as encode writes them) from 6-bit palettes: the entries
// that differ from `previous` as one packet per run of changed entries; every entry when
// `previous` is null. Empty when nothing differs.
std::vector<std::uint8_t> encodeColours(const std::array<std::uint8_t, 768>& palette,
                                        const std::array<std::uint8_t, 768>* previous,
                                        Format format);
std::vector<std::uint8_t> encodeByteRun(ConstPicture picture);
std::vector<std::uint8_t> encodeFliCopy(ConstPicture picture);
std::vector<std::uint8_t> encodeBlack();
// DELTA_FLI and DELTA_FLC from `previous` to `picture`; empty when the pictures are equal.
std::vector<std::uint8_t> encodeDeltaFli(ConstPicture previous, ConstPicture picture);
std::vector<std::uint8_t> encodeDeltaFlc(ConstPicture previous, ConstPicture picture);

}  // namespace flic
