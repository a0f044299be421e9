// Crafted background lists: NUL bytes, binary junk, a 10 MB line, more
// names than the table holds and every control character at line ends.
// Each must load to exactly the slots and selection the format says.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "ui/ui.h"

static const std::string CRAFTED = std::string(FIXTURES) + "/crafted/";

// 256 slots of 255 bytes: too big for the stack of a test.
static BgList List;

static void Load(const std::string &path, const char *current)
{
    memset(&List, 0x55, sizeof List); // a slot the reader skips shows as junk
    ASSERT_EQ(ReadBgList(path.c_str(), current, &List), 1) << path;
    ASSERT_EQ(List.Names[0][0], '\0');
}

TEST(CraftedBgList, NulBytesGiveNoNames)
{
    Load(CRAFTED + "nul.txt", "");
    EXPECT_EQ(List.Count, 1);
    EXPECT_EQ(List.Sel, 0);
}

TEST(CraftedBgList, JunkLinesStartingWithNulAreEmpty)
{
    Load(CRAFTED + "junk.txt", "two.png");
    ASSERT_EQ(List.Count, 4);
    EXPECT_STREQ(List.Names[1], "one.png");
    EXPECT_STREQ(List.Names[2], "two.png");   // its CR LF trimmed before the match
    EXPECT_STREQ(List.Names[3], "three.png"); // the last line has no line feed
    EXPECT_EQ(List.Sel, 2);
}

TEST(CraftedBgList, EveryControlCharacterAtLineEnds)
{
    // Line k is "bg<k>.png" and the k-th of NUL, 1..31 without the line
    // feed, 128 and 255; the last line ends in DEL, which stays.
    const int trimmed = 31 + 2;
    Load(CRAFTED + "ctrl-ends.txt", "del.png\x7f");
    ASSERT_EQ(List.Count, 1 + trimmed + 1);
    for (int k = 0; k < trimmed; k++)
    {
        EXPECT_EQ(List.Names[1 + k], "bg" + std::to_string(k) + ".png");
    }
    EXPECT_EQ(List.Sel, trimmed + 1);
    Load(CRAFTED + "ctrl-ends.txt", "bg13.png"); // the one that ended in CR
    EXPECT_EQ(List.Sel, 14);
}

TEST(CraftedBgList, NamesBeyondTheTableAreLeftOut)
{
    // 300 lines: slot 0 and the first 255 names fit.
    struct
    {
        const char *current;
        int sel;
    } cases[] = {
        {"img/bg000.png", 1},
        {"img/bg254.png", 255},
        {"img/bg255.png", 0}, // the first name left out: not in the list
        {"img/bg299.png", 0},
    };
    for (const auto &c : cases)
    {
        Load(CRAFTED + "many.txt", c.current);
        ASSERT_EQ(List.Count, BG_SLOTS);
        EXPECT_STREQ(List.Names[255], "img/bg254.png");
        EXPECT_EQ(List.Sel, c.sel) << c.current;
    }
}

TEST(CraftedBgList, TenMegabyteLineIsLeftOutWhole)
{
    char dir[] = "/tmp/ostrel-bglist-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string path = std::string(dir) + "/bgimages.txt";
    std::string line(10u << 20, 'x');
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(fwrite(line.data(), 1, line.size(), f), line.size());
    fputs("\nafter.png\n", f);
    fclose(f);

    Load(path, "after.png");
    unlink(path.c_str());
    rmdir(dir);
    ASSERT_EQ(List.Count, 2);
    EXPECT_STREQ(List.Names[1], "after.png");
    EXPECT_EQ(List.Sel, 1);
}

TEST(CraftedBgList, MissingFileGivesSlotZeroAlone)
{
    memset(&List, 0x55, sizeof List);
    EXPECT_EQ(ReadBgList((CRAFTED + "no-such-list.txt").c_str(), "x", &List), 0);
    EXPECT_EQ(List.Count, 1);
    EXPECT_EQ(List.Sel, 0);
    EXPECT_EQ(List.Names[0][0], '\0');
}
