// The CRC-32 that seals journal records and tells file versions apart: the
// standard check values, and the same result however the bytes are cut into
// pieces (a file is taken in blocks of any length, eight bytes a step).
#include <gtest/gtest.h>

#include <string>

#include "level/records.h"

TEST(Checksum, IsTheStandardCrc32InAnyPieces)
{
    EXPECT_EQ(Crc32(0, "", 0), 0u);
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, "The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    std::string bytes;
    for (int i = 0; i < 5000; i++)
    {
        bytes += (char)(i * 7919 % 256);
    }
    uint32_t whole = Crc32(0, bytes.data(), bytes.size());
    for (size_t cut : {(size_t)1, (size_t)7, (size_t)8, (size_t)9, (size_t)4093, bytes.size() - 1})
    {
        uint32_t pieces =
            Crc32(Crc32(0, bytes.data(), cut), bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ(pieces, whole) << "cut at " << cut;
    }
    // Starting at every alignment of the eight-byte steps.
    for (size_t start = 0; start < 8; start++)
    {
        uint32_t bytewise = 0;
        for (size_t i = start; i < bytes.size(); i++)
        {
            bytewise = Crc32(bytewise, bytes.data() + i, 1);
        }
        EXPECT_EQ(Crc32(0, bytes.data() + start, bytes.size() - start), bytewise) << start;
    }
}
