// The file header, the record walk and one pass in playback order.
#include "flic_test_support.h"

namespace {

using namespace flictest;

TEST(Header, FieldsAndMagic) {
    // The size field is overridden with 123456 although only 128 bytes exist, so the check below
    // shows that parseHeader reports the stored field and not the real length.
    Bytes bytes = file(10, {}, flic::magicFlc, 123456);
    // Size, magic and five 16-bit fields fill bytes 0 to 15, so the speed starts at byte 16. The
    // stored value is 0x012345 and the expected result 0x2345.
    bytes[16] = 0x45;  // the FLC speed is 32 bits; only the low 16 are read
    bytes[17] = 0x23;
    bytes[18] = 0x01;
    const auto header = flic::parseHeader(std::span<const std::uint8_t, 128>(bytes.data(), 128));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size, 123456u);
    EXPECT_TRUE(header->isFlc());
    EXPECT_EQ(header->frames, 10);
    EXPECT_EQ(header->width, 320);
    EXPECT_EQ(header->height, 200);
    EXPECT_EQ(header->depth, 8);
    EXPECT_EQ(header->speed, 0x2345);
    for (std::uint16_t magic : {0xAF10, 0xAF13, 0x0000}) {
        // Apart from the magic this header is well formed, so a refusal can only come from the
        // magic.
        Bytes other = file(1, {}, magic);
        EXPECT_FALSE(flic::parseHeader(std::span<const std::uint8_t, 128>(other.data(), 128)))
            << magic;
    }
    // The first 100 bytes still hold a valid magic; it is the length short of 128 that must make
    // readHeader fail.
    const Bytes cut(bytes.begin(), bytes.begin() + 100);
    flic::MemorySource shortFile(cut);
    EXPECT_FALSE(flic::readHeader(shortFile));
}

TEST(Header, FileDelayInTicks) {
    struct Case {
        std::uint16_t magic, speed, delay;
    };
    // FLI speeds count 1/70 s and are converted to milliseconds, rounded to nearest: 5 * 1000 / 70
    // = 71.43 gives 71, and 3 gives 42.86, so 43. FLC speeds pass through unchanged. 4588 would
    // give 65543, which 16 bits cannot hold, so the result stops at 65535.
    const Case cases[] = {
        {flic::magicFli, 5, 71},       {flic::magicFli, 1, 14},
        {flic::magicFli, 3, 43},       {flic::magicFli, 4, 57},
        {flic::magicFli, 0, 0},        {flic::magicFli, 65535, 65535},
        {flic::magicFlc, 70, 70},      {flic::magicFlc, 65535, 65535},
        {flic::magicFli, 2, 29},                                       // 28.57 rounds up
        {flic::magicFli, 4587, 65529}, {flic::magicFli, 4588, 65535},  // the largest that fits
    };
    for (const Case& c : cases) {
        flic::FileHeader header;
        header.magic = c.magic;
        header.speed = c.speed;
        EXPECT_EQ(flic::fileDelay(header), c.delay) << c.magic << " " << c.speed;
    }
}

TEST(ReadRecord, Cases) {
    const Bytes ten = Build().repeat(10, 7);
    struct Case {
        const char* name;
        Bytes bytes;
        flic::RecordStatus status;
        std::size_t dataLength;
        // Where the source stands after the call. It shows how much was consumed: a TooLarge
        // record leaves it at 16, just behind the header with the data unread, and a size below 16
        // still consumes the full header.
        std::uint32_t positionAfter;
    };
    // In the case cut short inside the data, the size field promises 11 data bytes and 10 are
    // there. The record still counts as Read, with dataLength giving what was really found.
    const Case cases[] = {
        {"a frame with data", record(ten, 1), flic::RecordStatus::Read, 10, 26},
        {"16 bytes: no chunks", join({record({}, 0), ten}), flic::RecordStatus::Read, 0, 16},
        {"a size below 16 is a record without data", join({record({}, 0, flic::frameType, 8), ten}),
         flic::RecordStatus::Read, 0, 16},
        {"the file ends inside the data", record(ten, 1, flic::frameType, 16 + 11),
         flic::RecordStatus::Read, 10, 26},
        {"the largest data that fits", record(Bytes(65534, 1), 1), flic::RecordStatus::Read, 65534,
         16 + 65534},
        {"data larger than the frame buffer", record(Bytes(65535, 1), 1),
         flic::RecordStatus::TooLarge, 0, 16},
        {"a header cut short", Bytes(15, 0), flic::RecordStatus::Missing, 0, 15},
        {"nothing left", {}, flic::RecordStatus::Missing, 0, 0},
    };
    Bytes buffer(flic::frameBufferSize + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flic::MemorySource source(c.bytes);
        flic::Record rec;
        EXPECT_EQ(flic::readRecord(source, buffer, rec), c.status);
        EXPECT_EQ(rec.dataLength, c.dataLength);
        EXPECT_EQ(source.position(), c.positionAfter);
    }
}

