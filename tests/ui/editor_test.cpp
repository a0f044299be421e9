// The editing loop, run whole with scripted input: painting, picking,
// message ids, level changes, the quit keys and the unsaved-changes guard.
// The board's pixels belong to the board view; these tests read the level
// records instead.
#include <gtest/gtest.h>

#include "level/history.h"
#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

// Where the script left the editor when a step ran; set by the callbacks.
static int SeenQuit = -1;
static int SeenPainted = -1;

class Editor : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        DefineLevels(1);
        ScriptClear();
        SeenQuit = -1;
        SeenPainted = -1;
    }
    void TearDown() override
    {
        ScriptStop();
    }

    // Levels that exist, as a file would give them: activating one changes nothing.
    static void DefineLevels(int count)
    {
        for (int i = 0; i < count; i++)
        {
            ActivationReset(&Lvl[i], i);
            Lvl[i].Defined = 1;
        }
    }

    static LvlCell &Cell(int x, int y)
    {
        return Lvl[0].Cells[x][y];
    }

    static int Painted(const LvlCell &c, char fg, char bg)
    {
        return c.FgSprite == (Uint8)fg && c.FgType == fg && c.BgSprite == (Uint8)bg &&
               c.BgType == bg;
    }

    // The board is what an edit may change; activation owns the surface.
    static int SameCells(const LvlRec &a, const LvlRec &b)
    {
        return memcmp(a.Cells, b.Cells, sizeof a.Cells) == 0;
    }

    static void Run()
    {
        ScriptStart();
        Edit();
        ScriptStop();
    }

    // 1 when Edit returned at poll n (counting from 1) with script left over.
    static int EndedAtPoll(int n)
    {
        return ScriptPolls() == n && ScriptPollsAfterEnd() == 0;
    }
};

static void NoteAndBlankCell22()
{
    SeenPainted = Lvl[0].Cells[2][2].FgSprite == 'c' && Lvl[0].Cells[2][2].BgSprite == '#';
    BlankCell(&Lvl[0].Cells[2][2]);
}

TEST_F(Editor, AClickPaintsOnceAndHoldingPaintsNothingMore)
{
    M_Fg.Sel = 3; // "Crate"
    M_Bg.Sel = 4; // "Ice"
    ScriptMove(50, 50);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptCall(NoteAndBlankCell22); // after the pass of the press
    ScriptNext(3);
    ScriptMove(58, 41); // still cell (2, 2)
    ScriptNext(3);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    Run();
    EXPECT_EQ(SeenPainted, 1);
    EXPECT_TRUE(Painted(Cell(2, 2), ' ', ' ')) << "painted again while held";
}

TEST_F(Editor, AQuickClickPaints)
{
    M_Fg.Sel = 1;
    ScriptMove(10, 10);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    Run();
    EXPECT_TRUE(Painted(Cell(0, 0), 'X', ' '));
    EXPECT_EQ(Unsaved, 1);
}

TEST_F(Editor, ADragPaintsEachCellItIsFoundIn)
{
    M_Fg.Sel = 2; // "TinyWall"
    M_Bg.Sel = 7; // "Teleport"
    Cell(0, 0).MsgId = 3;
    Cell(0, 0).Effector = 7;
    ScriptMove(10, 10);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptMove(30, 10);
    ScriptNext();
    ScriptMove(50, 10);
    ScriptNext();
    ScriptMove(50, 30);
    ScriptNext();
    ScriptMove(110, 30); // a fast move: cells (3, 1) and (4, 1) are painted on the way
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptMove(150, 30); // released: paints nothing
    ScriptNext();
    Run();
    struct
    {
        int x, y, painted;
    } cells[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {5, 1, 1},
                 {3, 1, 1}, {4, 1, 1}, {1, 1, 0}, {7, 1, 0}, {0, 1, 0}};
    for (const auto &c : cells)
    {
        EXPECT_EQ(Painted(Cell(c.x, c.y), 'x', 'T'), c.painted) << c.x << "," << c.y;
    }
    // Painting writes the four codes and nothing else.
    EXPECT_EQ(Cell(0, 0).MsgId, 3);
    EXPECT_EQ(Cell(0, 0).Effector, 7);
}

