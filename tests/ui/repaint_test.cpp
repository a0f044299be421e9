// A resize from outside sets the video mode afresh, and the new window
// surface is blank: the whole picture must come back at once, in the
// editing loop and in every modal screen, each with its own part on top.
#include <gtest/gtest.h>

#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

// What a script step saw of the screen right after a resize.
struct Seen
{
    int Size;     // the surface has the new size
    int Board;    // the blank board's grey
    int Palettes; // both columns' outlines and arrows
    int Bar;      // the bar's text
    int Status;   // the status line's box and its text
    int Margin;   // black beyond the picture
    int Prompt;   // the prompt box with its text
    int Field;    // the entry's field
    int List;     // the message list
    int Panel;    // the chooser's panel
};
static Seen Saw;
static int WantW = 440, WantH = 410;

static void Look()
{
    Saw.Size = screen->w == WantW && screen->h == WantH;
    Saw.Board = PixelIs(screen, 300, 300, 64, 64, 64);
    Saw.Palettes = PixelIs(screen, 400, 19, 32, 32, 32) && PixelIs(screen, 420, 19, 32, 32, 32) &&
                   PixelIs(screen, 410, 0, 200, 200, 200) &&
                   PixelIs(screen, 430, 399, 200, 200, 200);
    Saw.Bar = CountPixels(screen, 2, 402, 300, 409, 250, 250, 250) > 0;
    Saw.Status = PixelIs(screen, 439, 409, 32, 32, 32) &&
                 CountPixels(screen, 351, 401, 438, 408, 200, 200, 200) > 0;
    Saw.Margin = WantW == 440 ||
                 (PixelIs(screen, WantW - 1, 5, 0, 0, 0) && PixelIs(screen, 5, WantH - 1, 0, 0, 0));
    Saw.Prompt = PixelIs(screen, 300, 240, 55, 55, 55) &&
                 CountPixels(screen, 1, 151, 399, 158, 255, 255, 255) > 0;
    Saw.Field = PixelIs(screen, 1, 195, 100, 55, 55);
    Saw.List = PixelIs(screen, 390, 95, 100, 100, 100) &&
               CountPixels(screen, 0, 0, 7, 7, 200, 200, 200) > 0;
    Saw.Panel = PixelIs(screen, 200, 0, 32, 32, 32) && PixelIs(screen, 200, 105, 64, 64, 64);
}

class Repaint : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenEditorOnBlankLevel();
        memset(&Saw, 0, sizeof Saw);
    }
    void TearDown() override
    {
        ScriptStop();
        OpenTestScreen();
    }

    // Resizes to w x h, then looks at the next poll.
    static void ResizeAndLook(int w, int h)
    {
        ScriptResize(w, h);
        ScriptNext();
        ScriptCall(Look);
        ScriptNext();
    }

    static void ExpectWhole(const char *what)
    {
        SCOPED_TRACE(what);
        EXPECT_TRUE(Saw.Size);
        EXPECT_TRUE(Saw.Board);
        EXPECT_TRUE(Saw.Palettes);
        EXPECT_TRUE(Saw.Bar);
        EXPECT_TRUE(Saw.Status);
        EXPECT_TRUE(Saw.Margin);
    }
};

// Larger and back: the board, both palettes, the bar and the status text
// (a palette label here) come back, and the window beyond them is black.
TEST_F(Repaint, TheEditingLoopDrawsItAllAgain)
{
    const int sizes[][2] = {{600, 500}, {440, 410}};
    for (const auto &size : sizes)
    {
        SetUp();
        ScriptMove(410, 70); // resting on the wall: its label on the status line
        ScriptNext();
        WantW = size[0];
        WantH = size[1];
        ResizeAndLook(size[0], size[1]);
        ScriptStart();
        Edit();
        ScriptStop();
        ExpectWhole(size[0] == 600 ? "larger" : "back to its own size");
    }
    WantW = 440;
    WantH = 410;
}

static void OpenMessagesAndEntry()
{
    // Poll 1 opens the editor through the bar; it waits for the release.
    ScriptMove(2 + 8 * 22 + 4, 405);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptMove(2 + 24 * 3 + 12, 405); // T3|
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
}

// Each open modal screen draws its own part again over the rest: the
// message list under an open entry, the chooser's panel, the quit question.
TEST_F(Repaint, ModalScreensDrawTheirPartsAgain)
{
    WantW = 600;
    WantH = 500;
    ScriptMove(300, 300);
    ScriptNext();
    OpenMessagesAndEntry();
    ResizeAndLook(600, 500);
    ScriptKeys("\x1b");
    ScriptStart();
    Edit();
    ScriptStop();
    ExpectWhole("message editor");
    EXPECT_TRUE(Saw.List);
    EXPECT_TRUE(Saw.Prompt);
    EXPECT_TRUE(Saw.Field);

    SetUp();
    WantW = 640;
    WantH = 480;
    ResizeAndLook(640, 480);
    ScriptKeys("\r");
    ScriptStart();
    SetLevel(0);
    DrawGame();
    DrawMenu(&M_Fg);
    DrawMenu(&M_Bg);
    DrawTxtMenu(M_Txt);
    DrawMsg("Wall");
    SelectBgImg();
    ScriptStop();
    ExpectWhole("background chooser");
    EXPECT_TRUE(Saw.Panel);

    SetUp();
    WantW = 500;
    WantH = 420;
    M_Fg.Sel = 1;
    ScriptMove(300, 300);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptMove(410, 70);
    ScriptTap(SDLK_q, 'q');
    ScriptNext();
    ResizeAndLook(500, 420);
    ScriptStart();
    Edit();
    ScriptStop();
    ExpectWhole("quit question");
    EXPECT_TRUE(Saw.Prompt);
    WantW = 440;
    WantH = 410;
}
