// The set operations (move, insert, duplicate, delete) at the ends and the
// middle of the set, in a full set and at a gap; their undo and redo; each
// level travelling with its own history and saved state; and the levels that
// only looking made, which the writer leaves out.
#include <gtest/gtest.h>

#include <string>

#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"

class SetOps : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        memset(Lvl, 0, sizeof Lvl);
        ClearHistory();
        Level = 0;
    }
    void TearDown() override
    {
        ClearHistory();
    }

    // A set as a file would give it: one letter a level, "_" a gap.
    static void MakeSet(const char *letters)
    {
        memset(Lvl, 0, sizeof Lvl);
        ClearHistory();
        for (int i = 0; letters[i] && i < LEVEL_COUNT; i++)
        {
            if (letters[i] != '_')
            {
                ReaderReset(&Lvl[i]);
                Lvl[i].Name[0] = letters[i];
                Lvl[i].Name[1] = '\0';
                Lvl[i].Defined = DEFINED;
            }
        }
        MarkSaved();
    }

    // What activation does to a slot never entered.
    static void Look(int index)
    {
        if (!Lvl[index].Defined)
        {
            ActivationReset(&Lvl[index], index);
            Lvl[index].Defined = DEFINED_BY_LOOKING;
            NoteMadeByLooking(index);
        }
        Level = index;
    }

    // The set as it would be written: a letter for each level, "+N" for a
    // blank level named for slot N, "_" for a gap.
    static std::string Order()
    {
        std::string out;
        for (int i = 0; i <= LastWrittenLevel(); i++)
        {
            const LvlRec &r = Lvl[i];
            if (!r.Defined)
            {
                out += "_";
            }
            else if (strncmp(r.Name, "Level ", 6) == 0)
            {
                out += "+" + std::to_string(atoi(r.Name + 6));
            }
            else
            {
                out += r.Name;
            }
        }
        return out;
    }

    static void Paint(int index, int x, char code)
    {
        BeginChange(index);
        Lvl[index].Cells[x][0].FgSprite = (uint8_t)code;
        Lvl[index].Cells[x][0].FgType = code;
        EndChange();
    }
};

constexpr int MOVE = 0, INSERT = 1, DUPLICATE = 2, DELETE = 3;

static int Operate(int op, int a, int b)
{
    switch (op)
    {
    case MOVE:
        return MoveLevel(a, b);
    case INSERT:
        return InsertLevel(a);
    case DUPLICATE:
        return DuplicateLevel(a);
    default:
        return DeleteLevel(a);
    }
}

TEST_F(SetOps, EachOperationAtTheEndsTheMiddleAndAGapThenUndoAndRedo)
{
    struct
    {
        const char *set;
        int current;
        int op, a, b;
        int result;
        std::string after;
        int currentAfter;
    } cases[] = {
        // Moves: the levels between shift by one; the current level follows.
        {"ABCDE", 0, MOVE, 0, 4, SET_DONE, "BCDEA", 4},
        {"ABCDE", 4, MOVE, 4, 0, SET_DONE, "EABCD", 0},
        {"ABCDE", 2, MOVE, 1, 3, SET_DONE, "ACDBE", 1},
        {"ABCDE", 1, MOVE, 3, 0, SET_DONE, "DABCE", 2},
        {"ABC", 0, MOVE, 0, 5, SET_DONE, "BC___A", 5},
        {"ABCDE", 0, MOVE, 2, 2, SET_NOTHING, "ABCDE", 0},
        {"AB", 0, MOVE, 5, 0, SET_NOTHING, "AB", 0},
        // Inserts: named for their new slot; later levels move up.
        {"ABC", 0, INSERT, 0, 0, SET_DONE, "+0ABC", 1},
        {"ABC", 2, INSERT, 1, 0, SET_DONE, "A+1BC", 3},
        {"ABC", 1, INSERT, 3, 0, SET_DONE, "ABC+3", 1},
        {"ABC", 0, INSERT, 99, 0, SET_DONE, "ABC" + std::string(96, '_') + "+99", 0},
        {"AB_D", 3, INSERT, 2, 0, SET_DONE, "AB+2_D", 4},
        // Duplicates: the copy lands in the next slot.
        {"ABC", 0, DUPLICATE, 0, 0, SET_DONE, "AABC", 0},
        {"ABC", 2, DUPLICATE, 2, 0, SET_DONE, "ABCC", 2},
        {"ABC", 2, DUPLICATE, 1, 0, SET_DONE, "ABBC", 3},
        {"AB_D", 0, DUPLICATE, 2, 0, SET_NOTHING, "AB_D", 0},
        {"ABC", 0, DUPLICATE, 7, 0, SET_NOTHING, "ABC", 0},
        // Deletes: later levels move down; a deleted current level gives
        // way to the one that takes its slot, or the one before it.
        {"ABC", 0, DELETE, 0, 0, SET_DONE, "BC", 0},
        {"ABC", 1, DELETE, 1, 0, SET_DONE, "AC", 1},
        {"ABC", 2, DELETE, 2, 0, SET_DONE, "AB", 1},
        {"ABC", 2, DELETE, 0, 0, SET_DONE, "BC", 1},
        {"AB_D", 3, DELETE, 2, 0, SET_DONE, "ABD", 2},
        {"ABC", 0, DELETE, 5, 0, SET_NOTHING, "ABC", 0},
    };
    for (const auto &c : cases)
    {
        MakeSet(c.set);
        Level = c.current;
        std::string what = std::string(c.set) + " op " + std::to_string(c.op) + " " +
                           std::to_string(c.a) + " " + std::to_string(c.b);
        EXPECT_EQ(Operate(c.op, c.a, c.b), c.result) << what;
        EXPECT_EQ(Order(), c.after) << what;
        EXPECT_EQ(Level, c.currentAfter) << what;
        EXPECT_EQ(Unsaved, c.result == SET_DONE) << what;
        if (c.result != SET_DONE)
        {
            EXPECT_EQ(UndoSetOperation(), SET_NOTHING) << what;
            continue;
        }
        EXPECT_EQ(UndoSetOperation(), SET_DONE) << what;
        EXPECT_EQ(Order(), c.set) << what << " undone";
        EXPECT_EQ(Level, c.current) << what << " undone";
        EXPECT_EQ(Unsaved, 0) << what << " undone to the saved order";
        EXPECT_EQ(RedoSetOperation(), SET_DONE) << what;
        EXPECT_EQ(Order(), c.after) << what << " redone";
        EXPECT_EQ(Unsaved, 1) << what << " redone";
        EXPECT_EQ(RedoSetOperation(), SET_NOTHING) << what;
    }
}

