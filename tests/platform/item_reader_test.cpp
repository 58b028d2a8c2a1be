#include <gtest/gtest.h>

#include "../support/test_pc.h"
#include "platform/item_reader.h"

using platform::ItemReader;
using testing_pc::errorOf;

TEST(ItemReader, ReadsTheConfigurationFileForm) {
    ItemReader reader("\"Zorvan\"\r\n\"y\"\r\n\"C:\\A,B\\\"\r\n2.5\r\n");
    EXPECT_EQ(reader.readString(), "Zorvan");
    EXPECT_EQ(reader.readString(), "y");
    EXPECT_EQ(reader.readString(), "C:\\A,B\\");  // a comma inside quotes stays
    EXPECT_FLOAT_EQ(static_cast<float>(reader.readNumber()), 2.5f);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(errorOf([&] { reader.readString(); }), 62);
}

TEST(ItemReader, UnquotedItemsEndAtCommaOrLineEnd) {
    ItemReader reader("   063000021\n  abc,def ghi\r\nlast");
    EXPECT_EQ(reader.readString(), "063000021");  // leading blanks skipped
    EXPECT_EQ(reader.readString(), "abc");
    EXPECT_EQ(reader.readString(), "def ghi");
    EXPECT_EQ(reader.readString(), "last");
    EXPECT_EQ(errorOf([&] { reader.readString(); }), 62);
}

TEST(ItemReader, QuotedItemSkipsTheRestOfItsField) {
    ItemReader reader("\"ab\" junk, next\n\"unterminated");
    EXPECT_EQ(reader.readString(), "ab");
    EXPECT_EQ(reader.readString(), "next");
    EXPECT_EQ(reader.readString(), "unterminated");
}

TEST(ItemReader, NumbersEndAtBlanksCommasAndLineEnds) {
    ItemReader reader("1 2,3\r\n  -4.5\n\n7x 8\x1a" "99");
    for (double expected : {1.0, 2.0, 3.0, -4.5, 7.0, 8.0}) EXPECT_DOUBLE_EQ(reader.readNumber(), expected);
    EXPECT_EQ(errorOf([&] { reader.readNumber(); }), 62);  // 1Ah ends the text
}

TEST(ItemReader, EmptyAndBlankTextsArePastTheEnd) {
    for (const char* text : {"", "   ", "\r\n\r\n", "\x1a" "1"}) {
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
    EXPECT_EQ(items, 2);
}
