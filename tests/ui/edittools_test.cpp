// Undo and redo in the editing loop, paint strokes as single steps, and the
// rectangle and flood fills, driven with scripted input.
#include <gtest/gtest.h>

#include "level/history.h"
#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

// Scripted key and mouse events are queued first, then the real editing loop consumes them, and
// the level is checked once the loop returns. State that exists only partway through a session is
// caught by callbacks queued between events, which copy it into a shared buffer for checking
// afterwards. The fixture gives each test a blank level marked as saved, with a fixed foreground
// and background selection, so painted cells can be recognised by their characters. Board cells
// are 20 pixels wide and high, so pixel (45, 85) lies in cell (2, 4).
static char SeenMsg[8][32];
static int SeenCount = 0;

class EditTools : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenEditorOnBlankLevel();
        MarkSaved();
        // Only the count is reset. Old text stays in the slots, so a slot means something only if
        // this test's script filled it.
        SeenCount = 0;
        // These two selections are what IsWallOnIce recognises: 'X' in front and '#' behind.
        // Changing either breaks every count below.
        M_Fg.Sel = 1; // "Wall"
        M_Bg.Sel = 4; // "Ice"
    }
    void TearDown() override
    {
        ScriptStop();
    }
    // Edit keeps control until the session ends, so the whole script has to be queued before this
    // call.
    static void Run()
    {
        ScriptStart();
        Edit();
        ScriptStop();
    }
    // Looks at level 0 only, whichever level is current, and needs sprite and type to match in
    // both layers.
    static int IsWallOnIce(int x, int y)
    {
        const LvlCell &c = Lvl[0].Cells[x][y];
        return c.FgSprite == 'X' && c.FgType == 'X' && c.BgSprite == '#' && c.BgType == '#';
    }
    static int IsBlank(int x, int y)
    {
        const LvlCell &c = Lvl[0].Cells[x][y];
        return c.FgSprite == ' ' && c.BgSprite == ' ';
    }
    static int CountWallOnIce()
    {
        int n = 0;
        for (int x = 0; x < 20; x++)
        {
            for (int y = 0; y < 20; y++)
            {
                n += IsWallOnIce(x, y);
            }
        }
        return n;
    }
    // The unicode argument is the control code a terminal gives for the letter, its place in the
    // alphabet: 26 for z, 25 for y, 3 for c.
    static void CtrlKey(SDLKey key, Uint16 unicode)
    {
        ScriptKey(SDLK_LCTRL, 0, 1);
        ScriptNext();
        ScriptTap(key, unicode);
        ScriptNext();
        ScriptKey(SDLK_LCTRL, 0, 0);
        ScriptNext();
    }
    // A left-button drag through the given pixels, one poll each.
    static void Drag(const int (*points)[2], int count, int ctrl)
    {
        // Ctrl goes down before the button and comes up after it, so both the press and the
        // release are seen with Ctrl held.
        if (ctrl)
        {
            ScriptKey(SDLK_LCTRL, 0, 1);
            ScriptNext();
        }
        ScriptMove(points[0][0], points[0][1]);
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptNext();
        // With a single point this loop is skipped and the drag becomes a plain click.
        for (int i = 1; i < count; i++)
        {
            ScriptMove(points[i][0], points[i][1]);
            ScriptNext();
        }
        ScriptButton(SDL_BUTTON_LEFT, 0);
        ScriptNext();
        if (ctrl)
        {
            ScriptKey(SDLK_LCTRL, 0, 0);
            ScriptNext();
        }
    }
};

static void NoteName()
{
    // The ninth and later notes overwrite slot 7, so the index never leaves the buffer and
    // SeenCount stops at 8.
    CopyText(SeenMsg[SeenCount < 8 ? SeenCount++ : 7], sizeof SeenMsg[0], Lvl[0].Name);
}

static void NoteUnsaved()
{
    FormatText(SeenMsg[SeenCount < 8 ? SeenCount++ : 7], sizeof SeenMsg[0], "%d", Unsaved);
}

