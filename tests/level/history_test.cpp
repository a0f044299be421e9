// Undo and redo over the level records, and the unsaved mark that follows.
#include <gtest/gtest.h>

#include "level/history.h"
#include "level/records.h"

// Exercises the per-level undo and redo steps recorded between BeginChange and EndChange, and the
// Unsaved flag that moves with them. The records, their histories and the flag are global, so the
// fixture resets them before each test, leaving level 0 blank, defined and counted as saved. The
// tests then change levels, mostly through PaintCell, walk the steps with Undo and Redo, and
// compare the records.
class History : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        memset(Lvl, 0, sizeof Lvl);
        ClearHistory();
        ReaderReset(&Lvl[0]);
        Lvl[0].Defined = 1;
        MarkSaved();
    }
    void TearDown() override
    {
        ClearHistory();
    }
    // One change of level 0: a cell's foreground.
    static void PaintCell(int x, int y, char code)
    {
        BeginChange(0);
        Lvl[0].Cells[x][y].FgSprite = (uint8_t)code;
        Lvl[0].Cells[x][y].FgType = code;
        EndChange();
    }
};

TEST_F(History, UndoAndRedoEveryKindOfField)
{
    LvlRec start = Lvl[0];
    PaintCell(3, 4, 'X');
    BeginChange(0);
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Quest");
    EndChange();
    BeginChange(0);
    Lvl[0].Deadline = -5;
    CopyText(Lvl[0].Msg[7], sizeof Lvl[0].Msg[7], "hello");
    EndChange();
    LvlRec end = Lvl[0];

    // One step holds both fields changed between BeginChange and EndChange, so a single undo takes
    // back the deadline and the message but leaves the name.
    EXPECT_TRUE(Undo(0));
    EXPECT_EQ(Lvl[0].Deadline, 0);
    EXPECT_STREQ(Lvl[0].Msg[7], "");
    EXPECT_STREQ(Lvl[0].Name, "Quest");
    EXPECT_TRUE(Undo(0));
    EXPECT_TRUE(Undo(0));
    EXPECT_FALSE(Undo(0));
    // Raw bytes are compared, so the text buffers must match behind their terminators too.
    EXPECT_EQ(memcmp(&Lvl[0], &start, sizeof start), 0);
    EXPECT_TRUE(Redo(0));
    EXPECT_TRUE(Redo(0));
    EXPECT_TRUE(Redo(0));
    EXPECT_FALSE(Redo(0));
    EXPECT_EQ(memcmp(&Lvl[0], &end, sizeof end), 0);
}

TEST_F(History, AChangeThatChangesNothingIsNoStep)
{
    BeginChange(0);
    EXPECT_FALSE(EndChange());
    EXPECT_FALSE(Undo(0));
    EXPECT_EQ(Unsaved, 0);
}

TEST_F(History, ANewChangeDropsTheRedoPart)
{
    PaintCell(0, 0, 'X');
    PaintCell(1, 0, 'c');
    Undo(0);
    PaintCell(2, 0, 'o');
    EXPECT_FALSE(Redo(0));
    EXPECT_EQ(Lvl[0].Cells[1][0].FgSprite, ' ');
    EXPECT_EQ(Lvl[0].Cells[2][0].FgSprite, 'o');
}

TEST_F(History, KeepsTheLastStepsOnly)
{
    for (int i = 0; i < HISTORY_STEPS + 50; i++)
    {
        // Step 49 is odd and paints 'X' at column 9, row 2; step 50 paints 'c' at column 10, row
        // 2.
        PaintCell(i % 20, (i / 20) % 20, (i % 2) ? 'X' : 'c');
    }
    int undone = 0;
    while (Undo(0))
    {
        undone++;
    }
    EXPECT_EQ(undone, HISTORY_STEPS);
    // The 50 oldest steps stay applied.
    EXPECT_EQ(Lvl[0].Cells[49 % 20][49 / 20].FgSprite, 'X');
    EXPECT_EQ(Lvl[0].Cells[50 % 20][50 / 20].FgSprite, ' ');
    EXPECT_EQ(Unsaved, 1); // the saved state fell off the history
}