TEST_F(SetOps, BlocksMoveDuplicateAndDeleteAsOneStepEach)
{
    std::string full;
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        full += (char)('A' + i % 26);
    }
    struct
    {
        std::string set;
        int current;
        int op, first, count, to;
        int result;
        std::string after;
        int currentAfter;
    } cases[] = {
        // Moves keep the block's order; the levels passed fill in behind it.
        {"ABCDEF", 0, MOVE, 2, 3, 0, SET_DONE, "CDEABF", 3},
        {"ABCDEF", 3, MOVE, 2, 3, 0, SET_DONE, "CDEABF", 1},
        {"ABCDEF", 5, MOVE, 0, 2, 4, SET_DONE, "CDEFAB", 3},
        {"ABCDEF", 1, MOVE, 1, 2, 2, SET_DONE, "ADBCEF", 2},
        {"ABC", 2, MOVE, 1, 2, 97, SET_DONE, "A" + std::string(96, '_') + "BC", 98},
        {"AB_DE", 0, MOVE, 1, 3, 0, SET_DONE, "B_DAE", 3}, // a gap travels inside
        {"ABC", 0, MOVE, 1, 2, 99, SET_NOTHING, "ABC", 0}, // would reach past 99
        {"ABC", 0, MOVE, 5, 3, 0, SET_NOTHING, "ABC", 0},  // no level in it
        // Duplicates land after the block's end.
        {"ABCD", 3, DUPLICATE, 1, 2, 0, SET_DONE, "ABCBCD", 5},
        {"ABCD", 0, DUPLICATE, 0, 4, 0, SET_DONE, "ABCDABCD", 0},
        {"AB_D", 0, DUPLICATE, 1, 2, 0, SET_DONE, "AB_B_D", 0},
        {full.substr(0, 97), 0, DUPLICATE, 0, 3, 0, SET_DONE, "ABC" + full.substr(0, 97), 0},
        {full.substr(0, 98), 0, DUPLICATE, 0, 3, 0, SET_FULL, full.substr(0, 98), 0},
        {"ABC", 0, DUPLICATE, 49, 51, 0, SET_NOTHING, "ABC", 0},
        // Deletes: a deleted current level gives way to the one that takes
        // its slot, or the one before.
        {"ABCDEF", 0, DELETE, 1, 3, 0, SET_DONE, "AEF", 0},
        {"ABCDEF", 2, DELETE, 1, 3, 0, SET_DONE, "AEF", 1},
        {"ABCDEF", 5, DELETE, 3, 3, 0, SET_DONE, "ABC", 2},
        {"ABCDEF", 4, DELETE, 0, 6, 0, SET_DONE, "", 0},
        {full, 99, DELETE, 0, 100, 0, SET_DONE, "", 0},
        {"ABC", 0, DELETE, 1, 3, 0, SET_NOTHING, "ABC", 0}, // reaches past the last
    };
    for (const auto &c : cases)
    {
        MakeSet(c.set.c_str());
        Level = c.current;
        std::string what = c.set.substr(0, 10) + " op " + std::to_string(c.op) + " " +
                           std::to_string(c.first) + "+" + std::to_string(c.count) + " " +
                           std::to_string(c.to);
        int result = c.op == MOVE        ? MoveLevels(c.first, c.count, c.to)
                     : c.op == DUPLICATE ? DuplicateLevels(c.first, c.count)
                                         : DeleteLevels(c.first, c.count);
        EXPECT_EQ(result, c.result) << what;
        EXPECT_EQ(Order(), c.after) << what;
        EXPECT_EQ(Level, c.currentAfter) << what;
        if (result != SET_DONE)
        {
            EXPECT_EQ(Unsaved, 0) << what;
            EXPECT_EQ(UndoSetOperation(), SET_NOTHING) << what;
            continue;
        }
        EXPECT_EQ(UndoSetOperation(), SET_DONE) << what;
        EXPECT_EQ(Order(), c.set) << what << " undone in one step";
        EXPECT_EQ(Level, c.current) << what << " undone";
        EXPECT_EQ(Unsaved, 0) << what << " undone";
        EXPECT_EQ(RedoSetOperation(), SET_DONE) << what;
        EXPECT_EQ(Order(), c.after) << what << " redone";
        EXPECT_EQ(Level, c.currentAfter) << what << " redone";
    }
}

