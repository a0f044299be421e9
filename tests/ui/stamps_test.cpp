// Stamps and kept layers in the editing loop, driven with scripted input:
// captures with the right button, the transforms, painting, the fills, the
// cut, the preview's pixels and undo.
#include <vector>

#include <gtest/gtest.h>

#include "level/history.h"
#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

// The board's pixels, snapshot by a script step.
static std::vector<Uint32> Snapshot;

static std::vector<Uint32> BoardPixels()
{
    std::vector<Uint32> pixels;
    for (int y = 0; y < 400; y++)
    {
        for (int x = 0; x < 400; x++)
        {
            SDL_Color c = PixelAt(screen, x, y);
            pixels.push_back((Uint32)c.r << 16 | (Uint32)c.g << 8 | c.b);
        }
    }
    return pixels;
}

static void TakeSnapshot()
{
    Snapshot = BoardPixels();
}

// The board as DrawGame shows it with no preview over it.
static std::vector<Uint32> CleanBoard()
{
    void (*overlay)() = BoardOverlay;
    BoardOverlay = nullptr;
    DrawGame();
    BoardOverlay = overlay;
    return BoardPixels();
}

// Pixels that differ between two board pictures, inside and outside a box
// of cells (inclusive).
static void CountChanges(const std::vector<Uint32> &a, const std::vector<Uint32> &b, int cx0,
                         int cy0, int cx1, int cy1, int *inside, int *outside)
{
    *inside = *outside = 0;
    for (int y = 0; y < 400; y++)
    {
        for (int x = 0; x < 400; x++)
        {
            if (a[400 * y + x] == b[400 * y + x])
            {
                continue;
            }
            int in = x >= 20 * cx0 && x < 20 * (cx1 + 1) && y >= 20 * cy0 && y < 20 * (cy1 + 1);
            (in ? *inside : *outside) += 1;
        }
    }
}

// The status line's pixels after DrawMsg(text), to compare with what the loop left.
static std::vector<Uint32> StatusPixels()
{
    std::vector<Uint32> pixels;
    for (int y = 400; y < 410; y++)
    {
        for (int x = 350; x < 440; x++)
        {
            SDL_Color c = PixelAt(screen, x, y);
            pixels.push_back((Uint32)c.r << 16 | (Uint32)c.g << 8 | c.b);
        }
    }
    return pixels;
}

static int StatusSays(const char *text)
{
    std::vector<Uint32> left = StatusPixels();
    DrawMsg(text);
    return left == StatusPixels();
}

static int Unsaveds[8];
static int UnsavedCount = 0;

static void NoteUnsaved()
{
    Unsaveds[UnsavedCount < 8 ? UnsavedCount++ : 7] = Unsaved;
}

static int Level1Filled = -1;

static void NoteLevel1Filled()
{
    Level1Filled = 0;
    for (auto &column : Lvl[1].Cells)
    {
        for (auto &cell : column)
        {
            Level1Filled += cell.FgSprite != ' ';
        }
    }
}

class Stamps : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        for (int i = 0; i < 2; i++)
        {
            ActivationReset(&Lvl[i], i);
            Lvl[i].Defined = 1;
        }
        // Every cell of level 0 is told apart from every other by its fields.
        for (int x = 0; x < 20; x++)
        {
            for (int y = 0; y < 20; y++)
            {
                LvlCell &c = Lvl[0].Cells[x][y];
                c.FgSprite = (Uint8)('A' + x);
                c.FgType = (char)('a' + x);
                c.BgSprite = (Uint8)('A' + y);
                c.BgType = (char)('a' + y);
                c.Effector = (int8_t)(x % 10);
                c.MsgId = (int8_t)((x + y) % 11 == 10 ? -1 : (x + y) % 11);
            }
        }
        Original = Lvl[0];
        MarkSaved();
        ScriptClear();
        UnsavedCount = 0;
        Snapshot.clear();
        M_Fg.Sel = 1; // "Wall"
        M_Bg.Sel = 4; // "Ice"
    }
    void TearDown() override
    {
        ScriptStop();
    }

    LvlRec Original;

    static void Run()
    {
        ScriptStart();
        Edit();
        ScriptStop();
    }
    static int Px(int cell)
    {
        return 20 * cell + 10;
    }
    // A drag of one button through pixels, one poll each.
    static void Drag(int button, std::initializer_list<std::pair<int, int>> points)
    {
        auto p = points.begin();
        ScriptMove(p->first, p->second);
        ScriptButton(button, 1);
        ScriptNext();
        for (++p; p != points.end(); ++p)
        {
            ScriptMove(p->first, p->second);
            ScriptNext();
        }
        ScriptButton(button, 0);
        ScriptNext();
    }
    static void Capture(int x0, int y0, int x1, int y1)
    {
        Drag(SDL_BUTTON_RIGHT, {{Px(x0), Py(y0)}, {Px(x1), Py(y1)}});
    }
    static int Py(int cell)
    {
        return 20 * cell + 10;
    }
    static void ClickAt(int x, int y)
    {
        Drag(SDL_BUTTON_LEFT, {{Px(x), Py(y)}});
    }
    static void Key(SDLKey key, Uint16 unicode)
    {
        ScriptTap(key, unicode);
        ScriptNext();
    }
    static void CtrlKey(SDLKey key, Uint16 unicode)
    {
        ScriptKey(SDLK_LCTRL, 0, 1);
        ScriptNext();
        ScriptTap(key, unicode);
        ScriptNext();
        ScriptKey(SDLK_LCTRL, 0, 0);
        ScriptNext();
    }
    static int SameCell(const LvlCell &a, const LvlCell &b)
    {
        return memcmp(&a, &b, sizeof a) == 0;
    }
    static int IsWallOnIce(const LvlCell &c)
    {
        return c.FgSprite == 'X' && c.FgType == 'X' && c.BgSprite == '#' && c.BgType == '#';
    }
};

