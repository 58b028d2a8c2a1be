// The byte sources: the open file, the copy in extended memory and its edge cases.
#include "../support/test_pc.h"
#include "flic_test_support.h"
#include "platform/pc/pc.h"
#include "player/pc_sources.h"

namespace {

using namespace flictest;

Bytes patterned(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return bytes;
}

// A headless PC with `xmsKb` of extended memory and one file opened for reading.
class SourceTest : public ::testing::Test {
protected:
    void open(const Bytes& contents, int xmsKb = 4096) {
        auto options = testing_pc::headlessOptions();
        options.xmsKb = xmsKb;
        pc = std::make_unique<platform::Pc>(options);
        folder.write("anim.fli", contents);
        file = &pc->dos().open(1, folder.file("anim.fli"), platform::FileMode::ReadOnly);
    }
    flic::XmsCopyResult copy(std::uint32_t size) {
        return flic::copyToXms(*file, pc->xms(), size, buffer, handle, copied);
    }
    Bytes block(std::uint32_t length) {
        Bytes bytes(length);
        EXPECT_TRUE(pc->xms().moveToHost(handle, 0, bytes.data(), length));
        return bytes;
    }

    testing_pc::ScratchFolder folder;
    std::unique_ptr<platform::Pc> pc;
    platform::DosFile* file = nullptr;
    Bytes buffer = Bytes(flic::frameBufferSize + 1);
    std::uint16_t handle = 0;
    std::uint32_t copied = 0;
};

TEST_F(SourceTest, BlockMustBeLargerThanTheFile) {
    // 1,000,000 bytes need 977 KB; a largest free block of 977 is not enough.
    for (int freeKb : {977, 978}) {
        SCOPED_TRACE(freeKb);
        open(patterned(3000), freeKb);
        const auto result = copy(1'000'000);
        if (freeKb == 977) {
            EXPECT_EQ(result, flic::XmsCopyResult::NotEnoughXms);
            EXPECT_EQ(pc->xms().largestFreeKb(), 977);
        } else {
            EXPECT_EQ(result, flic::XmsCopyResult::Copied);
            EXPECT_EQ(pc->xms().largestFreeKb(), 1);  // 977 KB taken
            EXPECT_EQ(copied, 3000u);
        }
    }
}

TEST_F(SourceTest, CopyPieces) {
    struct Case {
        std::size_t fileBytes;
        std::uint32_t moved;
    };
    // 65534 bytes: one piece, then a read that returns nothing. An odd last piece brings one
    // byte more along, a zero, which is no byte of the file: reads never deliver it.
    for (const Case c :
         {Case{65534, 65534}, Case{65535, 65536}, Case{70001, 70002}, Case{129, 130}}) {
        SCOPED_TRACE(c.fileBytes);
        const Bytes contents = patterned(c.fileBytes);
        open(contents);
        ASSERT_EQ(copy(static_cast<std::uint32_t>(c.fileBytes)), flic::XmsCopyResult::Copied);
        EXPECT_EQ(copied, c.fileBytes);
        Bytes expected = contents;
        expected.resize(c.moved, 0);
        EXPECT_EQ(block(c.moved), expected);
        flic::XmsSource source(pc->xms(), handle, static_cast<std::uint32_t>(c.fileBytes), copied);
        source.setPosition(static_cast<std::uint32_t>(c.fileBytes - 3));
        Bytes destination(8, 0xCC);
        EXPECT_EQ(source.read(destination.data(), 6), 3u);
    }
}

TEST_F(SourceTest, ReadsMoveEvenCountsAndAdvanceByTheCount) {
    const Bytes contents = patterned(1000);
    open(contents);
    ASSERT_EQ(copy(1000), flic::XmsCopyResult::Copied);
    flic::XmsSource source(pc->xms(), handle, 1000, copied);
    EXPECT_EQ(source.position(), 128u);  // reading starts after the header
    Bytes destination(16, 0xCC);
    EXPECT_EQ(source.read(destination.data(), 7), 7u);
    EXPECT_EQ(source.position(), 135u);
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 8),
              Bytes(contents.begin() + 128, contents.begin() + 136));  // 8 bytes moved
    EXPECT_EQ(destination[8], 0xCC);
    // Past the copied data only what was copied comes back.
    source.setPosition(995);
    EXPECT_EQ(source.read(destination.data(), 10), 5u);
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 5),
              Bytes(contents.begin() + 995, contents.end()));
    EXPECT_EQ(source.read(destination.data(), 10), 0u);
    source.setPosition(5000);
    EXPECT_EQ(source.read(destination.data(), 10), 0u);
}