TEST_F(SetOps, BlocksKeptOutOfTheSetNeverRunOutOfParkingPlaces)
{
    // A deleted block parks its levels, and so does a duplicate undone: the
    // history gives up its oldest steps rather than a level, so every step
    // it still holds undoes and redoes whole.
    std::string letters;
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        letters += (char)('A' + i % 26);
    }
    MakeSet(letters.c_str());
    std::string rest = letters.substr(60);
    ASSERT_EQ(DeleteLevels(0, 60), SET_DONE);    // 60 parked
    ASSERT_EQ(DuplicateLevels(0, 40), SET_DONE); // 40 more when undone
    EXPECT_EQ(DuplicateLevels(0, 30), SET_FULL) << "80 levels and 30 copies";
    ASSERT_EQ(DeleteLevels(70, 10), SET_DONE); // 110 in all: the first delete goes
    ASSERT_EQ(UndoSetOperation(), SET_DONE);
    ASSERT_EQ(UndoSetOperation(), SET_DONE);
    EXPECT_EQ(Order(), rest);
    EXPECT_EQ(UndoSetOperation(), SET_NOTHING) << "the first delete dropped off";
    ASSERT_EQ(RedoSetOperation(), SET_DONE);
    ASSERT_EQ(RedoSetOperation(), SET_DONE);
    EXPECT_EQ(Order(), rest + rest.substr(0, 30));
}

TEST_F(SetOps, AFullSetRefusesToGrowButStillMovesAndDeletes)
{
    std::string letters;
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        letters += (char)('A' + i % 26);
    }
    MakeSet(letters.c_str());
    for (int slot : {0, 50, 99})
    {
        EXPECT_EQ(InsertLevel(slot), SET_FULL) << slot;
        EXPECT_EQ(DuplicateLevel(slot), SET_FULL) << slot;
    }
    EXPECT_EQ(Order(), letters);
    EXPECT_EQ(Unsaved, 0) << "a refused operation is no change";
    EXPECT_EQ(MoveLevel(99, 0), SET_DONE);
    EXPECT_EQ(Order(), letters.substr(99) + letters.substr(0, 99));
    EXPECT_EQ(DeleteLevel(99), SET_DONE);
    EXPECT_EQ(DuplicateLevel(98), SET_DONE) << "the last slot is free again";
    EXPECT_EQ(Order().size(), 100u);
    EXPECT_EQ(UndoSetOperation(), SET_DONE); // the duplicate
    // A level made in the freed last slot and changed there is content: the
    // deleted level cannot come back over it until it is no change again.
    Look(99);
    Paint(99, 0, 'X');
    EXPECT_EQ(UndoSetOperation(), SET_FULL);
    Undo(99);
    Level = 0;
    EXPECT_EQ(UndoSetOperation(), SET_DONE);
    EXPECT_EQ(Order(), letters.substr(99) + letters.substr(0, 99));
}

TEST_F(SetOps, ALevelOnlyLookedAtInTheLastSlotMakesRoom)
{
    MakeSet("AB");
    Look(99);
    Look(1);
    EXPECT_EQ(InsertLevel(0), SET_DONE);
    EXPECT_EQ(Order(), "+0AB");
    EXPECT_FALSE(Lvl[99].Defined);
    // The current level is never pushed out, even one only looked at.
    Look(99);
    EXPECT_EQ(InsertLevel(0), SET_FULL);
}

