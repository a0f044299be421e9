// Choosing the brush in the editing loop, driven with scripted input: one
// layer in one click on a palette entry, and w bringing back the brush used
// before the current one, stamp and kept layers included.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/history.h"
#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

// The status line's pixels after DrawMsg(text) equal what the loop left.
static int StatusSays(const char *text)
{
    std::vector<Uint32> left, drawn;
    for (int pass = 0; pass < 2; pass++)
    {
        std::vector<Uint32> &pixels = pass ? drawn : left;
        if (pass)
        {
            DrawMsg(text);
        }
        for (int y = BAR_Y; y < PICTURE_H; y++)
        {
            for (int x = STATUS_X; x < PICTURE_W; x++)
            {
                SDL_Color c = PixelAt(screen, x, y);
                pixels.push_back((Uint32)c.r << 16 | (Uint32)c.g << 8 | c.b);
            }
        }
    }
    return left == drawn;
}

// What the status line said at the points a script asked, in order.
static std::vector<int> Said;
static const char *Expected; // the text a case expects there

static int Px(int cell)
{
    return CELL * cell + CELL / 2;
}

// The centre of palette slot row (1..18) of a column.
static int SlotY(int row)
{
    return CELL * row + CELL / 2;
}

class Brush : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenEditorOnBlankLevel();
        Said.clear();
        M_Fg.Sel = 1; // "Wall"
        M_Bg.Sel = 4; // "Ice"
    }
    void TearDown() override
    {
        ScriptStop();
    }
    static void Run()
    {
        ScriptStart();
        Edit();
        ScriptStop();
    }
    static void SetCell(int x, int y, char fg, char bg)
    {
        LvlCell &c = Lvl[0].Cells[x][y];
        c.FgSprite = c.FgType = fg;
        c.BgSprite = c.BgType = bg;
    }
    static int CellIs(int x, int y, char fg, char bg)
    {
        const LvlCell &c = Lvl[0].Cells[x][y];
        return c.FgSprite == fg && c.FgType == fg && c.BgSprite == bg && c.BgType == bg;
    }
    static void Click(int x, int y, int button)
    {
        ScriptMove(x, y);
        ScriptButton(button, 1);
        ScriptNext();
        ScriptButton(button, 0);
        ScriptNext();
    }
    static void ClickCell(int x, int y)
    {
        Click(Px(x), Px(y), SDL_BUTTON_LEFT);
    }
    static void Key(SDLKey key, Uint16 unicode)
    {
        ScriptTap(key, unicode);
        ScriptNext();
    }
    static void Capture(int x0, int y0, int x1, int y1)
    {
        ScriptMove(Px(x0), Px(y0));
        ScriptButton(SDL_BUTTON_RIGHT, 1);
        ScriptNext();
        ScriptMove(Px(x1), Px(y1));
        ScriptNext();
        ScriptButton(SDL_BUTTON_RIGHT, 0);
        ScriptNext();
    }
};

// A middle click, or a left one with left Shift held, on an entry selects
// it and keeps the other layer; the status line says which. A plain left
// click keeps its meaning. The middle button does nothing on the board, and
// its release frees the next click.
TEST_F(Brush, OneLayerInOneClick)
{
    struct
    {
        const char *What;
        int Button, Shift;
        int PaletteX, Row;  // the entry clicked
        int FgKept, BgKept; // the palettes after it
        char Fg, Bg;        // cell (5, 5) after a click on it
        const char *Status; // over the entry, after the click
    } cases[] = {
        {"middle on Start", SDL_BUTTON_MIDDLE, 0, BG_PALETTE_X, 2, 1, 0, 'o', '*', "Fg kept"},
        {"middle on Crate", SDL_BUTTON_MIDDLE, 0, FG_PALETTE_X, 4, 0, 1, 'c', '%', "Bg kept"},
        {"Shift+left on Start", SDL_BUTTON_LEFT, 1, BG_PALETTE_X, 2, 1, 0, 'o', '*', "Fg kept"},
        {"Shift+left on Crate", SDL_BUTTON_LEFT, 1, FG_PALETTE_X, 4, 0, 1, 'c', '%', "Bg kept"},
        {"left on Start", SDL_BUTTON_LEFT, 0, BG_PALETTE_X, 2, 0, 0, 'X', '*', "Start"},
    };
    for (const auto &c : cases)
    {
        SetUp();
        SetCell(5, 5, 'o', '%'); // a barrel on a retarder
        SetCell(6, 6, 'o', '%');
        MarkSaved();
        if (c.Shift)
        {
            ScriptKey(SDLK_LSHIFT, 0, 1);
            ScriptNext();
        }
        ScriptMove(c.PaletteX + 10, SlotY(c.Row));
        ScriptButton(c.Button, 1);
        ScriptNext(2);
        ScriptCall(+[] { Said.push_back(StatusSays(Expected)); });
        ScriptButton(c.Button, 0);
        ScriptNext();
        if (c.Shift)
        {
            ScriptKey(SDLK_LSHIFT, 0, 0);
            ScriptNext();
        }
        Click(Px(6), Px(6), SDL_BUTTON_MIDDLE); // nothing on the board
        ClickCell(5, 5);
        Expected = c.Status;
        Run();
        SCOPED_TRACE(c.What);
        EXPECT_EQ(M_Fg.Kept, c.FgKept);
        EXPECT_EQ(M_Bg.Kept, c.BgKept);
        EXPECT_TRUE(CellIs(5, 5, c.Fg, c.Bg));
        EXPECT_TRUE(CellIs(6, 6, 'o', '%')) << "the middle button paints nothing";
        EXPECT_EQ(M_Fg.Sel, c.PaletteX == FG_PALETTE_X ? 3 : 1) << "nor picks";
        EXPECT_EQ(Said, std::vector<int>{1}) << c.Status;
    }
}