TEST(ReadRecord, SizeTypeAndChunkCount) {
    // The two data bytes form no chunk, yet the header claims three: readRecord reports the count
    // as stored and does not check it against the data.
    const Bytes bytes = record(Build().u8(1).u8(2), 3, flic::prefixType);
    flic::MemorySource source(bytes);
    Bytes buffer(flic::frameBufferSize + 1);
    flic::Record rec;
    ASSERT_EQ(flic::readRecord(source, buffer, rec), flic::RecordStatus::Read);
    EXPECT_EQ(rec.size, 18u);
    EXPECT_EQ(rec.type, flic::prefixType);
    EXPECT_EQ(rec.chunks, 3);
    EXPECT_EQ(buffer[1], 2);
}

// What findFirstFrame finds in a whole file.
struct FirstFrame {
    // frame1 and frame2 are offsets from the start of the file: the first frame record, and the
    // record right behind it.
    flic::RecordStatus status;
    flic::Record record;
    std::uint32_t frame1 = 0, frame2 = 0;
};

FirstFrame findFirstFrame(const Bytes& bytes) {
    // The source is still at position 0, with no readHeader call before, so findFirstFrame has to
    // get past the 128-byte file header itself. The buffer is gone on return, which leaves only
    // the record's header values for the tests to look at.
    flic::MemorySource source(bytes);
    Bytes buffer(flic::frameBufferSize + 1);
    FirstFrame found;
    found.status = flic::findFirstFrame(source, buffer, found.record, found.frame1, found.frame2);
    return found;
}

TEST(FindFirstFrame, PrefixRecordsArePassedOver) {
    const Bytes prefix = record(Bytes(14, 0), 2, flic::prefixType);
    // 70000 bytes are more than readRecord accepts as data, so this prefix can only be passed over
    // by its size, not by reading it whole.
    const Bytes hugePrefix = record(Bytes(70000, 0), 0, flic::prefixType);
    const Bytes frame = record(chunk(flic::black, {}), 1);
    for (const Bytes& records : {join({prefix, frame}), join({hugePrefix, prefix, frame})}) {
        // A second frame follows the one searched for. With the small prefix alone (30 bytes) and
        // a 22-byte frame, frame1 is 128 + 30 = 158 and frame2 is 180.
        const FirstFrame found = findFirstFrame(file(1, join({records, frame})));
        ASSERT_EQ(found.status, flic::RecordStatus::Read);
        EXPECT_EQ(found.frame1, 128 + records.size() - frame.size());
        EXPECT_EQ(found.frame2, 128 + records.size());
        EXPECT_EQ(found.record.type, flic::frameType);
        EXPECT_EQ(found.record.dataLength, 6u);
    }
    EXPECT_EQ(findFirstFrame(file(1, prefix)).status, flic::RecordStatus::Missing);
}

// A three-frame file made by hand: black, a dot, a 16-byte record; then the ring frame.
Bytes threeFrames(bool withRing) {
    // One colour packet sets entry 0 to 1, 2, 3, then the picture is cleared.
    const Bytes first =
        record(join({chunk(flic::color64, Build().u16(1).u8(0).u8(1).u8(1).u8(2).u8(3)),
                     chunk(flic::black, {})}),
               2);
    const Bytes dot =
        record(chunk(flic::deltaFli, Build().u16(5).u16(1).u8(1).u8(4).u8(1).u8(9)), 1);
    const Bytes ring = record(chunk(flic::black, {}), 1);
    // The header says 3 with or without the ring record, because the ring frame is not part of the
    // count.
    return file(3, join({first, dot, record({}, 0), withRing ? ring : Bytes{}}));
}