TEST_F(Editor, APaletteClickDraggedOntoTheBoardPaintsWithTheNewSelection)
{
    ScriptMove(405, 90); // row 4: "Crate"
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptMove(395, 90);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    Run();
    EXPECT_EQ(M_Fg.Sel, 3);
    EXPECT_TRUE(Painted(Cell(19, 4), 'c', ' '));
}

TEST_F(Editor, APaintedPressDraggedOntoAPaletteDoesNotSelect)
{
    M_Fg.Sel = 1;
    ScriptMove(395, 90);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptMove(405, 90);
    ScriptNext(2);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    Run();
    EXPECT_EQ(M_Fg.Sel, 1);
    EXPECT_TRUE(Painted(Cell(19, 4), 'X', ' '));
}

TEST_F(Editor, RightClickPicks)
{
    struct
    {
        const char *what;
        char fgSprite, fgType, bgSprite, bgType;
        int fgSel, fgTop, bgSel, bgTop;
    } cases[] = {
        {"blank cell", ' ', ' ', ' ', ' ', 0, 0, 0, 0},
        {"crate on ice", 'c', 'c', '#', '#', 3, 3, 4, 4},
        {"no match", 'Z', 'Z', 'Q', 'Q', 2, 1, 3, 2},
        {"sprite matches, type does not", 'c', 'X', '#', '#', 2, 1, 4, 4},
        {"last match wins", 'x', 'x', 'T', 'T', 5, 5, 7, 7},
    };
    for (const auto &c : cases)
    {
        SetUp();
        M_Fg.Sel = 2;
        M_Fg.Top = 1;
        M_Bg.Sel = 3;
        M_Bg.Top = 2;
        // A second "TinyWall" further down: the search does not stop at the first.
        M_Fg.Items[5] = M_Fg.Items[2];
        LvlCell &cell = Cell(7, 7);
        cell.FgSprite = (Uint8)c.fgSprite;
        cell.FgType = c.fgType;
        cell.BgSprite = (Uint8)c.bgSprite;
        cell.BgType = c.bgType;
        LvlRec before = Lvl[0];
        ScriptMove(150, 150);
        ScriptButton(SDL_BUTTON_RIGHT, 1);
        ScriptNext(3);
        ScriptButton(SDL_BUTTON_RIGHT, 0);
        ScriptNext();
        Run();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(M_Fg.Sel, c.fgSel);
        EXPECT_EQ(M_Fg.Top, c.fgTop);
        EXPECT_EQ(M_Bg.Sel, c.bgSel);
        EXPECT_EQ(M_Bg.Top, c.bgTop);
        EXPECT_TRUE(SameCells(before, Lvl[0])) << "a pick changes no cell";
        EXPECT_EQ(Unsaved, 0);
    }
}

// Digit keys and Shift act on the cell under the pointer, only over the board.
TEST_F(Editor, DigitsAndShiftOnlyOverTheBoard)
{
    struct
    {
        int x, y;
        int overBoard;
    } places[] = {{50, 50, 1},  {0, 0, 1},     {399, 399, 1}, {400, 50, 0},  {439, 50, 0},
                  {50, 400, 0}, {399, 400, 0}, {400, 399, 0}, {439, 409, 0}, {300, 405, 0}};
    for (const auto &p : places)
    {
        for (int shift = 0; shift <= 1; shift++)
        {
            SetUp();
            for (int x = 0; x < BOARD_W; x++)
            {
                for (int y = 0; y < BOARD_H; y++)
                {
                    Cell(x, y).MsgId = 4;
                }
            }
            LvlRec before = Lvl[0];
            ScriptMove(p.x, p.y);
            ScriptNext();
            if (shift)
            {
                ScriptTap(SDLK_LSHIFT, 0);
            }
            else
            {
                ScriptTap(SDLK_7, '7');
            }
            ScriptNext(2);
            Run();
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y << (shift ? " Shift" : " 7"));
            if (p.overBoard)
            {
                EXPECT_EQ(Lvl[0].Cells[p.x / 20][p.y / 20].MsgId, shift ? -1 : 7);
                Lvl[0].Cells[p.x / 20][p.y / 20].MsgId = 4;
            }
            EXPECT_TRUE(SameCells(before, Lvl[0]));
        }
    }
}