// Captures in every direction, of one row or column, at the corners and cut
// at the board's edge: the stamp holds every field of the cells between the
// press and the release, its anchor is the pressed cell, and neither the
// palettes nor the level change.
TEST_F(Stamps, CapturesTheCellsBetweenPressAndRelease)
{
    struct
    {
        const char *what;
        int from[2], to[2]; // pixels
        int left, top, w, h, anchorX, anchorY;
    } cases[] = {
        {"down and right", {45, 45}, {105, 85}, 2, 2, 4, 3, 0, 0},
        {"up and left", {105, 85}, {45, 45}, 2, 2, 4, 3, 3, 2},
        {"down and left", {105, 45}, {45, 85}, 2, 2, 4, 3, 3, 0},
        {"up and right", {45, 85}, {105, 45}, 2, 2, 4, 3, 0, 2},
        {"one row", {65, 130}, {305, 130}, 3, 6, 13, 1, 0, 0},
        {"one column", {390, 390}, {390, 5}, 19, 0, 1, 20, 0, 19},
        {"corners", {0, 0}, {399, 399}, 0, 0, 20, 20, 0, 0},
        {"cut at the right and bottom edge", {370, 370}, {439, 409}, 18, 18, 2, 2, 0, 0},
        {"to the top-left corner", {30, 30}, {0, 0}, 0, 0, 2, 2, 1, 1},
        {"cut at the bottom edge", {250, 370}, {250, 409}, 12, 18, 1, 2, 0, 0},
    };
    for (const auto &c : cases)
    {
        SetUp();
        Drag(SDL_BUTTON_RIGHT, {{c.from[0], c.from[1]}, {c.to[0], c.to[1]}});
        Run();
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StampHeld());
        EXPECT_EQ(Stamp.W, c.w);
        EXPECT_EQ(Stamp.H, c.h);
        EXPECT_EQ(Stamp.AnchorX, c.anchorX);
        EXPECT_EQ(Stamp.AnchorY, c.anchorY);
        for (int x = 0; x < c.w; x++)
        {
            for (int y = 0; y < c.h; y++)
            {
                EXPECT_TRUE(SameCell(Stamp.Cells[x][y], Original.Cells[c.left + x][c.top + y]))
                    << x << "," << y;
            }
        }
        EXPECT_EQ(M_Fg.Sel, 1);
        EXPECT_EQ(M_Bg.Sel, 4);
        EXPECT_EQ(memcmp(Lvl[0].Cells, Original.Cells, sizeof Original.Cells), 0);
        EXPECT_EQ(Unsaved, 0);
        char status[16];
        FormatText(status, sizeof status, "Stamp %dx%d", c.w, c.h);
        EXPECT_TRUE(StatusSays(status));
    }
}

// While the right button is dragged the rectangle is outlined, and only it;
// once released and with the pointer off the board, nothing of it is left.
TEST_F(Stamps, ACaptureIsOutlinedWhileDragged)
{
    ScriptMove(Px(12), Py(9));
    ScriptButton(SDL_BUTTON_RIGHT, 1);
    ScriptNext();
    ScriptMove(Px(8), Py(6));
    ScriptNext();
    ScriptCall(TakeSnapshot);
    ScriptButton(SDL_BUTTON_RIGHT, 0);
    ScriptNext();
    ScriptMove(420, 200); // off the board: no preview either
    ScriptNext();
    Run();
    std::vector<Uint32> after = BoardPixels();
    std::vector<Uint32> clean = CleanBoard();
    int inside, outside;
    CountChanges(Snapshot, clean, 8, 6, 12, 9, &inside, &outside);
    EXPECT_EQ(outside, 0);
    // Two rings of outline around 100 x 80 pixels.
    EXPECT_EQ(inside, 2 * (100 + 80) - 4 + 2 * (98 + 78) - 4);
    EXPECT_EQ(Snapshot[400 * 120 + 160], 0xFFFFFFu) << "white at the top-left corner";
    EXPECT_TRUE(after == clean);
    EXPECT_EQ(Stamp.W, 5);
    EXPECT_EQ(Stamp.H, 4);
}

