// The terminal backend's key decoder on its own: the bytes a terminal sends for each key, whole
// or a byte at a time.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/backends/terminal/key_decoder.h"

namespace platform {

void PrintTo(const BiosKey& key, std::ostream* os) {
    *os << "{" << int{key.ascii} << ", 0x" << std::hex << int{key.scan} << std::dec << "}";
}

namespace {

using Keys = std::vector<BiosKey>;

constexpr BiosKey up{0, 0x48}, down{0, 0x50}, right{0, 0x4D}, left{0, 0x4B};
constexpr BiosKey escKey{27, 0x01}, enter{13, 0x1C};

struct DecoderCase {
    const char* name;
    std::string_view bytes;
    Keys keys;
};

const DecoderCase decoderCases[] = {
    // Printable characters carry the scan code of their key, shifted or not.
    {"letter", "y", {{'y', 0x15}}},
    {"capital", "Y", {{'Y', 0x15}}},
    {"digit", "1", {{'1', 0x02}}},
    {"shifted digit", "!", {{'!', 0x02}}},
    {"space", " ", {{' ', 0x39}}},
    {"punctuation", "/\\~\"", {{'/', 0x35}, {'\\', 0x2B}, {'~', 0x29}, {'"', 0x28}}},
    {"carriage return", "\r", {enter}},
    {"line feed", "\n", {enter}},
    {"delete as backspace", "\x7f", {{8, 0x0E}}},
    {"backspace", "\x08", {{8, 0x0E}}},
    {"tab", "\t", {{9, 0x0F}}},
    {"ctrl+a", "\x01", {{1, 0x1E}}},
    {"ctrl+z", "\x1a", {{26, 0x2C}}},
    // Cursor keys, in both the normal and the application form.
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {up, down, right, left}},
    {"application arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {up, down, right, left}},
    {"home end", "\x1b[H\x1b[F\x1bOH\x1bOF", {{0, 0x47}, {0, 0x4F}, {0, 0x47}, {0, 0x4F}}},
    {"vt220 block",
     "\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
     {{0, 0x47}, {0, 0x4F}, {0, 0x49}, {0, 0x51}, {0, 0x52}, {0, 0x53}}},
    {"rxvt home end", "\x1b[7~\x1b[8~", {{0, 0x47}, {0, 0x4F}}},
    {"f1-f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0, 0x3B}, {0, 0x3C}, {0, 0x3D}, {0, 0x3E}}},
    {"f5-f12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {{0, 0x3F}, {0, 0x40}, {0, 0x41}, {0, 0x42}, {0, 0x43}, {0, 0x44}, {0, 0x85}, {0, 0x86}}},
    {"vt220 f1", "\x1b[11~", {{0, 0x3B}}},
    {"linux console f1 f5", "\x1b[[A\x1b[[E", {{0, 0x3B}, {0, 0x3F}}},
    // Modifiers as xterm reports them.
    {"ctrl+up", "\x1b[1;5A", {{0, 0x8D}}},
    {"shift+up is up", "\x1b[1;2A", {up}},
    {"shift+f1", "\x1b[1;2P", {{0, 0x54}}},
    {"ctrl+f5", "\x1b[15;5~", {{0, 0x62}}},
    {"alt+f12", "\x1b[24;3~", {{0, 0x8C}}},
    {"shift+tab", "\x1b[Z", {{0, 0x0F}}},
    // Alt+key arrives as ESC and the key.
    {"alt+x", "\x1bx", {{0, 0x2D}}},
    {"alt+1", "\x1b\x31", {{0, 0x78}}},
    {"two escapes then up", "\x1b\x1b[A", {escKey, up}},
    // UTF-8: characters of code page 437 only.
    {"e acute", "\xc3\xa9", {{0x82, 0}}},
    {"one half", "\xc2\xbd", {{0xAB, 0}}},
    {"box drawing", "\xe2\x95\x90", {{0xCD, 0}}},
    {"euro is not in the code page", "\xe2\x82\xac", {}},
    {"invalid byte", "\xffy", {{'y', 0x15}}},
    {"broken character", "\xc3y", {{'y', 0x15}}},
    // Sequences we do not know are dropped whole, with nothing left over.
    {"unknown tilde key", "\x1b[99~y", {{'y', 0x15}}},
    {"bracketed paste mark", "\x1b[200~y", {{'y', 0x15}}},
    {"device report", "\x1b[?1;2cy", {{'y', 0x15}}},
    {"many parameters", "\x1b[1;2;3;4;5Xy", {{'y', 0x15}}},
    {"unknown ss3", "\x1bOzy", {{'y', 0x15}}},
    {"sequence cut by a control byte", "\x1b[1\r", {enter}},
    {"mixed", "y\x1b[Ay", {{'y', 0x15}, up, {'y', 0x15}}},
};

class KeyDecoderTest : public ::testing::TestWithParam<DecoderCase> {};

// All at once, or a byte at a time as a slow line delivers it: the same keys.
TEST_P(KeyDecoderTest, DecodesWholeAndSplit) {
    const DecoderCase& c = GetParam();
    TerminalKeyDecoder whole;
    Keys keys = whole.feed(c.bytes);
    for (BiosKey key : whole.flush()) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);

    TerminalKeyDecoder split;
    Keys splitKeys;
    for (char byte : c.bytes) {
        for (BiosKey key : split.feed(std::string_view(&byte, 1))) splitKeys.push_back(key);
    }
    for (BiosKey key : split.flush()) splitKeys.push_back(key);
    EXPECT_EQ(splitKeys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyDecoderTest, ::testing::ValuesIn(decoderCases),
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string_view(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(KeyDecoder, LoneEscapeWaitsForTheRestOfASequence) {
    TerminalKeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b").empty());
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.feed("[A"), Keys{up});  // the rest came in time: no Esc
    EXPECT_FALSE(decoder.pending());

    EXPECT_TRUE(decoder.feed("\x1b").empty());
    EXPECT_EQ(decoder.flush(), Keys{escKey});  // nothing followed
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.feed("y"), (Keys{{'y', 0x15}}));
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedOnFlush) {
    TerminalKeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b[1;5").empty());
    EXPECT_TRUE(decoder.flush().empty());
    EXPECT_EQ(decoder.feed("A"), (Keys{{'A', 0x1E}}));
}

TEST(KeyDecoder, EveryPrintableCharacterHasItsKey) {
    for (int c = 0x20; c < 0x7F; ++c) {
        SCOPED_TRACE(c);
        auto key = keyForByte(static_cast<unsigned char>(c));
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->ascii, c);
        EXPECT_NE(key->scan, 0);
        if (c >= 'a' && c <= 'z') {
            EXPECT_EQ(keyForByte(c - 32)->scan, key->scan);
        }
    }
}

}  // namespace
}  // namespace platform