TEST_F(History, UnsavedFollowsTheHistory)
{
    PaintCell(0, 0, 'X');
    EXPECT_EQ(Unsaved, 1);
    Undo(0);
    EXPECT_EQ(Unsaved, 0);
    Redo(0);
    EXPECT_EQ(Unsaved, 1);
    MarkSaved();
    EXPECT_EQ(Unsaved, 0);
    // The saved state is now the one after the paint, so going back from it counts as unsaved.
    Undo(0);
    EXPECT_EQ(Unsaved, 1);
    Redo(0);
    EXPECT_EQ(Unsaved, 0);
}

TEST_F(History, HistoriesArePerLevel)
{
    Lvl[1].Defined = 1;
    PaintCell(0, 0, 'X');
    BeginChange(1);
    Lvl[1].Deadline = 30;
    EndChange();
    EXPECT_TRUE(Undo(1));
    EXPECT_EQ(Lvl[0].Cells[0][0].FgSprite, 'X');
    EXPECT_FALSE(Undo(1));
    EXPECT_TRUE(Undo(0));
}

TEST_F(History, AnUntrackedChangeStaysUnsavedUntilSaved)
{
    MarkUnsaved();
    PaintCell(0, 0, 'X');
    Undo(0);
    // The paint is undone, but no step covers what MarkUnsaved reported, so undo can't clear the
    // flag.
    EXPECT_EQ(Unsaved, 1);
    MarkSaved();
    EXPECT_EQ(Unsaved, 0);
}

TEST_F(History, TheSurfaceIsNeverUndone)
{
    // The pointer is only compared, never followed, so any non-null address will do.
    SDL_Surface *fake = reinterpret_cast<SDL_Surface *>(&Lvl[5]);
    BeginChange(0);
    Lvl[0].BgSurf = fake;
    Lvl[0].Deadline = 9;
    EndChange();
    Undo(0);
    EXPECT_EQ(Lvl[0].BgSurf, fake);
    EXPECT_EQ(Lvl[0].Deadline, 0);
    Lvl[0].BgSurf = nullptr;
}

TEST_F(History, ATextThatReadsTheSameIsNoChange)
{
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Quest");
    MarkSaved();
    BeginChange(0);
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Queso!");
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Quest");
    // The name was altered in between, but it reads as it did at BeginChange, so no step is made.
    EXPECT_FALSE(EndChange());
    EXPECT_EQ(Unsaved, 0);
}

// Fills a text to its last byte, so that no byte of it is a tail.
static void FillText(char *text, size_t size)
{
    memset(text, 'a', size - 1);
    text[size - 1] = '\0';
}

// A change of any one byte of the record is a step of exactly that byte,
// wherever it lies in the words the difference is looked for in (the
// first and last byte, the bytes around the surface); the surface and the
// defined mark alone are none. Every text is full, so none has a tail that
// the bracket clears.
TEST_F(History, EveryByteOfTheRecordIsItsOwnStep)
{
    const size_t surface = offsetof(LvlRec, BgSurf);
    const size_t defined = offsetof(LvlRec, Defined);
    FillText(Lvl[0].Name, sizeof Lvl[0].Name);
    FillText(Lvl[0].Background, sizeof Lvl[0].Background);
    FillText(Lvl[0].Password, sizeof Lvl[0].Password);
    for (auto &msg : Lvl[0].Msg)
    {
        FillText(msg, sizeof msg);
    }
    RecordLevel(0);
    LvlRec start = Lvl[0];
    for (size_t i = 0; i < sizeof(LvlRec); i++)
    {
        int content = (i < surface || i >= surface + sizeof(void *)) && i != defined;
        BeginChange(0);
        ((uint8_t *)&Lvl[0])[i] ^= 0x5a;
        LvlRec changed = Lvl[0];
        ASSERT_EQ(EndChange(), content) << "byte " << i;
        if (!content)
        {
            Lvl[0] = start;
            RecordLevel(0);
            continue;
        }
        ASSERT_TRUE(Undo(0));
        ASSERT_EQ(memcmp(&Lvl[0], &start, sizeof start), 0) << "byte " << i;
        ASSERT_TRUE(Redo(0));
        ASSERT_EQ(memcmp(&Lvl[0], &changed, sizeof changed), 0) << "byte " << i;
        ASSERT_TRUE(Undo(0));
    }
}