// The texts a script expects on the status line, in order.
static const char *Texts[4];
static int TextsSeen;

static void NoteText()
{
    int k = TextsSeen++;
    Said.push_back(k < 4 && Texts[k] ? StatusSays(Texts[k]) : -1);
}

// w over the board swaps the brush with the one used before it, and back:
// a captured stamp comes back after a palette choice (with the turn it was
// given), the palette brush comes back with its kept layer, and the status
// line names each.
TEST_F(Brush, WBringsBackTheBrushUsedBefore)
{
    for (int x = 2; x <= 4; x++)
    {
        SetCell(x, 2, 'c', '*');
        SetCell(x, 3, 'o', '+');
    }
    MarkSaved();
    M_Fg.Sel = M_Bg.Sel = 0; // "None" in both
    Capture(2, 2, 4, 3);
    Click(FG_PALETTE_X + 10, SlotY(2), SDL_BUTTON_LEFT); // "Wall": the stamp ends
    ScriptMove(Px(10), Px(10));
    Key(SDLK_w, 'w');
    ScriptCall(+[]
               {
                   NoteText();
                   Said.push_back(StampHeld() && Stamp.W == 3 && Stamp.H == 2);
               });
    ScriptNext();
    Key(SDLK_w, 'w');
    ScriptCall(NoteText);
    ScriptNext();
    TextsSeen = 0;
    Texts[0] = "Stamp 3x2";
    Texts[1] = "Wall";
    Run();
    EXPECT_EQ(Said, (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(StampHeld());
    EXPECT_EQ(M_Fg.Sel, 1);
    EXPECT_EQ(M_Bg.Sel, 0);

    // Turned and used, then a background alone chosen and used: w brings the
    // turned stamp back whole, with no layer kept; w again the background
    // with the foreground kept.
    SetUp();
    for (int x = 2; x <= 4; x++)
    {
        SetCell(x, 2, 'c', '*');
        SetCell(x, 3, 'o', '+');
    }
    MarkSaved();
    Capture(2, 2, 4, 3);
    ScriptMove(Px(10), Px(10));
    Key(SDLK_z, 'z');
    ClickCell(10, 10);
    Click(BG_PALETTE_X + 10, SlotY(2), SDL_BUTTON_MIDDLE); // "Start" alone
    ClickCell(15, 15);
    Key(SDLK_w, 'w');
    ScriptCall(+[]
               {
                   NoteText();
                   Said.push_back(StampHeld() && Stamp.W == 2 && Stamp.H == 3);
                   Said.push_back(M_Fg.Kept == 0 && M_Bg.Kept == 0);
               });
    ScriptNext();
    ClickCell(5, 12);
    Key(SDLK_w, 'w');
    ScriptCall(NoteText);
    ScriptNext();
    TextsSeen = 0;
    Texts[0] = "Stamp 2x3";
    Texts[1] = "Start";
    Said.clear();
    Run();
    EXPECT_EQ(Said, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_TRUE(CellIs(15, 15, ' ', '*'));
    // The turned stamp: its left column, crate over barrel, became its top
    // row, barrel then crate; the anchor, the crate, went with it.
    EXPECT_TRUE(CellIs(4, 12, 'o', '+'));
    EXPECT_TRUE(CellIs(5, 12, 'c', '*'));
    EXPECT_FALSE(StampHeld());
    EXPECT_EQ(M_Fg.Kept, 1);
    EXPECT_EQ(M_Bg.Kept, 0);
    EXPECT_EQ(M_Bg.Sel, 1);
}

// Every single-cell brush is named in full on the status line: one whole
// label, or two whole labels when both fit; never a label cut short.
TEST_F(Brush, EveryBrushNameFitsWhole)
{
    for (int f = 0; f < M_Fg.Count; f++)
    {
        for (int b = 0; b < M_Bg.Count; b++)
        {
            M_Fg.Sel = f;
            M_Bg.Sel = b;
            char name[STATUS_CHARS + 1];
            BrushName(name, sizeof name);
            std::string fg = M_Fg.Items[f].Label;
            std::string bg = M_Bg.Items[b].Label;
            std::string got = name;
            EXPECT_TRUE(got == fg || got == bg || got == fg + "/" + bg) << got;
            if (f == 0)
            {
                EXPECT_EQ(got, bg) << "the layer that paints is named";
            }
        }
    }
}
