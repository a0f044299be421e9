// The two number routines of the level file format.
#include <gtest/gtest.h>

#include "level/levelfile.h"

// Checks both routines against expected values with non-fatal comparisons, so one wrong case does
// not hide the rest.
TEST(Chartoint, DigitsAndEverythingElse)
{
    for (int c = 0; c < 512; c++)
    {
        // Only the low byte counts: 304 is 0x130, so it must read as '0' and give 0.
        int low = c & 0xff;
        int want = (low >= '0' && low <= '9') ? low - '0' : -1;
        EXPECT_EQ(chartoint(c), want) << c;
    }
}

// At most five digits count, taken from the end, so "-123456" gives 23456: the sign lies beyond
// the fifth digit.
TEST(Myatoi, ReadsFromTheRight)
{
    struct
    {
        const char *text;
        int value;
    } cases[] = {
        // clang-format off
        {"", 0},          {"-", 0},         {"0", 0},         {"45", 45},
        {"-5", -5},       {"999", 999},     {"123456", 23456}, {"-123456", 23456},
        {"-12345", -12345}, {"1234567", 34567}, {"1-23", -23}, {"30 ", 30},
        {"3a", 3},        {"a3", 3},        {"x-7", -7},      {"12 34", 34},
        // clang-format on
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(myatoi(c.text), c.value) << '"' << c.text << '"';
    }
}