TEST_F(Editor, OnlyDigitCharactersSetAnId)
{
    struct
    {
        SDLKey sym;
        Uint16 unicode;
        int id;
    } keys[] = {{SDLK_0, '0', 0},  {SDLK_9, '9', 9},   {SDLK_SLASH, '/', -1}, {SDLK_COLON, ':', -1},
                {SDLK_a, 'a', -1}, {SDLK_KP5, '5', 5}, {SDLK_UP, 0, -1}};
    for (const auto &k : keys)
    {
        SetUp();
        ScriptMove(30, 30);
        ScriptNext();
        ScriptTap(k.sym, k.unicode);
        ScriptNext(2);
        Run();
        EXPECT_EQ(Cell(1, 1).MsgId, k.id) << "key " << k.sym;
    }
}

TEST_F(Editor, ShiftHeldSweepsIdsOff)
{
    for (int x = 0; x < 5; x++)
    {
        Cell(x, 0).MsgId = 4;
    }
    ScriptMove(10, 10);
    ScriptKey(SDLK_LSHIFT, 0, 1);
    ScriptNext();
    ScriptMove(30, 10);
    ScriptNext();
    ScriptMove(50, 10);
    ScriptNext();
    ScriptKey(SDLK_LSHIFT, 0, 0);
    ScriptNext();
    ScriptMove(70, 10);
    ScriptNext();
    Run();
    int expected[] = {-1, -1, -1, 4, 4};
    for (int x = 0; x < 5; x++)
    {
        EXPECT_EQ(Cell(x, 0).MsgId, expected[x]) << x;
    }
}

// The set counts as changed only when an edit really changed a byte.
TEST_F(Editor, ChangesMarkTheSetUnsaved)
{
    struct
    {
        const char *what;
        int msgId;   // of cell (1, 1) beforehand
        int fgSel;   // palette selection for a click
        char action; // 'd' digit 5, 's' Shift, 'l' left click, 'r' right click
        int unsaved;
    } cases[] = {
        {"digit, same id", 5, 0, 'd', 0},
        {"digit, new id", -1, 0, 'd', 1},
        {"Shift, no id", -1, 0, 's', 0},
        {"Shift, an id", 5, 0, 's', 1},
        {"paint None on blank", -1, 0, 'l', 0},
        {"paint a wall", -1, 1, 'l', 1},
        {"pick", 5, 1, 'r', 0},
    };
    for (const auto &c : cases)
    {
        SetUp();
        Cell(1, 1).MsgId = (int8_t)c.msgId;
        M_Fg.Sel = c.fgSel;
        ScriptMove(30, 30);
        ScriptNext();
        switch (c.action)
        {
        case 'd':
            ScriptTap(SDLK_5, '5');
            break;
        case 's':
            ScriptKey(SDLK_LSHIFT, 0, 1);
            ScriptNext(3); // cleared again on every pass
            ScriptKey(SDLK_LSHIFT, 0, 0);
            break;
        case 'l':
            ScriptButton(SDL_BUTTON_LEFT, 1);
            ScriptButton(SDL_BUTTON_LEFT, 0);
            break;
        default:
            ScriptButton(SDL_BUTTON_RIGHT, 1);
            ScriptButton(SDL_BUTTON_RIGHT, 0);
            break;
        }
        ScriptNext(2);
        Run();
        EXPECT_EQ(Unsaved, c.unsaved) << c.what;
    }
}

TEST_F(Editor, UpStopsAt99AndDownAt0)
{
    DefineLevels(LEVEL_COUNT);
    ScriptTap(SDLK_DOWN, 0);
    ScriptNext();
    for (int i = 0; i < 101; i++)
    {
        ScriptTap(SDLK_UP, 0);
        ScriptNext();
    }
    Run();
    EXPECT_EQ(Level, 99);
    // One pass a poll, and 200 ms after each of the 99 changes.
    EXPECT_EQ(ScriptSleptMs(), (Uint32)(ScriptPolls() * 200 + 99 * 200));

    SetUp();
    DefineLevels(LEVEL_COUNT);
    ScriptTap(SDLK_UP, 0);
    ScriptNext();
    ScriptTap(SDLK_DOWN, 0);
    ScriptNext();
    ScriptTap(SDLK_DOWN, 0);
    ScriptNext();
    Run();
    EXPECT_EQ(Level, 0);
}

