// The command bar and the status line: hit edges, drawing and text colours.
#include <gtest/gtest.h>

#include "support/support.h"
#include "ui/ui.h"

class CmdBar : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
    }
};

TEST_F(CmdBar, HitEdges)
{
    // Edges follow the text, eight pixels a character from x 2. The five characters of "Name|"
    // carry item 1 to 2 + 40 = 42, so 43 is item 2; ten message slots of three characters end at 2
    // + 240 = 242.
    struct
    {
        const char *bar; // "txt" or "msg"
        int mx, my, mb, mblock;
        int item;
    } cases[] = {
        {"txt", 0, 405, 1, 0, 1},   {"txt", 42, 405, 1, 0, 1},  {"txt", 43, 405, 1, 0, 2},
        {"txt", 66, 405, 1, 0, 2},  {"txt", 67, 405, 1, 0, 3},  {"txt", 274, 405, 1, 0, 7},
        {"txt", 275, 405, 1, 0, 0}, {"txt", 360, 405, 1, 0, 0}, // inside the status line
        {"txt", 42, 400, 1, 0, 0},  {"txt", 42, 401, 1, 0, 1},  {"txt", 42, 409, 1, 0, 1},
        {"txt", 42, 300, 1, 0, 0},  {"txt", 42, 405, 2, 0, 1}, // right button hits too
        {"txt", 42, 405, 1, 1, 0},                             // press already taken
        {"txt", 42, 405, 0, 0, 0},                             // no button
        {"msg", 26, 405, 1, 0, 1},  {"msg", 27, 405, 1, 0, 2},  {"msg", 242, 405, 1, 0, 10},
        {"msg", 243, 405, 1, 0, 0}, {"msg", 242, 400, 1, 0, 0},
    };
    for (const auto &c : cases)
    {
        // The hit test is called directly on the input globals, with no script or poll. All four
        // are set for each case, so nothing carries over from the one before.
        MX = c.mx;
        MY = c.my;
        MB = c.mb;
        MBlock = c.mblock;
        const TxtMenu &bar = c.bar[0] == 't' ? M_Txt : M_Msg;
        EXPECT_EQ(OperTxtMenu(bar), c.item)
            << c.bar << " at " << c.mx << "," << c.my << " MB " << c.mb << " MBlock " << c.mblock;
        EXPECT_EQ(MBlock, c.mblock) << "the hit test takes no press";
    }
}

TEST_F(CmdBar, DrawsItemsInARow)
{
    DrawTxtMenu(M_Txt);
    // The frame, the grey box past the last item, and the texts in white.
    EXPECT_TRUE(PixelIs(screen, 0, 400, 32, 32, 32));
    EXPECT_TRUE(PixelIs(screen, 200, 409, 32, 32, 32));
    EXPECT_TRUE(PixelIs(screen, 419, 405, 32, 32, 32));
    EXPECT_TRUE(PixelIs(screen, 300, 405, 64, 64, 64));
    EXPECT_GT(CountPixels(screen, 2, 402, 41, 409, 250, 250, 250), 0);    // "Name|"
    EXPECT_GT(CountPixels(screen, 234, 402, 273, 409, 250, 250, 250), 0); // "Save|"
    // The text stops one pixel short of the hit area: x 274 still hits item 7 but must hold no
    // white.
    EXPECT_EQ(CountPixels(screen, 274, 401, 418, 408, 250, 250, 250), 0);

    // The ten message slots run 24 pixels each, up to x 241.
    DrawTxtMenu(M_Msg);
    EXPECT_GT(CountPixels(screen, 218, 402, 241, 409, 250, 250, 250), 0); // "T9|"
    // "Save|" from the first bar reached x 273, so this also shows that drawing a bar clears the
    // one under it.
    EXPECT_EQ(CountPixels(screen, 242, 401, 418, 408, 250, 250, 250), 0);
}

TEST_F(CmdBar, StatusLineColours)
{
    struct
    {
        const char *text;
        // The last character decides the colour: "Hot! " ends in a space and stays grey in spite
        // of its '!'.
        int red, grey; // 1: some pixels of that colour expected
    } cases[] = {
        {"Can't save!", 1, 0},
        {"Saved...", 0, 1},
        {"Aborted...", 0, 1},
        {"Hot! ", 0, 1},
        {"!", 1, 0},
        {"", 0, 0},
        {"a text far too long for the line", 0, 1},
    };
    for (const auto &c : cases)
    {
        // This text is red, so in the grey and empty cases any remains of it would show in the red
        // count.
        DrawMsg("Before!"); // something to clear
        DrawMsg(c.text);
        int red = CountPixels(screen, 351, 401, 439, 408, 250, 50, 50);
        int grey = CountPixels(screen, 351, 401, 439, 408, 200, 200, 200);
        EXPECT_EQ(red > 0, c.red == 1) << '"' << c.text << '"';
        EXPECT_EQ(grey > 0, c.grey == 1) << '"' << c.text << '"';
        // The frame has to survive the long text too: its 32 characters would need 256 pixels
        // where the line has 88.
        EXPECT_TRUE(PixelIs(screen, 350, 400, 32, 32, 32));
        EXPECT_TRUE(PixelIs(screen, 439, 409, 32, 32, 32));
        EXPECT_TRUE(PixelIs(screen, 351, 409, 32, 32, 32));
    }
    DrawMsg("");
    // Columns 351 to 438 and rows 401 to 408 are the inside of the frame, 88 by 8, and an empty
    // text must leave every pixel of it in the box colour.
    EXPECT_EQ(CountPixels(screen, 351, 401, 438, 408, 16, 16, 16), 88 * 8);
}

TEST_F(CmdBar, ElevenCharactersFillTheLine)
{
    // Eleven characters take exactly 88 pixels, so the last one starts at 351 + 80 = 431. With
    // ten, that cell must be empty, the old 'e' cleared.
    DrawMsg("HiExplosive");
    EXPECT_GT(CountPixels(screen, 431, 401, 438, 408, 200, 200, 200), 0);
    DrawMsg("HiExplosiv");
    EXPECT_EQ(CountPixels(screen, 431, 401, 438, 408, 200, 200, 200), 0);
}
