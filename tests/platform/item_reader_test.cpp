/*
 * Checks how a text is split into string and number items, and which error code a read gives: 62
 * past the end, 15 for an item over the string limit, 0 for none. A reader takes its text either
 * whole or from a function that fills a buffer, and inPieces wraps a string as such a function.
 * Every read moves the reader's one position on, so the order of the reads in a test is part of
 * what it checks.
 */
#include <gtest/gtest.h>

#include "../support/test_pc.h"
#include "platform/dos/item_reader.h"

#include <algorithm>
#include <memory>

using platform::ItemReader;
using testing_pc::errorOf;

TEST(ItemReader, ReadsTheConfigurationFileForm) {
    ItemReader reader("\"Zorvan\"\r\n\"y\"\r\n\"C:\\A,B\\\"\r\n2.5\r\n");
    EXPECT_EQ(reader.readString(), "Zorvan");
    EXPECT_EQ(reader.readString(), "y");
    EXPECT_EQ(reader.readString(), "C:\\A,B\\");  // a comma inside quotes stays
    EXPECT_FLOAT_EQ(static_cast<float>(reader.readNumber()), 2.5f);
    EXPECT_TRUE(reader.atEnd());
    // The line end after 2.5 belongs to that item and does not start an empty one, so the next
    // read is already past the end.
    EXPECT_EQ(errorOf([&] { reader.readString(); }), 62);
}

TEST(ItemReader, UnquotedItemsEndAtCommaOrLineEnd) {
    // Read as a string, the number keeps its leading zero. A blank inside an unquoted item is kept
    // as well; only a comma or a line end closes it.
    ItemReader reader("   063000021\n  abc,def ghi\r\nlast");
    EXPECT_EQ(reader.readString(), "063000021");  // leading blanks skipped
    EXPECT_EQ(reader.readString(), "abc");
    EXPECT_EQ(reader.readString(), "def ghi");
    EXPECT_EQ(reader.readString(), "last");
    EXPECT_EQ(errorOf([&] { reader.readString(); }), 62);
}

TEST(ItemReader, QuotedItemSkipsTheRestOfItsField) {
    // After the closing quote " junk" is dropped together with its comma, so the next read starts
    // at "next". The end of the text closes a quote left open.
    ItemReader reader("\"ab\" junk, next\n\"unterminated");
    EXPECT_EQ(reader.readString(), "ab");
    EXPECT_EQ(reader.readString(), "next");
    EXPECT_EQ(reader.readString(), "unterminated");
}

TEST(ItemReader, NumbersEndAtBlanksCommasAndLineEnds) {
    // The literal is split because a hex escape takes every hex digit that follows, and "\x1a99"
    // would be one escape. In "7x" the number is 7 and the x is passed over.
    ItemReader reader(
        "1 2,3\r\n  -4.5\n\n7x 8\x1a"
        "99");
    for (double expected : {1.0, 2.0, 3.0, -4.5, 7.0, 8.0})
        EXPECT_DOUBLE_EQ(reader.readNumber(), expected);
    EXPECT_EQ(errorOf([&] { reader.readNumber(); }), 62);  // 1Ah ends the text
}

TEST(ItemReader, EmptyAndBlankTextsArePastTheEnd) {
    for (const char* text : {"", "   ", "\r\n\r\n",
                             "\x1a"
                             "1"}) {
        ItemReader reader(text);
        EXPECT_EQ(errorOf([&] { reader.readNumber(); }), 62) << '"' << text << '"';
    }
}

TEST(ItemReader, ChargesEachItemThroughItsHook) {
    int items = 0;
    ItemReader reader("1,2,3");
    reader.setItemHook([&] { ++items; });
    reader.readNumber();
    reader.readNumber();
    // Reading is what counts, not the text: the third item is never read and so never charged.
    EXPECT_EQ(items, 2);
}