TEST_F(Editor, AHeldArrowMovesOneLevelAPass)
{
    DefineLevels(LEVEL_COUNT);
    ScriptKey(SDLK_UP, 0, 1);
    ScriptNext(3);
    ScriptKey(SDLK_UP, 0, 0);
    ScriptNext(2);
    Run();
    EXPECT_EQ(Level, 3);
}

// With nothing unsaved every quit key ends the editor in the pass that sees it.
TEST_F(Editor, QuitKeysEndAtOnce)
{
    struct
    {
        SDLKey modifier; // SDLK_UNKNOWN: none; SDLK_LAST: a close request
        SDLKey key;
        Uint16 unicode;
    } cases[] = {
        {SDLK_UNKNOWN, SDLK_q, 'q'}, {SDLK_LSHIFT, SDLK_q, 'Q'},   {SDLK_LCTRL, SDLK_c, 3},
        {SDLK_LALT, SDLK_F4, 0},     {SDLK_LAST, SDLK_UNKNOWN, 0},
    };
    for (const auto &c : cases)
    {
        SetUp();
        ScriptMove(50, 50);
        if (c.modifier != SDLK_UNKNOWN && c.modifier != SDLK_LAST)
        {
            ScriptKey(c.modifier, 0, 1);
        }
        ScriptNext();
        if (c.modifier == SDLK_LAST)
        {
            ScriptClose();
        }
        else
        {
            ScriptTap(c.key, c.unicode);
        }
        ScriptNext(5);
        Run();
        EXPECT_TRUE(EndedAtPoll(2)) << "key " << c.key << " polls " << ScriptPolls();
        EXPECT_EQ(Unsaved, 0);
    }
}

TEST_F(Editor, EscapeIsIgnored)
{
    ScriptKey(SDLK_ESCAPE, 27, 1);
    ScriptNext(3);
    ScriptKey(SDLK_ESCAPE, 27, 0);
    ScriptNext(3);
    Run();
    EXPECT_EQ(ScriptPolls(), 7); // still editing when the script ran out
    EXPECT_EQ(ScriptPollsAfterEnd(), 1);
}

static void NoteQuit()
{
    SeenQuit = Quit;
}

// With unsaved changes a quit request asks first.
TEST_F(Editor, QuitGuard)
{
    struct
    {
        const char *what;
        SDLKey sym; // SDLK_LAST: answer with a close request
        Uint16 unicode;
        int quits;
    } cases[] = {
        {"y", SDLK_y, 'y', 1},
        {"Y", SDLK_y, 'Y', 1},
        {"second close", SDLK_LAST, 0, 1},
        {"n", SDLK_n, 'n', 0},
        {"Escape", SDLK_ESCAPE, 27, 0},
        {"a digit", SDLK_7, '7', 0},
        {"q again", SDLK_q, 'q', 0},
    };
    for (const auto &c : cases)
    {
        SetUp();
        M_Fg.Sel = 1;
        // Poll 1: paint cell (2, 2); poll 2: quit; an arrow (no character) does not answer.
        ScriptMove(50, 50);
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptButton(SDL_BUTTON_LEFT, 0);
        ScriptNext();
        ScriptTap(SDLK_q, 'q');
        ScriptNext();
        ScriptTap(SDLK_UP, 0);
        ScriptNext(2);
        // Poll 5: the answer.
        if (c.sym == SDLK_LAST)
        {
            ScriptClose();
        }
        else
        {
            ScriptTap(c.sym, c.unicode);
        }
        ScriptNext();
        ScriptCall(NoteQuit);
        ScriptNext(3);
        ScriptTap(SDLK_3, '3'); // poll 9: still editing?
        ScriptNext(2);
        Run();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Unsaved, 1);
        EXPECT_TRUE(Painted(Cell(2, 2), 'X', ' '));
        EXPECT_EQ(Level, 0) << "the arrow at the prompt was not taken";
        if (c.quits)
        {
            EXPECT_TRUE(EndedAtPoll(5)) << ScriptPolls();
        }
        else
        {
            EXPECT_EQ(SeenQuit, 0);
            EXPECT_EQ(Cell(2, 2).MsgId, 3) << "editing went on";
            // The script ran out: its close request asked again, the next one ended it.
            EXPECT_EQ(ScriptPollsAfterEnd(), 2);
        }
    }
}