TEST(WalkPass, RingFrameOrNone) {
    const PassResult with = decodePass(threeFrames(true));
    EXPECT_EQ(with.end, flic::PassEnd::Complete);
    ASSERT_EQ(with.frames.size(), 4u);
    EXPECT_EQ(with.frames[0].palette[2], 3);
    EXPECT_EQ(with.frames[1].pixels[5 * 320 + 4], 9);
    EXPECT_EQ(with.frames[2].pixels, with.frames[1].pixels);  // the 16-byte record changes nothing
    EXPECT_EQ(with.frames[2].recordSize, 16u);
    // The ring frame's black chunk must wipe out the dot that frames 2 and 3 show.
    EXPECT_EQ(with.frames[3].pixels, Bytes(flic::pictureSize, 0));

    const PassResult without = decodePass(threeFrames(false));
    EXPECT_EQ(without.end, flic::PassEnd::NoRingFrame);
    EXPECT_EQ(without.frames.size(), 3u);
}

// Where record `index` (0 = frame 1) of a file starts.
std::size_t recordStart(const Bytes& bytes, int index) {
    std::size_t at = 128;
    // Only the low 16 bits of each size field are added up, so this works for records smaller than
    // 65536 bytes.
    for (int i = 0; i < index; ++i) at += bytes[at] | bytes[at + 1] << 8;
    return at;
}

TEST(WalkPass, EndsOfDamagedFiles) {
    const Bytes good = threeFrames(true);
    // The offsets are taken from the intact file, before any copy has its size fields altered.
    const std::size_t frame2 = recordStart(good, 1), frame3 = recordStart(good, 2);
    struct Case {
        const char* name;
        Bytes bytes;
        flic::PassEnd end;
        std::size_t frames;
    };
    Bytes tooLarge = good;
    tooLarge[frame2 + 2] = 0xFF;  // frame 2's size field: 16 MB
    Bytes unknown = good;
    // 16 bytes of record header and the chunk's 4-byte size come before the low byte of its type.
    unknown[frame2 + 16 + 4] = 25;  // frame 2's chunk type
    Bytes oneFrame = good;
    // Byte 6 is the low byte of the frame count, behind the 4-byte size and the 2-byte magic.
    oneFrame[6] = 1;
    // A frame with an unknown chunk is still handed to the callback, hence 2 frames, while one too
    // large to read is not, hence 1. Missing bytes inside a record's data do not end the pass
    // early; a record header cut short does.
    const Case cases[] = {
        {"cut inside frame 3's header", Bytes(good.begin(), good.begin() + frame3 + 8),
         flic::PassEnd::Truncated, 2},
        {"cut inside the ring frame's data", Bytes(good.begin(), good.end() - 2),
         flic::PassEnd::Complete, 4},
        {"frame 2 larger than the frame buffer", tooLarge, flic::PassEnd::TooLarge, 1},
        {"an unknown chunk in frame 2", unknown, flic::PassEnd::UnknownChunk, 2},
        {"one frame: the rest is never read", oneFrame, flic::PassEnd::Complete, 1},
        {"only the header", Bytes(good.begin(), good.begin() + 128), flic::PassEnd::NoFrame, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PassResult result = decodePass(c.bytes);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.frames.size(), c.frames);
    }
}

// Encoders that count a pad byte in the last record's size without writing it.
TEST(WalkPass, LastRecordOneByteShort) {
    const auto frames = quietSequence(4);
    Bytes bytes = flic::encode(frames, flic::Format::Fli, 5);
    const PassResult whole = decodePass(bytes);
    ASSERT_EQ(whole.frames.size(), 5u);
    // The ring record's size counts one byte more than the file holds.
    const std::size_t ring = bytes.size() - whole.frames.back().recordSize;
    // Records from encode have even sizes, so the low byte is never 255 and adding 1 needs no
    // carry.
    bytes[ring] += 1;
    const PassResult shortened = decodePass(bytes);
    EXPECT_EQ(shortened.end, flic::PassEnd::Complete);
    ASSERT_EQ(shortened.frames.size(), 5u);
    EXPECT_EQ(shortened.frames.back().pixels, frames[0].pixels);
}

}  // namespace