// The reader of a text that arrives `piece` bytes at a time, as a file does.
ItemReader inPieces(const std::string& text, std::size_t piece) {
    // The position is held by a shared pointer so that copies of the function go on from the same
    // place. The text is captured by value and outlives the caller's string.
    auto at = std::make_shared<std::size_t>(0);
    return ItemReader([text, piece, at](char* buffer, std::size_t capacity) {
        // At the end of the text this comes to 0, which tells the reader that nothing more will
        // come.
        const std::size_t n = std::min({piece, capacity, text.size() - *at});
        text.copy(buffer, n, *at);
        *at += n;
        return n;
    });
}

TEST(ItemReader, ReadsTheSameWholeOrInPieces) {
    const std::string texts[] = {
        "\"Zorvan\"\r\n\"y\"\r\n\"C:\\A,B\\\"\r\n2.5\r\n",
        "\"ab\" junk, next\r\n\"unterminated",
        "1 2,3\r\n  -4.5\n\n7x 8\x1a"
        "99",
        std::string(5000, ' ') + "far\r\n" + std::string(4095, 'x') + "," + std::string(9000, '7'),
    };
    for (const std::string& text : texts) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
            ItemReader whole(text);
            ItemReader pieces = inPieces(text, piece);
            for (int item = 0;; ++item) {
                std::string a, b;
                const int errorA = errorOf([&] {
                    // Items 2, 5, 8 and so on are read as numbers whatever they hold, so
                    // mismatched reads are compared too.
                    a = item % 3 == 2 ? std::to_string(whole.readNumber()) : whole.readString();
                });
                const int errorB = errorOf([&] {
                    b = item % 3 == 2 ? std::to_string(pieces.readNumber()) : pieces.readString();
                });
                ASSERT_EQ(a, b) << "item " << item << ", pieces of " << piece;
                ASSERT_EQ(errorA, errorB) << "item " << item << ", pieces of " << piece;
                // Other errors do not stop the comparison; the limit of 100 items below ends a
                // reader that never reports the end.
                if (errorA == 62) break;
                ASSERT_LT(item, 100);
            }
        }
    }
}

TEST(ItemReader, AnItemLongerThanAStringIsStringTooLong) {
    const std::size_t limit = ItemReader::stringLimit;
    struct Case {
        std::string text;
        int error;
    };
    const Case cases[] = {
        {std::string(limit, 'a'), 0},
        {std::string(limit + 1, 'a'), 15},
        {std::string(limit + 1, '\0'), 15},  // a sparse file: NULs are characters of an item
        {"\"" + std::string(limit, 'a') + "\"", 0},
        {"\"" + std::string(limit + 1, 'a') + "\"", 15},
        {"\"a\"" + std::string(limit + 1, '\0'),
         15},  // the passed-over rest of the field counts too
        {"\"a\"" + std::string(limit, ' ') + "\r\nnext", 0},
    };
    // The quotes themselves are not counted, and the rest of a field is measured apart from its
    // item: "a" followed by exactly limit blanks still passes.
    for (const Case& c : cases) {
        ItemReader reader = inPieces(c.text, 1000);
        EXPECT_EQ(errorOf([&] { reader.readString(); }), c.error) << c.text.size();
        ItemReader numbers = inPieces(c.text, 1000);
        if (c.text[0] != '"') {
            EXPECT_EQ(errorOf([&] { numbers.readNumber(); }), c.error) << c.text.size();
        }
    }
}

TEST(ItemReader, AnEndlessSourceEndsAtTheStringLimit) {
    std::size_t served = 0;
    ItemReader reader([&served](char* buffer, std::size_t capacity) {
        std::fill_n(buffer, capacity, '\0');
        served += capacity;
        return capacity;
    });
    // This source never reports an end, so only the limit can finish the read.
    EXPECT_EQ(errorOf([&] { reader.readNumber(); }), 15);
    EXPECT_LE(served, ItemReader::stringLimit + 2 * ItemReader::pieceSize);
}