// The key that answered the prompt is not also a key for the board.
TEST_F(Editor, TheAnswerIsNotTakenByTheNextPass)
{
    M_Fg.Sel = 1;
    ScriptMove(50, 50);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptTap(SDLK_q, 'q');
    ScriptNext();
    ScriptTap(SDLK_7, '7');
    ScriptNext(3);
    Run();
    EXPECT_EQ(Cell(2, 2).MsgId, -1);
}

// A quit request, as the script gives it: the close request, left Ctrl+c or
// left Alt+F4 (the modifier pressed and released around the key).
enum QuitWay
{
    BY_CLOSE,
    BY_CTRL_C,
    BY_ALT_F4
};

static void ScriptQuitRequest(QuitWay way)
{
    if (way == BY_CLOSE)
    {
        ScriptClose();
        ScriptNext();
        return;
    }
    SDLKey modifier = way == BY_CTRL_C ? SDLK_LCTRL : SDLK_LALT;
    ScriptKey(modifier, 0, 1);
    ScriptNext();
    if (way == BY_CTRL_C)
    {
        ScriptTap(SDLK_c, 3);
    }
    else
    {
        ScriptTap(SDLK_F4, 0);
    }
    ScriptNext();
    ScriptKey(modifier, 0, 0);
    ScriptNext();
}

static int SeenPrompt = -1;

static void NotePrompt()
{
    SeenPrompt = PixelIs(screen, 300, 240, 55, 55, 55) &&
                 CountPixels(screen, 1, 151, 399, 158, 255, 255, 255) > 0;
}

// At "Quit without saving? (y/n)" any repeated quit request means yes,
// whichever request asked first.
TEST_F(Editor, ARepeatedQuitRequestMeansYes)
{
    const QuitWay ways[] = {BY_CLOSE, BY_CTRL_C, BY_ALT_F4};
    for (QuitWay first : ways)
    {
        for (QuitWay second : ways)
        {
            SetUp();
            SeenPrompt = -1;
            M_Fg.Sel = 1;
            ScriptMove(50, 50);
            ScriptButton(SDL_BUTTON_LEFT, 1);
            ScriptButton(SDL_BUTTON_LEFT, 0);
            ScriptNext();
            ScriptQuitRequest(first);
            ScriptCall(NotePrompt);
            ScriptQuitRequest(second);
            ScriptNext(2);
            ScriptTap(SDLK_3, '3'); // taken only if editing went on
            ScriptNext(2);
            Run();
            SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
            EXPECT_EQ(SeenPrompt, 1) << "the first request asked";
            EXPECT_EQ(ScriptPollsAfterEnd(), 0) << "the second request did not end it";
            EXPECT_EQ(Cell(2, 2).MsgId, -1);
        }
    }
}

static int SeenUnsaved = -1;

static void NoteUnsavedAndPrompt()
{
    SeenUnsaved = Unsaved;
    NotePrompt();
}

// A quit request while the left button is still held closes what the press
// has open first, so the question is asked: a paint stroke over three
// cells, or a rectangle being dragged (filled as on release). After n the
// held press paints nothing more; the stroke is one step of the history.
TEST_F(Editor, AQuitDuringAHeldStrokeAsksFirst)
{
    for (int rectangle = 0; rectangle <= 1; rectangle++)
    {
        SetUp();
        SeenUnsaved = SeenPrompt = -1;
        M_Fg.Sel = 1;
        if (rectangle)
        {
            ScriptKey(SDLK_LCTRL, 0, 1);
            ScriptNext();
        }
        ScriptMove(10, 10);
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptNext();
        ScriptMove(30, 10);
        ScriptNext();
        ScriptMove(50, 10);
        ScriptNext();
        ScriptTap(SDLK_q, 'q');
        ScriptNext();
        ScriptCall(NoteUnsavedAndPrompt);
        ScriptTap(SDLK_n, 'n');
        ScriptNext();
        ScriptMove(50, 30); // dragged on with the button still held
        ScriptNext(2);
        ScriptButton(SDL_BUTTON_LEFT, 0);
        ScriptNext(2);
        Run();
        SCOPED_TRACE(rectangle ? "rectangle" : "stroke");
        EXPECT_EQ(SeenUnsaved, 1);
        EXPECT_EQ(SeenPrompt, 1);
        for (int x = 0; x <= 2; x++)
        {
            EXPECT_TRUE(Painted(Cell(x, 0), 'X', ' ')) << x;
        }
        EXPECT_EQ(Painted(Cell(2, 1), 'X', ' '), rectangle ? 0 : 1)
            << "after n the stroke goes on; the rectangle's press is spent";
        EXPECT_EQ(Undo(0), 1);
        if (!rectangle)
        {
            EXPECT_EQ(Undo(0), 1) << "the stroke after n is a step of its own";
        }
        EXPECT_TRUE(Painted(Cell(0, 0), ' ', ' ')) << "one step held the first cells";
        EXPECT_EQ(Undo(0), 0);
    }
}

