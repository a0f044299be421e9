// The level file reader: trimming, pieces of 254 characters, the order in
// which line kinds are told apart, matrix rows and level-begin markers.
// Each case reads a small file from tests/fixtures/level; the crafted
// files that would be unwieldy to commit are made by the test itself.
#include <gtest/gtest.h>

#include <string>

#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"

namespace
{

const std::string DIR = FIXTURES "/level/";

class Reader : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        memset(Lvl, 0, sizeof Lvl);
    }
    int Load(const char *name)
    {
        return OpenSet((DIR + name).c_str());
    }
};

int CountDefined()
{
    int n = 0;
    for (const LvlRec &rec : Lvl)
    {
        n += rec.Defined ? 1 : 0;
    }
    return n;
}

// Writes bytes to a fresh file under the temporary folder; returns its name.
std::string WriteTemp(const std::string &bytes)
{
    char name[] = "/tmp/ostrel-reader-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    FILE *f = fdopen(fd, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return name;
}

enum Field
{
    NAME,
    PASSWORD,
    BACKGROUND,
    MSG0, // MSG0 + m is message m
};

const char *FieldText(const LvlRec &rec, int field)
{
    switch (field)
    {
    case NAME:
        return rec.Name;
    case PASSWORD:
        return rec.Password;
    case BACKGROUND:
        return rec.Background;
    default:
        return rec.Msg[field - MSG0];
    }
}

struct TextCase
{
    int level;
    int field;
    std::string want;
};

void CheckTexts(const TextCase *cases, size_t count)
{
    for (size_t i = 0; i < count; i++)
    {
        const TextCase &c = cases[i];
        EXPECT_EQ(std::string(FieldText(Lvl[c.level], c.field)), c.want)
            << "level " << c.level << " field " << c.field;
    }
}

bool SameCell(const LvlCell &a, const LvlCell &b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

LvlCell Cell(char fgType, uint8_t fgSprite, char bgType, uint8_t bgSprite, int effector, int msg)
{
    LvlCell c = {};
    c.FgType = fgType;
    c.FgSprite = fgSprite;
    c.BgType = bgType;
    c.BgSprite = bgSprite;
    c.Effector = (int8_t)effector;
    c.MsgId = (int8_t)msg;
    return c;
}

} // namespace

