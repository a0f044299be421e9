// Strokes that keep up with the pointer: whatever cells the pointer jumps
// over between two passes of the editing loop are painted (or swept clear
// of message ids) along the straight line, as part of the stroke's one
// undo step. Driven with scripted input, one poll per pointer position.
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "level/history.h"
#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

typedef std::pair<int, int> Cell;
typedef std::set<Cell> CellSet;

// A place of the pointer during a stroke: a board cell, or OFF (over the
// background palette, off the board).
constexpr int OFF = -1;

static LvlRec Before;            // the level as the stroke found it
static CellSet PaintedAtRelease; // what the stroke had changed when it ended
static int ScreenMatched;        // the board showed every changed cell at once

// The cells of level 0 that differ from Before: their codes, or (with ids)
// their message id.
static CellSet ChangedCells(int ids)
{
    CellSet changed;
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell &now = Lvl[0].Cells[x][y];
            const LvlCell &was = Before.Cells[x][y];
            int differs = ids ? now.MsgId != was.MsgId
                              : now.FgSprite != was.FgSprite || now.BgSprite != was.BgSprite;
            if (differs)
            {
                changed.insert(Cell(x, y));
            }
        }
    }
    return changed;
}

static std::vector<Uint32> BoardPixels()
{
    std::vector<Uint32> pixels;
    for (int y = 0; y < BOARD_PIXELS; y++)
    {
        for (int x = 0; x < BOARD_PIXELS; x++)
        {
            SDL_Color c = PixelAt(screen, x, y);
            pixels.push_back((Uint32)c.r << 16 | (Uint32)c.g << 8 | c.b);
        }
    }
    return pixels;
}

// Run right after the pass that saw the jump: the board on the screen must
// already be what a whole redraw of the level draws.
static void CompareScreen()
{
    std::vector<Uint32> shown = BoardPixels();
    DrawGame();
    ScreenMatched = ScreenMatched && shown == BoardPixels();
}

static void NotePaintedCodes()
{
    PaintedAtRelease = ChangedCells(0);
}

static void NoteClearedIds()
{
    PaintedAtRelease = ChangedCells(1);
}

class Strokes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenEditorOnBlankLevel();
        M_Fg.Sel = 1; // "Wall"
        M_Bg.Sel = 4; // "Ice"
        ScreenMatched = 1;
        PaintedAtRelease.clear();
    }
    void TearDown() override
    {
        ScriptStop();
    }
    static void MoveTo(int x, int y)
    {
        if (x == OFF)
        {
            ScriptMove(BG_PALETTE_X + 10, 200);
            return;
        }
        ScriptMove(CELL * x + CELL / 2, CELL * y + CELL / 2);
    }
    // The left button pressed at the first place, dragged through the
    // others one poll each, released; the board checked after each pass.
    static void Drag(const std::vector<Cell> &path)
    {
        MoveTo(path[0].first, path[0].second);
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptNext();
        for (size_t i = 1; i < path.size(); i++)
        {
            MoveTo(path[i].first, path[i].second);
            ScriptNext();
            ScriptCall(CompareScreen);
        }
        ScriptButton(SDL_BUTTON_LEFT, 0);
        ScriptNext();
        ScriptCall(NotePaintedCodes);
    }
    // Left Shift held while the pointer moves through the places.
    static void Sweep(const std::vector<Cell> &path)
    {
        MoveTo(path[0].first, path[0].second);
        ScriptKey(SDLK_LSHIFT, 0, 1);
        ScriptNext();
        for (size_t i = 1; i < path.size(); i++)
        {
            MoveTo(path[i].first, path[i].second);
            ScriptNext();
        }
        ScriptKey(SDLK_LSHIFT, 0, 0);
        ScriptNext();
        ScriptCall(NoteClearedIds);
    }
    // A 2x1 stamp: a wall with a crate right of it, captured from the top
    // left corner; its anchor is the wall.
    static void CaptureWallAndCrate()
    {
        Lvl[0].Cells[0][0].FgSprite = Lvl[0].Cells[0][0].FgType = 'X';
        Lvl[0].Cells[1][0].FgSprite = Lvl[0].Cells[1][0].FgType = 'c';
        MoveTo(0, 0);
        ScriptButton(SDL_BUTTON_RIGHT, 1);
        ScriptNext();
        MoveTo(1, 0);
        ScriptNext();
        ScriptButton(SDL_BUTTON_RIGHT, 0);
        ScriptNext();
    }
    static void Undo()
    {
        ScriptKey(SDLK_LCTRL, 0, 1);
        ScriptNext();
        ScriptTap(SDLK_z, 26);
        ScriptNext();
        ScriptKey(SDLK_LCTRL, 0, 0);
        ScriptNext();
    }
};

// The cells from (x0, y) to (x1, y), both included.
static std::vector<Cell> Row(int x0, int x1, int y)
{
    std::vector<Cell> cells;
    for (int x = x0; x0 <= x1 ? x <= x1 : x >= x1; x += x0 <= x1 ? 1 : -1)
    {
        cells.push_back(Cell(x, y));
    }
    return cells;
}

