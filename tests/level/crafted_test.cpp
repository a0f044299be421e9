// Crafted level files: NUL bytes, binary junk, a 10 MB line, 300 markers,
// matrix rows of every interesting length and every control character at a
// line's end. Each must load, and load to exactly what the format says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"

static const std::string CRAFTED = std::string(FIXTURES) + "/crafted/";

static int DefinedCount()
{
    int n = 0;
    while (n < LEVEL_COUNT && Lvl[n].Defined)
    {
        n++;
    }
    return n;
}

// Every cell of row y holds these codes, effector and message id.
static void ExpectRow(const LvlRec &rec, int y, const char codes[4], int effector, int msgId)
{
    for (int x = 0; x < BOARD_W; x++)
    {
        const LvlCell &c = rec.Cells[x][y];
        EXPECT_EQ(c.FgType, codes[0]) << x << "," << y;
        EXPECT_EQ(c.FgSprite, (uint8_t)codes[1]) << x << "," << y;
        EXPECT_EQ(c.BgType, codes[2]) << x << "," << y;
        EXPECT_EQ(c.BgSprite, (uint8_t)codes[3]) << x << "," << y;
        EXPECT_EQ(c.Effector, effector) << x << "," << y;
        EXPECT_EQ(c.MsgId, msgId) << x << "," << y;
        EXPECT_EQ(c.OffX | c.OffY | c.State6 | c.State7, 0) << x << "," << y;
    }
}

static void ExpectBlankRow(const LvlRec &rec, int y)
{
    ExpectRow(rec, y, "    ", 0, -1);
}

class Crafted : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Leftovers of an earlier test must not pass for what this file gave.
        memset(Lvl, 0x5a, sizeof Lvl);
    }
};

TEST_F(Crafted, NulBytesAreEmptyLines)
{
    ASSERT_EQ(OpenSet((CRAFTED + "nul.lvl").c_str()), 1);
    EXPECT_EQ(DefinedCount(), 0);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        EXPECT_EQ(Lvl[i].Name[0], '\0') << i;
    }
}

TEST_F(Crafted, LineEndsAtItsFirstNul)
{
    ASSERT_EQ(OpenSet((CRAFTED + "nul-lines.lvl").c_str()), 1);
    ASSERT_EQ(DefinedCount(), 1);
    EXPECT_STREQ(Lvl[0].Name, "Before"); // not "Hidden": that line starts with a NUL
    EXPECT_STREQ(Lvl[0].Password, "pw");
    EXPECT_STREQ(Lvl[0].Msg[1], "one");
    ExpectBlankRow(Lvl[0], 0);
}

TEST_F(Crafted, JunkAroundALevelChangesNothing)
{
    ASSERT_EQ(OpenSet((CRAFTED + "junk.lvl").c_str()), 1);
    ASSERT_EQ(DefinedCount(), 1);
    const LvlRec &rec = Lvl[0];
    EXPECT_STREQ(rec.Name, "Junk");
    EXPECT_STREQ(rec.Password, "secret");
    EXPECT_STREQ(rec.Background, "");
    EXPECT_EQ(rec.Deadline, 120);
    for (int m = 0; m < MSG_COUNT; m++)
    {
        EXPECT_STREQ(rec.Msg[m], m == 3 ? "three" : "") << m;
    }
    ExpectRow(rec, 0, "Xx#%", 1, 2);
    for (int y = 1; y < BOARD_H; y++)
    {
        ExpectBlankRow(rec, y);
    }
}

TEST_F(Crafted, TenMegabyteLineIsReadInPieces)
{
    // One line: "password=" and x up to a multiple of 254 characters, then
    // "name=Tail". Its first piece is a password line, cut to the field; its
    // last piece is a name line of its own.
    char dir[] = "/tmp/ostrel-crafted-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string path = std::string(dir) + "/long.lvl";
    std::string line = "password=" + std::string(254 * 41285 - 9, 'x') + "name=Tail\n";
    ASSERT_GT(line.size(), 10u << 20);
    std::string file = ">-\n" + line + "deadline=77\n";
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(fwrite(file.data(), 1, file.size(), f), file.size());
    fclose(f);

    EXPECT_EQ(OpenSet(path.c_str()), 1);
    unlink(path.c_str());
    rmdir(dir);
    ASSERT_EQ(DefinedCount(), 1);
    EXPECT_STREQ(Lvl[0].Name, "Tail");
    EXPECT_STREQ(Lvl[0].Password, "xxxxxxxxxx");
    EXPECT_EQ(Lvl[0].Deadline, 77);
    ExpectBlankRow(Lvl[0], 0);
}

TEST_F(Crafted, MarkersBeyondTheHundredthEndTheReading)
{
    testing::internal::CaptureStderr();
    ASSERT_EQ(OpenSet((CRAFTED + "markers300.lvl").c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(DefinedCount(), LEVEL_COUNT);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        EXPECT_EQ(Lvl[i].Name, "L" + std::to_string(i));
        // The lines after the 101st marker never reach the last record.
        EXPECT_EQ(Lvl[i].Password, "p" + std::to_string(i));
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(Crafted, MatrixRowsByLength)
{
    ASSERT_EQ(OpenSet((CRAFTED + "rows.lvl").c_str()), 1);
    ASSERT_EQ(DefinedCount(), 1);
    const LvlRec &rec = Lvl[0];
    EXPECT_STREQ(rec.Name, "Rows");
    // 139 characters (also before CR LF) and a row not starting with ","
    // are ignored; 140, 254 and the first 254 of 255 characters are rows.
    ExpectRow(rec, 0, "cc##", 0, -1);
    ExpectRow(rec, 1, "dd##", 0, -1);
    ExpectRow(rec, 2, "ee##", 0, -1);
    ExpectRow(rec, 3, "gg##", 0, -1);
    for (int y = 4; y < BOARD_H; y++)
    {
        ExpectBlankRow(rec, y);
    }
    EXPECT_STREQ(rec.Msg[9], ""); // the rest of the 255-character line is "9" alone
}

TEST_F(Crafted, EveryControlCharacterAtLineEnds)
{
    // Level k: its marker, name and one matrix row end in the k-th of NUL,
    // 1..31 without the line feed, 128 and 255; the last level's name ends
    // in DEL, which is no control character for the reader.
    const int trimmed = 31 + 2;
    ASSERT_EQ(OpenSet((CRAFTED + "ctrl-ends.lvl").c_str()), 1);
    ASSERT_EQ(DefinedCount(), trimmed + 1);
    for (int k = 0; k < trimmed; k++)
    {
        EXPECT_EQ(Lvl[k].Name, "N" + std::to_string(k));
        ExpectRow(Lvl[k], 0, "cc##", 0, -1);
        ExpectBlankRow(Lvl[k], 1);
    }
    EXPECT_STREQ(Lvl[trimmed].Name, "Del\x7f");
}