// While the pointer is outside the window (the library says so with its
// focus event) its motion arrives clamped to x 0 or y 0: nothing paints,
// picks, fills or takes digits, Shift or f there. Back inside, the drag
// paints again from where it re-enters.
TEST_F(Editor, NothingActsWhileThePointerIsOutside)
{
    M_Fg.Sel = 1;
    ScriptMove(50, 50);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptFocus(0);
    ScriptMove(0, 50); // left to the left: clamped to the edge column
    ScriptNext(2);
    ScriptMove(0, 70);
    ScriptNext(2);
    ScriptMove(90, 0); // round to the top
    ScriptNext(2);
    ScriptTap(SDLK_5, '5');
    ScriptNext();
    ScriptTap(SDLK_f, 'f');
    ScriptNext();
    ScriptKey(SDLK_LSHIFT, 0, 1);
    ScriptNext(2);
    ScriptKey(SDLK_LSHIFT, 0, 0);
    ScriptNext();
    ScriptFocus(1);
    ScriptMove(110, 30); // back in at cell (5, 1)
    ScriptNext(2);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptFocus(0);
    ScriptMove(0, 90);
    ScriptButton(SDL_BUTTON_RIGHT, 1); // a pick outside takes nothing
    ScriptNext(2);
    ScriptButton(SDL_BUTTON_RIGHT, 0);
    ScriptNext();
    Cell(0, 4).FgSprite = Cell(0, 4).FgType = 'c';
    Cell(4, 0).MsgId = 2;
    Run();
    EXPECT_TRUE(Painted(Cell(2, 2), 'X', ' '));
    EXPECT_TRUE(Painted(Cell(5, 1), 'X', ' ')) << "the drag painted again inside";
    for (int y = 0; y < 20; y++)
    {
        EXPECT_TRUE(Painted(Cell(0, y), y == 4 ? 'c' : ' ', ' ')) << "edge cell (0, " << y << ")";
    }
    for (int x = 0; x < 20; x++)
    {
        EXPECT_FALSE(Painted(Cell(x, 0), 'X', ' ')) << "edge cell (" << x << ", 0)";
    }
    EXPECT_EQ(Cell(4, 0).MsgId, 2) << "Shift outside cleared an id";
    EXPECT_EQ(Cell(0, 3).MsgId, -1) << "a digit outside set an id";
    EXPECT_EQ(M_Fg.Sel, 1) << "a pick outside took the crate";
}

// A picture in a window larger than itself (made larger from outside, or
// a full-screen surface bigger than the editor's 440x410): clicks, drags
// and keys on the black beyond it do nothing, also below the command bar
// and the palettes.
TEST_F(Editor, NothingActsBeyondThePicture)
{
    // First the picture itself made larger (a resize from outside), then a
    // full-screen window surface larger than the picture, which sits in its
    // middle: (100, 35) to (539, 444) of the window.
    const int centred[][2] = {{50, 50}, {120, 20}, {560, 300}, {300, 470}, {120, 450}, {639, 10}};
    const int larger[][2] = {{100, 450}, {300, 415}, {430, 450}, {410, 470}, {500, 300}, {639, 10}};
    for (int full = 0; full <= 1; full++)
    {
        SetUp();
        FULLSCR = 1;
        if (full)
        {
            OpenPicture(SDL_SetVideoMode(640, 480, 32, SDL_FULLSCREEN));
            ASSERT_EQ(screen->w, 440);
        }
        else
        {
            WIDTH = 640;
            HEIGHT = 480;
            VIDEO_INIT();
            ASSERT_EQ(screen->w, 640);
        }
        M_Fg.Sel = 1;
        for (const auto &spot : full ? centred : larger)
        {
            ScriptMove(spot[0], spot[1]);
            ScriptButton(SDL_BUTTON_LEFT, 1);
            ScriptNext(2);
            ScriptMove(spot[0] + 5, spot[1] + 2);
            ScriptTap(SDLK_7, '7');
            ScriptNext(2);
            ScriptButton(SDL_BUTTON_LEFT, 0);
            ScriptNext();
        }
        LvlRec before = Lvl[0];
        Run();
        SCOPED_TRACE(full ? "full-screen surface" : "larger picture");
        EXPECT_TRUE(SameCells(before, Lvl[0]));
        EXPECT_EQ(Lvl[0].Deadline, before.Deadline);
        EXPECT_EQ(M_Fg.Top, 0);
        EXPECT_EQ(M_Bg.Sel, 0);
        EXPECT_EQ(ScriptPollsAfterEnd(), 1) << "a command ran (its entry took the close request)";
        FULLSCR = 0;
    }
}