static std::vector<Cell> Column(int x, int y0, int y1)
{
    std::vector<Cell> cells;
    for (int y = y0; y <= y1; y++)
    {
        cells.push_back(Cell(x, y));
    }
    return cells;
}

TEST_F(Strokes, EveryCellBetweenTwoPassesIsPaintedAsOneStep)
{
    struct
    {
        const char *What;
        std::vector<Cell> Path;
        std::vector<Cell> Painted;
    } cases[] = {
        {"horizontal", {{2, 5}, {9, 5}}, Row(2, 9, 5)},
        {"right to left", {{9, 5}, {2, 5}}, Row(2, 9, 5)},
        {"vertical", {{4, 1}, {4, 7}}, Column(4, 1, 7)},
        {"diagonal, through the corners",
         {{1, 1}, {5, 5}},
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"steep",
         {{3, 2}, {5, 9}},
         {{3, 2}, {3, 3}, {3, 4}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {5, 7}, {5, 8}, {5, 9}}},
        {"shallow, one corner on the way",
         {{1, 3}, {12, 6}},
         {{1, 3},
          {2, 3},
          {3, 3},
          {3, 4},
          {4, 4},
          {5, 4},
          {6, 4},
          {7, 5},
          {8, 5},
          {9, 5},
          {10, 5},
          {10, 6},
          {11, 6},
          {12, 6}}},
        {"up and left",
         {{15, 12}, {6, 16}},
         {{15, 12},
          {14, 12},
          {14, 13},
          {13, 13},
          {12, 13},
          {12, 14},
          {11, 14},
          {10, 14},
          {9, 14},
          {9, 15},
          {8, 15},
          {7, 15},
          {7, 16},
          {6, 16}}},
        {"19 cells at once, edge to edge", {{0, 10}, {19, 10}}, Row(0, 19, 10)},
        {"12 cells in 6 jumps",
         {{0, 3}, {2, 3}, {4, 3}, {6, 3}, {8, 3}, {10, 3}, {12, 3}},
         Row(0, 12, 3)},
        // Off the board and back: no line joins the two parts.
        {"leaving and coming back",
         {{2, 2}, {5, 2}, {OFF, 0}, {8, 6}, {10, 6}},
         {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {8, 6}, {9, 6}, {10, 6}}},
    };
    for (const auto &c : cases)
    {
        SetUp();
        MarkSaved();
        memcpy(&Before, &Lvl[0], sizeof Before);
        Drag(c.Path);
        Undo();
        ScriptStart();
        Edit();
        ScriptStop();
        EXPECT_EQ(PaintedAtRelease, CellSet(c.Painted.begin(), c.Painted.end())) << c.What;
        EXPECT_TRUE(ScreenMatched) << c.What << ": the board showed the stroke at once";
        EXPECT_EQ(memcmp(Before.Cells, Lvl[0].Cells, sizeof Before.Cells), 0)
            << c.What << ": one undo takes the whole stroke back";
    }
}

TEST_F(Strokes, AStampIsLaidAtEveryCellOfTheLine)
{
    CaptureWallAndCrate();
    ScriptCall([] { memcpy(&Before, &Lvl[0], sizeof Before); });
    Drag({{3, 2}, {3, 6}, {6, 6}});
    Undo();
    ScriptStart();
    Edit();
    ScriptStop();
    // The wall at each anchor, the crate right of it; the last anchor's
    // crate lies right of the row's end.
    CellSet want;
    for (int y = 2; y <= 6; y++)
    {
        want.insert(Cell(3, y));
        want.insert(Cell(4, y));
    }
    for (int x = 5; x <= 7; x++)
    {
        want.insert(Cell(x, 6));
    }
    EXPECT_EQ(PaintedAtRelease, want);
    EXPECT_TRUE(ScreenMatched);
    EXPECT_EQ(memcmp(Before.Cells, Lvl[0].Cells, sizeof Before.Cells), 0);
}

TEST_F(Strokes, ShiftClearsTheIdsOfEveryCellItSweeps)
{
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            Lvl[0].Cells[x][y].MsgId = 3;
        }
    }
    MarkSaved();
    memcpy(&Before, &Lvl[0], sizeof Before);
    Sweep({{1, 5}, {8, 5}, {8, 9}, {OFF, 0}, {14, 2}, {17, 2}});
    Undo();
    ScriptStart();
    Edit();
    ScriptStop();
    std::vector<Cell> want = Row(1, 8, 5);
    for (int y = 6; y <= 9; y++)
    {
        want.push_back(Cell(8, y));
    }
    CellSet first(want.begin(), want.end());
    std::vector<Cell> after = Row(14, 17, 2);
    want.insert(want.end(), after.begin(), after.end());
    EXPECT_EQ(PaintedAtRelease, CellSet(want.begin(), want.end()));
    // Off the board the sweep ended: the one after it is a step of its own.
    EXPECT_EQ(ChangedCells(1), first) << "one undo takes the last sweep back whole";
}