TEST_F(EditTools, AStrokeIsOneStepAndComesBack)
{
    const int path[][2] = {{10, 10}, {30, 10}, {50, 10}};
    Drag(path, 3, 0);
    ScriptCall(NoteUnsaved);
    CtrlKey(SDLK_z, 26);
    ScriptCall(NoteUnsaved);
    // The stroke is already undone, so this undo has nothing to take back. The redo after it must
    // still restore all three cells.
    CtrlKey(SDLK_z, 26);
    CtrlKey(SDLK_y, 25);
    ScriptCall(NoteUnsaved);
    ScriptNext();
    Run();
    EXPECT_STREQ(SeenMsg[0], "1");
    EXPECT_STREQ(SeenMsg[1], "0") << "undoing back to the state read clears the mark";
    EXPECT_STREQ(SeenMsg[2], "1");
    EXPECT_TRUE(IsWallOnIce(0, 0) && IsWallOnIce(1, 0) && IsWallOnIce(2, 0));
    EXPECT_EQ(CountWallOnIce(), 3);
}

TEST_F(EditTools, StatusLineSaysWhatHappened)
{
    CtrlKey(SDLK_z, 26);
    Run();
    // "Can't undo" is grey text on the status line.
    EXPECT_GT(CountPixels(screen, 351, 401, 439, 409, 200, 200, 200), 0);
    EXPECT_EQ(CountPixels(screen, 351, 401, 439, 409, 250, 50, 50), 0);
}

TEST_F(EditTools, MessageIdsAndCommandsAreSteps)
{
    // Pixel (70, 70) is cell (3, 3), where the digit sets the message id checked at the end.
    ScriptMove(70, 70);
    ScriptTap(SDLK_7, '7');
    ScriptNext();
    // "Name|" on the command bar, then a new name.
    ScriptMove(10, 405);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptKeys("\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\bZyf\r");
    ScriptMove(70, 70);
    ScriptNext();
    ScriptCall(NoteName);
    // The name was changed last, so a single undo takes back the name and leaves the earlier
    // message id.
    CtrlKey(SDLK_z, 26);
    Run();
    EXPECT_STREQ(SeenMsg[0], "Zyf") << "z, y and f are letters in a text entry";
    EXPECT_STREQ(Lvl[0].Name, "Level 0 entered.") << "the name step was undone";
    EXPECT_EQ(Lvl[0].Cells[3][3].MsgId, 7) << "the message id step stays";
}

TEST_F(EditTools, ANewChangeDropsTheRedoPart)
{
    const int first[][2] = {{10, 10}};
    const int second[][2] = {{30, 30}};
    Drag(first, 1, 0);
    CtrlKey(SDLK_z, 26);
    Drag(second, 1, 0);
    // Painting cell (1, 1) after the undo discarded the stroke at (0, 0), so this redo must not
    // bring it back.
    CtrlKey(SDLK_y, 25);
    Run();
    EXPECT_TRUE(IsBlank(0, 0));
    EXPECT_TRUE(IsWallOnIce(1, 1));
}

TEST_F(EditTools, RectangleFillsInEveryDirection)
{
    struct
    {
        int from[2], to[2];
        int left, top, right, bottom;
    } cases[] = {
        {{45, 45}, {105, 85}, 2, 2, 5, 4},        // down and right
        {{105, 85}, {45, 45}, 2, 2, 5, 4},        // up and left
        {{105, 45}, {45, 85}, 2, 2, 5, 4},        // down and left
        {{45, 85}, {105, 45}, 2, 2, 5, 4},        // up and right
        {{370, 370}, {439, 409}, 18, 18, 19, 19}, // past the board's edge
    };
    for (const auto &c : cases)
    {
        // Each case needs its own blank level, or the count would include the previous rectangle.
        SetUp();
        const int path[][2] = {{c.from[0], c.from[1]}, {c.to[0], c.to[1]}};
        Drag(path, 2, 1);
        // Undo followed by redo also proves that the whole rectangle is one step.
        CtrlKey(SDLK_z, 26);
        CtrlKey(SDLK_y, 25);
        Run();
        int width = c.right - c.left + 1;
        int height = c.bottom - c.top + 1;
        EXPECT_EQ(CountWallOnIce(), width * height) << c.from[0] << "," << c.from[1];
        EXPECT_TRUE(IsWallOnIce(c.left, c.top) && IsWallOnIce(c.right, c.bottom));
    }
}