// A click before any motion acts where the pointer is: installing the
// filter takes the library's pointer state, and so does every entry of the
// pointer into the window.
TEST_F(Editor, AClickWithoutMotionActsWhereThePointerIs)
{
    M_Fg.Sel = 1;
    SDL_SetEventFilter(nullptr);
    SDL_WarpMouse(130, 50); // the dummy driver moves the library's pointer
    InstallInput();
    EXPECT_EQ(MX, 130);
    EXPECT_EQ(MY, 50);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext(2);
    // Left, and back in where the library saw it, with no motion after.
    ScriptFocus(0);
    ScriptMove(0, 50);
    ScriptNext();
    ScriptCall(
        []()
        {
            SDL_SetEventFilter(nullptr);
            SDL_WarpMouse(250, 250);
            SDL_SetEventFilter(E_FILTER);
        });
    ScriptFocus(1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext(2);
    Run();
    EXPECT_TRUE(Painted(Cell(6, 2), 'X', ' '));
    EXPECT_TRUE(Painted(Cell(12, 12), 'X', ' '));
    EXPECT_TRUE(Painted(Cell(0, 0), ' ', ' '));
    EXPECT_TRUE(Painted(Cell(0, 2), ' ', ' '));
}

// A change with no undo bracket around it would be missed by undo and by the
// quit question: the next pass stops the editor and names the level. One
// with its bracket, however many passes it spans, goes on.
static void PaintWithoutBracket()
{
    Lvl[0].Cells[6][6].FgSprite = 'c';
}

static void PaintInABracket()
{
    BeginChange(0);
    Lvl[0].Cells[5][5].FgSprite = 'c';
    EndChange();
}

TEST_F(Editor, AChangeOutsideItsUndoBracketStopsTheNextPass)
{
    ASSERT_EQ(HistoryChecks, 1);
    ScriptNext();
    ScriptCall(PaintInABracket);
    ScriptNext(2);
    ScriptTap(SDLK_q, 'q');
    ScriptNext(2);
    Run();
    EXPECT_EQ(Cell(5, 5).FgSprite, 'c');
    EXPECT_TRUE(Unsaved);

    EXPECT_DEATH(
        {
            ScriptClear();
            ScriptNext();
            ScriptCall(PaintWithoutBracket);
            ScriptNext(2);
            ScriptTap(SDLK_q, 'q');
            ScriptNext(2);
            Run();
        },
        "level 0 changed outside BeginChange/EndChange");
}

// An undo is one step on the screen: the board and its "Undone..." reach
// the window in one call to the library, the board first, so the window
// waits on the display once and the word never stands beside the board
// before it. Without anything to undo only the status line is pushed.
TEST_F(Editor, AnUndoReachesTheWindowInOneGoTheBoardFirst)
{
    SetLevel(0);
    DrawGame();
    BeginChange(0);
    Cell(3, 3).MsgId = 4;
    EndChange();
    DrawGame();
    for (int undo : {1, 0})
    {
        PushLogStart();
        UndoOrRedo(undo);
        std::string log = PushLogStop();
        EXPECT_EQ(Cell(3, 3).MsgId, undo ? -1 : 4);
        EXPECT_EQ(log.find('|'), std::string::npos) << log;
        EXPECT_EQ(log.find('b'), 0u) << log;
        EXPECT_EQ(log.back(), 's') << log;
    }
    PushLogStart();
    UndoOrRedo(0);
    EXPECT_EQ(PushLogStop(), "s");
}
