/*
 * Tables of inputs and expected results fix the number rules: how halves round, when a 16-bit
 * conversion overflows, how a single is spelt as text and how text is read back. The tests share
 * no state, and each table check streams its input so that a failure names the case.
 */
#include <gtest/gtest.h>

#include "../support/test_pc.h"
#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"

using namespace platform;
using testing_pc::errorOf;

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double in;
        double out;
    };
    for (const Case c : {Case{2.5, 2},
                         {3.5, 4},
                         {-2.5, -2},
                         {-3.5, -4},
                         {0.5, 0},
                         {-0.5, -0},
                         {1.4999, 1},
                         {1.5001, 2}}) {
        // The -0 in the table is an integer zero, and == treats both zeros alike, so the sign of a
        // rounded zero is not checked.
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
    }
}

TEST(Rounding, Int16ConversionOverflowsWithError6) {
    EXPECT_EQ(toInt16(32767.4), 32767);
    EXPECT_EQ(toInt16(-32768.5), -32768);  // the half goes to the even -32768
    // 32767.5 goes to the even 32768, one past the 16-bit range.
    EXPECT_EQ(errorOf([] { toInt16(32767.5); }), 6);
    // The sum comes to 32768, one too many.
    EXPECT_THROW(checkInt16(65 * 500 + 1 + 32767 - 32500), BasicError);
    EXPECT_EQ(checkInt16(65 * 500), 32500);
}

TEST(NumericForms, WriteAndPrintForms) {
    struct Case {
        float value;
        const char* write;
        const char* print;
    };
    // Seven significant digits are kept, so 12345678 becomes 1.234568E+07. The print form has a
    // space where a minus would stand and another at the end.
    const Case cases[] = {
        {5.0f, "5", " 5 "},
        {2.5f, "2.5", " 2.5 "},
        {0.5f, ".5", " .5 "},
        {-0.5f, "-.5", "-.5 "},
        {0.0f, "0", " 0 "},
        {1.0f / 3.0f, ".3333333", " .3333333 "},
        {0.1f, ".1", " .1 "},
        {1234567.0f, "1234567", " 1234567 "},
        {12345678.0f, "1.234568E+07", " 1.234568E+07 "},
        {0.001f, "1E-03", " 1E-03 "},
        {0.05f, ".05", " .05 "},
        {-300.0f, "-300", "-300 "},
        {9.0f, "9", " 9 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(singleWriteForm(c.value), c.write) << c.value;
        EXPECT_EQ(printForm(c.value), c.print) << c.value;
    }
    EXPECT_EQ(printForm(53), " 53 ");
    EXPECT_EQ(printForm(-7), "-7 ");
}

TEST(Val, ReadsTheNumberAtTheStart) {
    struct Case {
        const char* text;
        double value;
    };
    // Spaces are skipped even between digits, &H220 is 2 * 256 + 2 * 16 = 544, and an exponent
    // without digits is dropped.
    const Case cases[] = {
        {"063", 63}, {" 4 2", 42}, {"12x3", 12}, {"", 0},        {"abc", 0},
        {"-5", -5},  {"2.5", 2.5}, {"1E2", 100}, {"&H220", 544}, {"&HCB", 203},
        {"&HZ", 0},  {"+.5", 0.5}, {"1e", 1},    {"0 21", 21},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(val(c.text), c.value) << c.text;
}