TEST_F(EditTools, FloodFillsTheConnectedArea)
{
    // A wall ring around cells (1..3, 1..3) keeps the flood inside it.
    for (int i = 0; i <= 4; i++)
    {
        for (int j : {0, 4})
        {
            // The ring uses a lowercase 'x', so CountWallOnIce ignores it and finds just the 3 by
            // 3 inside.
            Lvl[0].Cells[i][j].FgSprite = Lvl[0].Cells[i][j].FgType = 'x';
            Lvl[0].Cells[j][i].FgSprite = Lvl[0].Cells[j][i].FgType = 'x';
        }
    }
    MarkSaved();
    ScriptMove(45, 45);
    ScriptTap(SDLK_f, 'f');
    ScriptNext();
    Run();
    EXPECT_EQ(CountWallOnIce(), 9);
    EXPECT_TRUE(IsWallOnIce(1, 1) && IsWallOnIce(3, 3));
    EXPECT_TRUE(IsBlank(5, 5));

    // Outside the ring, the flood covers the rest of the board; one undo
    // takes the whole fill back.
    ResetInput();
    ScriptClear();
    ScriptMove(300, 300);
    ScriptTap(SDLK_f, 'f');
    ScriptNext();
    ScriptCall(NoteUnsaved);
    CtrlKey(SDLK_z, 26);
    Run();
    EXPECT_EQ(SeenCount, 1);
    // The nine cells of the first fill remain, so the undo removed the outer fill alone.
    EXPECT_EQ(CountWallOnIce(), 9);
}

TEST_F(EditTools, FloodOverTheWholeBoard)
{
    ScriptMove(200, 200);
    ScriptTap(SDLK_f, 'f');
    ScriptNext();
    Run();
    EXPECT_EQ(CountWallOnIce(), 400);
}

TEST_F(EditTools, QuitKeysStillAskFirst)
{
    const int path[][2] = {{10, 10}};
    Drag(path, 1, 0);
    CtrlKey(SDLK_c, 3);
    ScriptTap(SDLK_n, 'n');
    ScriptNext();
    // This callback is reached only if the editor is still running, so SeenCount shows whether the
    // session survived the question.
    ScriptCall(NoteUnsaved);
    ScriptNext();
    Run();
    EXPECT_EQ(SeenCount, 1) << "n kept the editor going after Ctrl+c";
}

TEST_F(EditTools, YesCountsWithCtrlStillHeld)
{
    const int path[][2] = {{10, 10}};
    Drag(path, 1, 0);
    ScriptKey(SDLK_LCTRL, 0, 1);
    ScriptNext();
    // CtrlKey would release Ctrl before the answer, so the keys are queued by hand. The y then
    // arrives as code 25, the same as the redo key.
    ScriptTap(SDLK_c, 3);
    ScriptNext();
    ScriptTap(SDLK_y, 25);
    ScriptNext();
    ScriptCall(NoteUnsaved);
    ScriptNext();
    Run();
    EXPECT_EQ(SeenCount, 0) << "Ctrl+c, then y with Ctrl held, ends the editor";
}

TEST_F(EditTools, ARectangleDoesNotFollowALevelChange)
{
    ActivationReset(&Lvl[1], 1);
    Lvl[1].Defined = 1;
    MarkSaved();
    ScriptKey(SDLK_LCTRL, 0, 1);
    ScriptNext();
    ScriptMove(45, 45);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptMove(105, 85);
    ScriptNext();
    // The level changes while the rectangle from (2, 2) to (5, 4) is still being dragged, and the
    // button comes up on the other level.
    ScriptTap(SDLK_UP, 0);
    ScriptNext(2);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptKey(SDLK_LCTRL, 0, 0);
    ScriptNext();
    Run();
    EXPECT_EQ(Level, 1);
    EXPECT_EQ(CountWallOnIce(), 0);
    // CountWallOnIce reads level 0 alone, so level 1 is searched here for any painted wall.
    for (int x = 0; x < 20; x++)
    {
        for (int y = 0; y < 20; y++)
        {
            EXPECT_NE(Lvl[1].Cells[x][y].FgSprite, 'X') << x << "," << y;
        }
    }
}