TEST_F(SourceTest, OddReadAtTheEndOfTheBlock) {
    const Bytes contents = patterned(1024);
    open(contents);
    ASSERT_EQ(copy(1024), flic::XmsCopyResult::Copied);
    flic::XmsSource source(pc->xms(), handle, 1024, copied);
    Bytes destination(8, 0);
    for (std::uint32_t at : {1021u, 1023u}) {
        source.setPosition(at);
        const std::size_t n = 1024 - at;
        EXPECT_EQ(source.read(destination.data(), n), n);
        EXPECT_EQ(Bytes(destination.begin(), destination.begin() + n),
                  Bytes(contents.begin() + at, contents.end()));
    }
}

TEST_F(SourceTest, FailedMovesRaiseXmsFailure) {
    open(patterned(5000));
    flic::XmsSource bogus(pc->xms(), 999, 5000, 5000);
    Bytes destination(16);
    EXPECT_THROW(bogus.read(destination.data(), 4), flic::XmsFailure);
    // A file longer than its header says: the move past the block fails, and the block is freed.
    EXPECT_THROW(copy(100), flic::XmsFailure);
    EXPECT_EQ(pc->xms().largestFreeKb(), 4096);
    // An allocation that fails shows up the same way.
    for (int i = 0; i < 64; ++i) pc->xms().allocate(0);
    EXPECT_THROW(copy(5000), flic::XmsFailure);
    EXPECT_STREQ(flic::XmsFailure().what(), "Unknown error with XMS.");
}

TEST_F(SourceTest, FileSourceReadsAtTheFilePosition) {
    const Bytes contents = patterned(300);
    open(contents);
    flic::FileSource source(*file);
    source.setPosition(290);
    Bytes destination(20);
    EXPECT_EQ(source.read(destination.data(), 20), 10u);
    EXPECT_EQ(source.position(), 300u);
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 10),
              Bytes(contents.begin() + 290, contents.end()));
}

// The same pass from the file, from the XMS copy and from memory.
TEST_F(SourceTest, EverySourceShowsTheSameFrames) {
    const Bytes bytes = flic::encode(busySequence(5, 9), flic::Format::Flc, 40);
    open(bytes);
    flic::FileSource fromFile(*file);
    const PassResult viaFile = decodePass(fromFile);
    ASSERT_EQ(copy(static_cast<std::uint32_t>(bytes.size())), flic::XmsCopyResult::Copied);
    flic::XmsSource fromXms(pc->xms(), handle, static_cast<std::uint32_t>(bytes.size()), copied);
    const PassResult viaXms = decodePass(fromXms);
    const PassResult viaMemory = decodePass(bytes);
    ASSERT_EQ(viaMemory.frames.size(), 6u);
    ASSERT_EQ(viaFile.frames.size(), 6u);
    ASSERT_EQ(viaXms.frames.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(viaFile.frames[i].pixels, viaMemory.frames[i].pixels);
        EXPECT_EQ(viaXms.frames[i].pixels, viaMemory.frames[i].pixels);
        EXPECT_EQ(viaXms.frames[i].palette, viaMemory.frames[i].palette);
    }
}

// A last record cut short inside its data is damaged: the copy in extended memory delivers the
// same bytes as the file, not the zero its odd length was moved with, so the cut packet is
// dropped from both.
TEST_F(SourceTest, ALastRecordCutShortReadsTheSameFromEverySource) {
    // A DELTA_FLI chunk that repeats `value` over the first ten pixels of line 0.
    const auto fill = [](unsigned value) {
        return record(chunk(flic::deltaFli, Build().u16(0).u16(1).u8(1).u8(0).u8(0xF6).u8(value)),
                      1);
    };
    Bytes bytes = flictest::file(2, join({fill(0x33), fill(0x55)}));
    bytes.pop_back();  // the repeated byte of frame 2
    bytes[0] = static_cast<std::uint8_t>(bytes.size());
    ASSERT_EQ(bytes.size() % 2, 1u);
    open(bytes);
    flic::FileSource fromFile(*file);
    const PassResult viaFile = decodePass(fromFile);
    ASSERT_EQ(copy(static_cast<std::uint32_t>(bytes.size())), flic::XmsCopyResult::Copied);
    flic::XmsSource fromXms(pc->xms(), handle, static_cast<std::uint32_t>(bytes.size()), copied);
    const PassResult viaXms = decodePass(fromXms);
    ASSERT_EQ(viaFile.frames.size(), 2u);
    ASSERT_EQ(viaXms.frames.size(), 2u);
    EXPECT_EQ(viaFile.frames[1].pixels[0], 0x33);
    EXPECT_EQ(viaXms.frames[1].pixels, viaFile.frames[1].pixels);
    EXPECT_EQ(viaXms.end, viaFile.end);
}

}  // namespace