TEST_F(SetOps, ALevelTakesItsOwnHistoryAndSavedStateAlong)
{
    MakeSet("ABC");
    Paint(1, 0, 'X'); // B: one step, unsaved
    MarkSaved();
    Paint(1, 1, 'c'); // B: a second step past the saved state
    ASSERT_EQ(MoveLevel(1, 0), SET_DONE);
    EXPECT_EQ(Order(), "BAC");
    EXPECT_FALSE(Undo(1)) << "A has no history";
    EXPECT_TRUE(Undo(0)) << "B's history came along";
    EXPECT_EQ(Lvl[0].Cells[1][0].FgSprite, ' ') << "B's second step undone";
    EXPECT_EQ(Lvl[0].Cells[0][0].FgSprite, 'X');
    EXPECT_EQ(Unsaved, 1) << "the order still differs";
    EXPECT_EQ(UndoSetOperation(), SET_DONE);
    EXPECT_EQ(Unsaved, 0) << "B is at its saved state, in its saved place";
    EXPECT_TRUE(Redo(1));
    EXPECT_EQ(Unsaved, 1);
}

TEST_F(SetOps, DeletedAndUndoneLevelsComeBackWholeWithTheirHistory)
{
    MakeSet("ABC");
    Paint(1, 0, 'X');
    LvlRec b = Lvl[1];
    ASSERT_EQ(DeleteLevel(1), SET_DONE);
    EXPECT_EQ(Order(), "AC");
    ASSERT_EQ(UndoSetOperation(), SET_DONE);
    EXPECT_EQ(memcmp(&Lvl[1], &b, sizeof b), 0);
    EXPECT_TRUE(Undo(1)) << "B's edit is still undoable";
    EXPECT_TRUE(Redo(1));

    // An inserted level edited, then the insert undone and redone: the edit
    // comes back with it.
    ASSERT_EQ(InsertLevel(3), SET_DONE);
    Paint(3, 5, 'o');
    ASSERT_EQ(UndoSetOperation(), SET_DONE);
    EXPECT_EQ(Order(), "ABC");
    ASSERT_EQ(RedoSetOperation(), SET_DONE);
    EXPECT_EQ(Lvl[3].Cells[5][0].FgSprite, 'o');
    EXPECT_TRUE(Undo(3));
    EXPECT_STREQ(Lvl[3].Name, "Level 3 entered.");
}

TEST_F(SetOps, TheHistoryKeepsAHundredStepsAndANewOperationDropsTheRedoPart)
{
    MakeSet("ABCDE");
    for (int i = 0; i < 110; i++)
    {
        // Deletes and their inserts, so parked levels drop off the ring too.
        ASSERT_EQ(i % 2 ? InsertLevel(0) : DeleteLevel(4), SET_DONE) << i;
    }
    int undone = 0;
    while (UndoSetOperation() == SET_DONE)
    {
        undone++;
    }
    EXPECT_EQ(undone, SET_HISTORY_STEPS);
    EXPECT_EQ(RedoSetOperation(), SET_DONE);
    EXPECT_EQ(MoveLevel(0, 1), SET_DONE);
    EXPECT_EQ(RedoSetOperation(), SET_NOTHING) << "the redo part is gone";
}

// Writes the set into memory and counts its level markers.
static int WrittenLevels()
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    WriteLevels(f);
    fclose(f);
    int count = 0;
    for (const char *p = buf; (p = strstr(p, "\n>---")) != nullptr; p++)
    {
        count++;
    }
    free(buf);
    return count;
}

TEST_F(SetOps, LevelsOnlyLookedAtAddNothingUntilChanged)
{
    MakeSet("ABC");
    for (int i = 3; i <= 50; i++)
    {
        Look(i);
    }
    EXPECT_EQ(Unsaved, 0);
    EXPECT_EQ(WrittenLevels(), 3);
    EXPECT_EQ(LastWrittenLevel(), 2);

    Paint(50, 0, 'X');
    EXPECT_EQ(Unsaved, 1);
    EXPECT_EQ(WrittenLevels(), 51) << "a gap below a written level is written";
    EXPECT_TRUE(Undo(50));
    EXPECT_EQ(Unsaved, 0);
    EXPECT_EQ(WrittenLevels(), 3);

    // A level read from the file is written whatever it holds; level 0 of a
    // new file is written too, so a saved set always holds a level.
    MakeSet("");
    Look(0);
    Look(1);
    EXPECT_EQ(WrittenLevels(), 1);
    EXPECT_EQ(Unsaved, 0);
}