// The right button kept in one cell, however long, is the pick; it also
// ends a stamp. Leaving the cell and coming back to it before the release
// is a pick too.
TEST_F(Stamps, APressAndReleaseInOneCellPicks)
{
    Lvl[0].Cells[7][7].FgSprite = Lvl[0].Cells[7][7].FgType = 'c';
    Lvl[0].Cells[7][7].BgSprite = Lvl[0].Cells[7][7].BgType = '#';
    Original = Lvl[0];
    Capture(1, 1, 3, 2);
    Drag(SDL_BUTTON_RIGHT, {{150, 150}, {170, 150}, {150, 150}});
    Run();
    EXPECT_FALSE(StampHeld());
    EXPECT_EQ(M_Fg.Sel, 3); // "Crate"
    EXPECT_EQ(M_Bg.Sel, 4); // "Ice"
    EXPECT_EQ(memcmp(Lvl[0].Cells, Original.Cells, sizeof Original.Cells), 0);
}

// The transforms of a 3 x 2 stamp, cell by cell, and the sequences that
// must give the original back. Painting after each shows that the
// pointer's cell still holds the cell where the capture began.
TEST_F(Stamps, FlipsAndTurnsKeepTheAnchor)
{
    // Captured from (4, 6) to (2, 5): the anchor is the bottom-right cell.
    struct
    {
        const char *keys;
        int w, h;
        // the source cell (column, row of level 0) of each stamp cell, rows top to bottom
        int cells[6][2];
    } cases[] = {
        {"", 3, 2, {{2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}},
        {"x", 3, 2, {{4, 5}, {3, 5}, {2, 5}, {4, 6}, {3, 6}, {2, 6}}},
        {"y", 3, 2, {{2, 6}, {3, 6}, {4, 6}, {2, 5}, {3, 5}, {4, 5}}},
        {"z", 2, 3, {{2, 6}, {2, 5}, {3, 6}, {3, 5}, {4, 6}, {4, 5}}},
        {"zzz", 2, 3, {{4, 5}, {4, 6}, {3, 5}, {3, 6}, {2, 5}, {2, 6}}},
        {"xy", 3, 2, {{4, 6}, {3, 6}, {2, 6}, {4, 5}, {3, 5}, {2, 5}}},
        {"zz", 3, 2, {{4, 6}, {3, 6}, {2, 6}, {4, 5}, {3, 5}, {2, 5}}},
        {"xx", 3, 2, {{2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}},
        {"yy", 3, 2, {{2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}},
        {"zzzz", 3, 2, {{2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}},
        {"zxzx", 3, 2, {{2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}},
        {"xyzz", 3, 2, {{2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}},
    };
    for (const auto &c : cases)
    {
        SetUp();
        Capture(4, 6, 2, 5);
        ScriptMove(Px(10), Py(10));
        ScriptNext();
        for (const char *k = c.keys; *k; k++)
        {
            Key((SDLKey)*k, (Uint16)*k);
        }
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptNext();
        ScriptButton(SDL_BUTTON_LEFT, 0);
        ScriptNext();
        Run();
        SCOPED_TRACE(c.keys);
        ASSERT_EQ(Stamp.W, c.w);
        ASSERT_EQ(Stamp.H, c.h);
        for (int i = 0; i < 6; i++)
        {
            int x = i % c.w;
            int y = i / c.w;
            const LvlCell &from = Original.Cells[c.cells[i][0]][c.cells[i][1]];
            EXPECT_TRUE(SameCell(Stamp.Cells[x][y], from)) << "stamp cell " << x << "," << y;
        }
        EXPECT_TRUE(SameCell(Lvl[0].Cells[10][10], Original.Cells[4][6]))
            << "the pointer's cell holds the cell where the capture began";
    }
}

// x, y and z are letters in a text entry, and left Ctrl with z or y stays
// undo and redo with a stamp held.
TEST_F(Stamps, LettersStayLettersAndCtrlStaysUndo)
{
    Capture(2, 2, 4, 3);
    ClickAt(10, 10);
    ScriptMove(10, 405); // "Name|"
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptKeys("\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\bxyz\r");
    ScriptMove(Px(10), Py(10));
    ScriptNext();
    CtrlKey(SDLK_z, 26); // the name
    CtrlKey(SDLK_z, 26); // the stamp
    Run();
    EXPECT_EQ(Stamp.W, 3) << "no transform while typing, nor with Ctrl";
    EXPECT_EQ(Stamp.H, 2);
    EXPECT_TRUE(SameCell(Stamp.Cells[0][0], Original.Cells[2][2]));
    EXPECT_STREQ(Lvl[0].Name, "Level 0 entered.");
    EXPECT_EQ(memcmp(Lvl[0].Cells, Original.Cells, sizeof Original.Cells), 0);
}

// A drag paints the whole stamp at every cell it enters, cut at the edge,
// as one step; Escape, a palette choice or a pick end the stamp, and the
// status line says "Stamp WxH" while it is held.
TEST_F(Stamps, PaintsTheWholeStampAsOneStep)
{
    Capture(0, 0, 1, 1);
    Drag(SDL_BUTTON_LEFT, {{Px(18), Py(10)}, {Px(19), Py(10)}, {Px(19), Py(19)}});
    ScriptCall(NoteUnsaved);
    ScriptNext();
    Run();
    EXPECT_TRUE(StatusSays("Stamp 2x2"));
    const LvlRec &l = Lvl[0];
    EXPECT_TRUE(SameCell(l.Cells[18][10], Original.Cells[0][0]));
    EXPECT_TRUE(SameCell(l.Cells[18][11], Original.Cells[0][1]));
    EXPECT_TRUE(SameCell(l.Cells[19][10], Original.Cells[0][0]));
    // The jump down the last column lays the stamp at every cell of it, each
    // anchor over the cell the one before it laid below itself.
    for (int y = 11; y <= 19; y++)
    {
        EXPECT_TRUE(SameCell(l.Cells[19][y], Original.Cells[0][0])) << "19," << y;
    }
    EXPECT_TRUE(SameCell(l.Cells[18][12], Original.Cells[18][12])) << "nothing painted below";
    EXPECT_EQ(UnsavedCount, 1);
    EXPECT_EQ(Unsaveds[0], 1);

    // One undo takes the whole stroke back, and the mark with it.
    ScriptClear();
    ResetInput();
    CtrlKey(SDLK_z, 26);
    ScriptCall(NoteUnsaved);
    ScriptNext();
    Run();
    EXPECT_EQ(memcmp(Lvl[0].Cells, Original.Cells, sizeof Original.Cells), 0);
    EXPECT_EQ(Unsaveds[1], 0);
}

TEST_F(Stamps, EscapeAChoiceOrAPickEndTheStamp)
{
    struct
    {
        const char *what;
        int x, y;  // where the pointer is for the ending action
        char how;  // 'e' Escape, 'p' palette click, 'r' one-cell right click
        int ended; // 1 when the stamp is gone afterwards
    } cases[] = {
        {"Escape over the board", 100, 300, 'e', 1},
        {"Escape over the palette", 410, 100, 'e', 0},
        {"another palette entry", 410, 70, 'p', 1},
        {"a one-cell right click", 100, 300, 'r', 1},
    };
    for (const auto &c : cases)
    {
        SetUp();
        Capture(2, 2, 4, 3);
        ScriptMove(c.x, c.y);
        ScriptNext();
        if (c.how == 'e')
        {
            Key(SDLK_ESCAPE, 27);
        }
        else
        {
            ScriptButton(c.how == 'p' ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT, 1);
            ScriptNext();
            ScriptButton(c.how == 'p' ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT, 0);
            ScriptNext();
        }
        ScriptMove(Px(10), Py(10));
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptNext();
        ScriptButton(SDL_BUTTON_LEFT, 0);
        ScriptNext();
        Run();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StampHeld(), !c.ended);
        EXPECT_EQ(SameCell(Lvl[0].Cells[10][10], Original.Cells[2][2]), !c.ended);
    }
}

// The preview: drawn over the stamp's cells at the pointer and nowhere
// else; gone without a pixel left when the pointer leaves the board, after
// Escape and when the preview moves.
TEST_F(Stamps, ThePreviewLeavesNoStalePixel)
{
    struct
    {
        const char *what;
        void (*end)();
        int corner; // the preview ends at the bottom-right corner, not gone
    } cases[] = {
        {"pointer off the board",
         []
         {
             ScriptMove(420, 200);
             ScriptNext();
         },
         0},
        {"pointer out of the window past its left edge",
         []
         {
             ScriptFocus(0);
             ScriptMove(0, Py(10)); // clamped: the left column
             ScriptNext();
         },
         0},
        {"pointer onto the command bar",
         []
         {
             ScriptMove(200, 405);
             ScriptNext();
         },
         0},
        {"Escape",
         []
         {
             ScriptTap(SDLK_ESCAPE, 27);
             ScriptNext();
         },
         0},
        {"moved to another cell",
         []
         {
             ScriptMove(Px(15), Py(15));
             ScriptNext();
             ScriptMove(Px(19), Py(19));
             ScriptNext();
         },
         1},
    };
    for (const auto &c : cases)
    {
        SetUp();
        Capture(1, 1, 3, 2); // 3 x 2, anchored at its top-left
        ScriptMove(Px(10), Py(10));
        ScriptNext();
        ScriptCall(TakeSnapshot);
        ScriptNext();
        c.end();
        Run();
        SCOPED_TRACE(c.what);
        std::vector<Uint32> after = BoardPixels();
        std::vector<Uint32> clean = CleanBoard();
        int inside, outside;
        CountChanges(Snapshot, clean, 10, 10, 12, 11, &inside, &outside);
        EXPECT_GT(inside, 1500) << "the preview covers the stamp's cells";
        EXPECT_EQ(outside, 0) << "and nothing else";
        if (c.corner)
        {
            // At the corner only the anchor cell is on the board.
            CountChanges(after, clean, 19, 19, 19, 19, &inside, &outside);
            EXPECT_GT(inside, 300);
            EXPECT_EQ(outside, 0);
        }
        else
        {
            EXPECT_TRUE(after == clean) << "not a pixel of the preview is left";
        }
    }
}

// The preview shows what a click would paint: with the background kept it
// lays no ground, and cells without a foreground image leave the board as
// it is under the outline.
TEST_F(Stamps, ThePreviewLeavesAKeptLayerOut)
{
    for (int kept = 0; kept <= 1; kept++)
    {
        SetUp();
        for (int x = 1; x <= 3; x++)
        {
            for (int y = 1; y <= 2; y++)
            {
                Lvl[0].Cells[x][y].FgSprite = Lvl[0].Cells[x][y].FgType = ' ';
                Lvl[0].Cells[x][y].MsgId = -1;
            }
        }
        Capture(1, 1, 3, 2);
        if (kept)
        {
            Drag(SDL_BUTTON_LEFT, {{430, 110}}); // "Ice" once more
        }
        ScriptMove(Px(10), Py(10));
        ScriptNext();
        ScriptCall(TakeSnapshot);
        ScriptNext();
        Run();
        int inside, outside;
        CountChanges(Snapshot, CleanBoard(), 10, 10, 12, 11, &inside, &outside);
        EXPECT_EQ(outside, 0);
        if (kept)
        {
            // Two rings of outline around 60 x 40 pixels, nothing else.
            EXPECT_LE(inside, 196 + 188);
            EXPECT_GT(inside, 0);
        }
        else
        {
            EXPECT_GT(inside, 1500);
        }
    }
}

// A stamp goes with the user into another level, by Up and by GoTo.
TEST_F(Stamps, CopiesIntoAnotherLevel)
{
    Capture(5, 5, 6, 7);
    Key(SDLK_UP, 0);
    ClickAt(0, 0);
    Run();
    EXPECT_EQ(Level, 1);
    for (int x = 0; x < 2; x++)
    {
        for (int y = 0; y < 3; y++)
        {
            EXPECT_TRUE(SameCell(Lvl[1].Cells[x][y], Original.Cells[5 + x][5 + y]));
        }
    }
    EXPECT_EQ(memcmp(Lvl[0].Cells, Original.Cells, sizeof Original.Cells), 0);

    SetUp();
    Capture(5, 5, 6, 7);
    ScriptMove(230, 405); // "GoTo|"
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptKeys("\b\b1\r");
    ClickAt(19, 19);
    Run();
    EXPECT_EQ(Level, 1);
    EXPECT_TRUE(StampHeld());
    EXPECT_TRUE(SameCell(Lvl[1].Cells[19][19], Original.Cells[5][5]));
}

// The stamp stays the brush through the overview, closed with Tab or with
// Escape, and its preview comes back at the pointer.
TEST_F(Stamps, StaysTheBrushThroughTheOverview)
{
    for (SDLKey close : {SDLK_TAB, SDLK_ESCAPE})
    {
        SetUp();
        Capture(5, 5, 6, 7);
        ScriptMove(Px(10), Py(10));
        Key(SDLK_TAB, 9);
        Key(close, close == SDLK_TAB ? 9 : 27);
        ScriptCall(TakeSnapshot);
        ScriptNext();
        ClickAt(0, 0);
        Run();
        EXPECT_TRUE(StampHeld());
        EXPECT_TRUE(SameCell(Lvl[0].Cells[0][0], Original.Cells[5][5]));
        EXPECT_TRUE(SameCell(Lvl[0].Cells[1][2], Original.Cells[6][7]));

        // The snapshot was taken before the paint.
        memcpy(Lvl[0].Cells, Original.Cells, sizeof Original.Cells);
        int inside, outside;
        CountChanges(Snapshot, CleanBoard(), 10, 10, 11, 12, &inside, &outside);
        EXPECT_GT(inside, 1000) << "the preview is back under the pointer";
        EXPECT_EQ(outside, 0);
    }
}

// Capture, Delete, paint elsewhere moves a region, each a step of its own;
// once the level has changed after the capture Delete does nothing.
TEST_F(Stamps, DeleteRightAfterACaptureCuts)
{
    Capture(2, 2, 3, 3);
    ScriptMove(Px(2), Py(2));
    ScriptNext();
    Key(SDLK_DELETE, 127);
    ScriptCall(NoteUnsaved);
    ClickAt(10, 10);
    Key(SDLK_DELETE, 127); // too late: the level changed since
    Run();
    LvlCell blank;
    BlankCell(&blank);
    for (int x = 2; x <= 3; x++)
    {
        for (int y = 2; y <= 3; y++)
        {
            EXPECT_TRUE(SameCell(Lvl[0].Cells[x][y], blank));
            EXPECT_TRUE(SameCell(Lvl[0].Cells[8 + x][8 + y], Original.Cells[x][y]));
        }
    }
    EXPECT_EQ(Unsaveds[0], 1);

    ScriptClear();
    ResetInput();
    CtrlKey(SDLK_z, 26); // the paint
    CtrlKey(SDLK_z, 26); // the cut
    Run();
    EXPECT_EQ(memcmp(Lvl[0].Cells, Original.Cells, sizeof Original.Cells), 0);
    EXPECT_EQ(Unsaved, 0);

    // Painted into another level first: the level it came from is unchanged,
    // so Delete back there still cuts.
    SetUp();
    Capture(2, 2, 3, 3);
    Key(SDLK_UP, 0);
    ClickAt(10, 10);
    Key(SDLK_DOWN, 0);
    ScriptMove(Px(15), Py(15));
    Key(SDLK_DELETE, 127);
    Run();
    EXPECT_EQ(Level, 0);
    EXPECT_TRUE(SameCell(Lvl[0].Cells[2][2], blank));
    EXPECT_TRUE(SameCell(Lvl[1].Cells[11][11], Original.Cells[3][3]));

    // Another edit between capture and Delete: no cut.
    SetUp();
    Capture(2, 2, 3, 3);
    ScriptMove(Px(15), Py(15));
    ScriptTap(SDLK_5, '5');
    ScriptNext();
    ScriptMove(Px(2), Py(2));
    Key(SDLK_DELETE, 127);
    Run();
    EXPECT_TRUE(SameCell(Lvl[0].Cells[2][2], Original.Cells[2][2]));
}

// The Ctrl rectangle repeats the stamp from its first corner; f fills the
// area with the pattern aligned to the pointer's cell. Each is one step.
TEST_F(Stamps, FillsRepeatThePattern)
{
    Capture(0, 0, 1, 2); // 2 x 3
    ScriptKey(SDLK_LCTRL, 0, 1);
    ScriptNext();
    Drag(SDL_BUTTON_LEFT, {{Px(17), Py(19)}, {Px(13), Py(15)}});
    ScriptKey(SDLK_LCTRL, 0, 0);
    ScriptNext();
    Run();
    for (int x = 13; x <= 17; x++)
    {
        for (int y = 15; y <= 19; y++)
        {
            int dx = ((x - 17) % 2 + 2) % 2;
            int dy = ((y - 19) % 3 + 3) % 3;
            EXPECT_TRUE(SameCell(Lvl[0].Cells[x][y], Original.Cells[dx][dy])) << x << "," << y;
        }
    }
    EXPECT_TRUE(SameCell(Lvl[0].Cells[12][15], Original.Cells[12][15]));

    // A blank level: f fills the whole board, the anchor under the pointer.
    SetUp();
    for (auto &column : Lvl[1].Cells)
    {
        for (auto &cell : column)
        {
            BlankCell(&cell);
        }
    }
    Capture(3, 3, 4, 5); // anchored at its top-left, 2 x 3
    Key(SDLK_UP, 0);
    ScriptMove(Px(7), Py(8));
    Key(SDLK_f, 'f');
    CtrlKey(SDLK_z, 26);
    ScriptCall(NoteLevel1Filled);
    CtrlKey(SDLK_y, 25);
    Run();
    ASSERT_EQ(Level, 1);
    EXPECT_EQ(Level1Filled, 0) << "one undo takes the whole fill back";
    for (int x = 0; x < 20; x++)
    {
        for (int y = 0; y < 20; y++)
        {
            int dx = ((x - 7) % 2 + 2) % 2;
            int dy = ((y - 8) % 3 + 3) % 3;
            EXPECT_TRUE(SameCell(Lvl[1].Cells[x][y], Original.Cells[3 + dx][3 + dy]))
                << x << "," << y;
        }
    }
}

// A kept palette's layer stays as it is under every painting tool; both
// kept paint nothing and say so. Clicking the entry again ends the keeping.
TEST_F(Stamps, KeptLayersStayUnderEveryTool)
{
    enum Tool
    {
        CLICK,
        STAMP,
        RECT,
        FLOOD,
        STAMP_RECT,
        STAMP_FLOOD
    };
    for (int tool = CLICK; tool <= STAMP_FLOOD; tool++)
    {
        for (int kept = 1; kept <= 3; kept++) // 1 Fg, 2 Bg, 3 both
        {
            SetUp();
            // A uniform level, so the flood covers it all.
            for (auto &column : Lvl[0].Cells)
            {
                for (auto &cell : column)
                {
                    cell = Original.Cells[5][5];
                }
            }
            Lvl[0].Cells[0][0] = Original.Cells[0][0];
            Original = Lvl[0];
            MarkSaved();
            int stamp = tool == STAMP || tool == STAMP_RECT || tool == STAMP_FLOOD;
            if (stamp)
            {
                Capture(0, 0, 1, 0);
            }
            // Click the selected entries: "Wall" in slot 1, "Ice" in slot 4.
            if (kept & 1)
            {
                Drag(SDL_BUTTON_LEFT, {{410, 50}});
            }
            if (kept & 2)
            {
                Drag(SDL_BUTTON_LEFT, {{430, 110}});
            }
            ScriptCall(NoteUnsaved);
            ScriptNext();
            if (tool == CLICK || tool == STAMP)
            {
                ClickAt(10, 10);
            }
            else if (tool == RECT || tool == STAMP_RECT)
            {
                ScriptKey(SDLK_LCTRL, 0, 1);
                ScriptNext();
                Drag(SDL_BUTTON_LEFT, {{Px(10), Py(10)}, {Px(12), Py(11)}});
                ScriptKey(SDLK_LCTRL, 0, 0);
                ScriptNext();
            }
            else
            {
                ScriptMove(Px(10), Py(10));
                Key(SDLK_f, 'f');
            }
            Run();
            SCOPED_TRACE(testing::Message() << "tool " << tool << ", kept " << kept);
            EXPECT_EQ(Unsaveds[0], 0) << "keeping a layer is no edit";
            EXPECT_EQ(M_Fg.Kept, kept & 1);
            EXPECT_EQ(M_Bg.Kept, (kept & 2) >> 1);
            EXPECT_EQ(StampHeld(), stamp) << "keeping a layer leaves the stamp";
            const LvlCell &was = Original.Cells[10][10];
            const LvlCell &now = Lvl[0].Cells[10][10];
            if (kept == 3)
            {
                EXPECT_EQ(memcmp(Lvl[0].Cells, Original.Cells, sizeof Original.Cells), 0);
                EXPECT_TRUE(StatusSays(BOTH_KEPT));
                continue;
            }
            const LvlCell &src = Original.Cells[0][0];
            Uint8 fg = stamp ? src.FgSprite : 'X';
            Uint8 bg = stamp ? src.BgSprite : '#';
            EXPECT_EQ(now.FgSprite, kept == 1 ? was.FgSprite : fg);
            EXPECT_EQ(now.BgSprite, kept == 2 ? was.BgSprite : bg);
            EXPECT_EQ(Unsaved, 1);
        }
    }

    // A second click on the kept entry ends the keeping; so does another entry.
    SetUp();
    Drag(SDL_BUTTON_LEFT, {{410, 50}});
    Drag(SDL_BUTTON_LEFT, {{430, 110}});
    Drag(SDL_BUTTON_LEFT, {{410, 50}});
    Drag(SDL_BUTTON_LEFT, {{430, 130}});
    ClickAt(10, 10);
    Run();
    EXPECT_EQ(M_Fg.Kept, 0);
    EXPECT_EQ(M_Bg.Kept, 0);
    EXPECT_EQ(M_Bg.Sel, 5);
    EXPECT_EQ(Lvl[0].Cells[10][10].FgSprite, 'X');
    EXPECT_EQ(Lvl[0].Cells[10][10].BgSprite, '&');
}

// A kept palette draws its frame and title in another colour.
TEST_F(Stamps, AKeptPaletteShowsIt)
{
    DrawMenu(&M_Fg);
    int plain = CountPixels(screen, 400, 0, 419, 399, 255, 170, 0);
    M_Fg.Kept = 1;
    DrawMenu(&M_Fg);
    int kept = CountPixels(screen, 400, 0, 419, 399, 255, 170, 0);
    EXPECT_GE(kept, plain + 144) << "a frame two pixels wide, and the title";
    M_Fg.Top = 3; // the selection scrolled away: the title still says it
    DrawMenu(&M_Fg);
    int title = 0;
    for (int y = 10; y < 18; y++)
    {
        for (int x = 401; x < 417; x++)
        {
            SDL_Color c = PixelAt(screen, x, y);
            title += c.r == 255 && c.g == 170; // the font's blend may leave a unit of blue
        }
    }
    EXPECT_GT(title, 10);
}

// A cell of the stamp with both layers empty paints nothing: what lies
// under it keeps its codes, its message id and its effector, and the
// preview shows the board through it. The cut still clears the whole
// rectangle, and a capture of blank cells alone is no stamp.
TEST_F(Stamps, BlankCellsLeaveWhatLiesUnderThem)
{
    for (int i : {2, 3})
    {
        LvlCell &c = Lvl[0].Cells[i][i];
        c.FgSprite = c.FgType = c.BgSprite = c.BgType = ' ';
        c.MsgId = 5;
        c.Effector = 4;
    }
    Original = Lvl[0];
    MarkSaved();
    Capture(2, 2, 3, 3); // blank on its diagonal
    ClickAt(10, 10);
    ScriptCall(TakeSnapshot); // the preview at (10, 10)
    ScriptNext();
    Run();
    const LvlRec &l = Lvl[0];
    EXPECT_TRUE(SameCell(l.Cells[11][10], Original.Cells[3][2]));
    EXPECT_TRUE(SameCell(l.Cells[10][11], Original.Cells[2][3]));
    EXPECT_TRUE(SameCell(l.Cells[10][10], Original.Cells[10][10])) << "id and effector too";
    EXPECT_TRUE(SameCell(l.Cells[11][11], Original.Cells[11][11]));
    // Inside the outline's two pixels: a blank cell (10, 10) shows the
    // board, a cell that paints (11, 10) the stamp.
    std::vector<Uint32> clean = CleanBoard();
    int differs = 0, innerDiffers = 0;
    for (int y = 2; y < 18; y++)
    {
        for (int x = 2; x < 18; x++)
        {
            innerDiffers += Snapshot[400 * (200 + y) + 200 + x] != clean[400 * (200 + y) + 200 + x];
            differs += Snapshot[400 * (200 + y) + 220 + x] != clean[400 * (200 + y) + 220 + x];
        }
    }
    EXPECT_EQ(innerDiffers, 0) << "the board shows through a blank cell of the preview";
    EXPECT_GT(differs, 100) << "a cell that paints shows in the preview";

    // The cut clears the whole rectangle, blank cells' ids and effectors too.
    SetUp();
    for (int i : {2, 3})
    {
        LvlCell &c = Lvl[0].Cells[i][i];
        c.FgSprite = c.FgType = c.BgSprite = c.BgType = ' ';
        c.MsgId = 5;
    }
    MarkSaved();
    Capture(2, 2, 3, 3);
    Key(SDLK_DELETE, 127);
    Run();
    LvlCell blank;
    BlankCell(&blank);
    for (int x = 2; x <= 3; x++)
    {
        for (int y = 2; y <= 3; y++)
        {
            EXPECT_TRUE(SameCell(Lvl[0].Cells[x][y], blank)) << x << "," << y;
        }
    }

    // Blank cells alone: "Empty stamp" in red, and the stamp held before
    // stays the brush.
    SetUp();
    for (int x = 5; x <= 6; x++)
    {
        LvlCell &c = Lvl[0].Cells[x][5];
        c.FgSprite = c.FgType = c.BgSprite = c.BgType = ' ';
        c.MsgId = 2;
    }
    MarkSaved();
    Capture(0, 0, 2, 0);
    Capture(5, 5, 6, 5);
    Run();
    EXPECT_TRUE(StatusSays("Empty stamp"));
    EXPECT_GT(CountPixels(screen, 351, 401, 439, 409, 250, 50, 50), 0) << "in red";
    EXPECT_EQ(Stamp.W, 3) << "the stamp before it stays";
    EXPECT_EQ(Stamp.H, 1);
}