TEST_F(Reader, KeyAndMessageLines)
{
    ASSERT_EQ(Load("lines.lvl"), 1);
    const TextCase cases[] = {
        // Wrong case, a blank before the key or before "=", and comments
        // change nothing; a later line of the same key wins.
        {0, NAME, "First"},
        {0, PASSWORD, "two"},
        {0, BACKGROUND, "img/bg/first.bmp  "}, // blanks at the end stay
        {0, MSG0 + 0, "=starts with equals"},
        {0, MSG0 + 1, ""}, // "10=" is no message line
        {0, MSG0 + 3, "name=not a name line"},
        {0, MSG0 + 5, ""},
        {0, MSG0 + 9, "nine"},
        // Control characters and bytes 128..255 at the end are trimmed,
        // those inside a value stay.
        {1, NAME, "Trailing blanks stay  "},
        {1, PASSWORD, "trimmed"},
        {1, BACKGROUND, "caf"},
        {1, MSG0 + 1,
         "mid\x80"
         "dle"},
        // A marker ending in a blank and a lone ">" open no level.
        {1, MSG0 + 2, "still the second level"},
        {1, MSG0 + 8, "a lone > is no marker either"},
        {2, NAME, ""},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(Lvl[0].Deadline, -5);
    EXPECT_EQ(Lvl[1].Deadline, 0); // an empty value gives 0
    EXPECT_EQ(Lvl[2].Deadline, 34567);
    // A level without a name line is still a level of the file.
    EXPECT_EQ(CountDefined(), 3);
    EXPECT_TRUE(Lvl[2].Defined);
    // The row before the first marker went nowhere.
    LvlCell blank;
    BlankCell(&blank);
    EXPECT_TRUE(SameCell(Lvl[0].Cells[0][0], blank));
}

TEST_F(Reader, CarriageReturnsReadLikeLineFeeds)
{
    ASSERT_EQ(Load("lines.lvl"), 1);
    static LvlRec lf[LEVEL_COUNT];
    memcpy(lf, Lvl, sizeof Lvl);
    memset(Lvl, 0, sizeof Lvl);
    ASSERT_EQ(Load("lines-crlf.lvl"), 1);
    EXPECT_EQ(memcmp(lf, Lvl, sizeof Lvl), 0);
}

TEST_F(Reader, LongLinesAreReadInPiecesAndValuesCutToTheirField)
{
    ASSERT_EQ(Load("pieces.lvl"), 1);
    const TextCase cases[] = {
        // A line of exactly 254 characters is whole.
        {0, BACKGROUND, std::string(242, 'b') + "A"},
        // The 255th character starts a line of its own.
        {1, BACKGROUND, std::string(243, 'b')},
        // ... which is read as any other line.
        {2, MSG0 + 0, std::string(50, 'm')},
        {2, PASSWORD, std::string(9, 'p') + "p"},
        {2, NAME, std::string(99, 'n')},
        {2, MSG0 + 2, std::string(50, 's')},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(CountDefined(), 3);
}

TEST_F(Reader, MatrixRows)
{
    ASSERT_EQ(Load("matrix.lvl"), 1);
    LvlCell blank;
    BlankCell(&blank);
    const LvlRec &rows = Lvl[0];
    EXPECT_STREQ(rows.Name, "Rows interleaved");
    struct
    {
        int x, y;
        LvlCell want;
    } cells[] = {
        // Row 0: the 140-character row that ends in a blank.
        {0, 0, Cell('X', 'X', ' ', ' ', 0, -1)},
        {1, 0, Cell('A', 'b', 'C', 'd', 1, 2)},
        {2, 0, Cell('Q', 'r', 'S', 't', 9, -1)}, // only the line's first "," counts
        {3, 0, Cell('\xe9', 0xea, '\xeb', 0xec, 5, 7)},
        {19, 0, Cell('x', 'x', '#', '#', 0, -1)},
        // Its copy of 139 characters and the rows not starting with ","
        // were skipped: row 1 is the one after the name line.
        {0, 1, Cell('o', 'o', '%', '%', 0, -1)},
        {19, 1, blank}, // what follows the 140th character is ignored
        // Letters in the effector and message places read as -1.
        {0, 2, Cell('X', 'X', ' ', ' ', -1, 7)},
        {1, 2, Cell('X', 'X', ' ', ' ', 3, -1)},
        {2, 2, Cell('X', 'X', ' ', ' ', -1, -1)},
        {0, 3, blank},
        {19, 19, blank},
    };
    for (const auto &c : cells)
    {
        EXPECT_TRUE(SameCell(rows.Cells[c.x][c.y], c.want)) << "cell " << c.x << "," << c.y;
    }

    // Of 25 good rows the first 20 are taken, top to bottom.
    for (int y = 0; y < BOARD_H; y++)
    {
        EXPECT_EQ(Lvl[1].Cells[0][y].FgType, 'a' + y) << "row " << y;
    }
    // Of 12 rows, rows 12 to 19 keep the blank cells of the reset.
    for (int y = 0; y < BOARD_H; y++)
    {
        if (y < 12)
        {
            EXPECT_EQ(Lvl[2].Cells[0][y].FgSprite, 'A' + y) << "row " << y;
        }
        else
        {
            EXPECT_TRUE(SameCell(Lvl[2].Cells[0][y], blank)) << "row " << y;
        }
    }
}

TEST_F(Reader, FilesWithoutLevels)
{
    static const LvlRec zero = {};
    const char *files[] = {"empty.lvl", "before-marker.lvl"};
    for (const char *name : files)
    {
        memset(Lvl, 0, sizeof Lvl);
        EXPECT_EQ(Load(name), 1) << name;
        EXPECT_EQ(CountDefined(), 0) << name;
        // Lines before the first marker touch no record.
        EXPECT_EQ(memcmp(&Lvl[0], &zero, sizeof zero), 0) << name;
    }
    Lvl[5].Defined = 1;
    CopyText(Lvl[5].Name, sizeof Lvl[5].Name, "Left over");
    EXPECT_EQ(Load("no-such-file.lvl"), 0);
    EXPECT_EQ(CountDefined(), 0);
    EXPECT_STREQ(Lvl[5].Name, "");
}

TEST_F(Reader, ReadingAgainForgetsTheLevelsOfTheFirstFile)
{
    ASSERT_EQ(Load("matrix.lvl"), 1);
    ASSERT_EQ(CountDefined(), 3);
    ASSERT_EQ(Load("pieces.lvl"), 1);
    ASSERT_EQ(Load("lines.lvl"), 1);
    EXPECT_EQ(CountDefined(), 3);
    ASSERT_EQ(Load("empty.lvl"), 1);
    EXPECT_EQ(CountDefined(), 0);
}

TEST_F(Reader, TheHundredAndFirstMarkerEndsTheReading)
{
    std::string text;
    for (int i = 0; i < 105; i++)
    {
        text += ">-\nname=L" + std::to_string(i) + "\n";
    }
    std::string name = WriteTemp(text);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenSet(name.c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    unlink(name.c_str());
    EXPECT_EQ(CountDefined(), LEVEL_COUNT);
    EXPECT_STREQ(Lvl[99].Name, "L99");
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err; // exactly one line
}

TEST_F(Reader, CraftedBytesStayInsideTheirFields)
{
    std::string text = ">-\nname=ab";
    text += '\0';
    text += "cd\n";
    // A matrix row with a terminator inside it is too short to count.
    std::string row(140, ' ');
    row[0] = ',';
    row[60] = '\0';
    text += row + "\n";
    // A line with no end at all, then a marker and a name in one piece.
    text += "0=" + std::string(100000, 'x') + "\n";
    text += std::string(3000, '>') + "-\n";
    text += std::string(5000, '\x01');
    std::string name = WriteTemp(text);
    EXPECT_EQ(OpenSet(name.c_str()), 1);
    unlink(name.c_str());
    EXPECT_STREQ(Lvl[0].Name, "ab");
    EXPECT_EQ(Lvl[0].Cells[0][0].FgType, ' ');
    EXPECT_EQ(strlen(Lvl[0].Msg[0]), 50u);
    for (const LvlRec &rec : Lvl)
    {
        EXPECT_LT(strlen(rec.Name), sizeof rec.Name);
        EXPECT_LT(strlen(rec.Msg[0]), sizeof rec.Msg[0]);
    }
}
