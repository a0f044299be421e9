// The palette columns: drawing, scrolling, selection and the labels they put
// on the status line. The sprite table is emptied for these tests, so every
// slot shows the column's own grey and the pixels are ours alone.
#include <vector>

#include <gtest/gtest.h>

#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

// White at half alpha over the column grey, and black at half alpha.
constexpr Uint8 FRAME_WHITE = 159;
constexpr Uint8 FRAME_BLACK = 32;

class Palette : public ::testing::Test
{
  protected:
    SprEntry saved[SPRITE_COUNT];

    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        memcpy(saved, Spr, sizeof Spr);
        memset(Spr, 0, sizeof Spr);
    }
    void TearDown() override
    {
        ScriptStop();
        memcpy(Spr, saved, sizeof Spr);
    }

    // One press and release of a button at (x, y), as a pass sees it.
    static void Click(MenuRec *menu, int x, int y, int button = 1)
    {
        MX = x;
        MY = y;
        MB = button;
        OperMenu(menu);
        MB = 0;
        MBlock = 0;
    }

    // Pixels of the white selection frame in the item slots of a column.
    static int FramePixels(const MenuRec *menu)
    {
        return CountPixels(screen, menu->X, 20, menu->X + 19, 379, FRAME_WHITE, FRAME_WHITE,
                           FRAME_WHITE);
    }

    // The status line's pixels, to compare what two texts leave there.
    static std::vector<Uint32> StatusLine()
    {
        std::vector<Uint32> pixels;
        for (int y = 400; y < 410; y++)
        {
            for (int x = 350; x < 440; x++)
            {
                SDL_Color c = PixelAt(screen, x, y);
                pixels.push_back(c.r << 16 | c.g << 8 | c.b);
            }
        }
        return pixels;
    }
};

TEST_F(Palette, Contents)
{
    const char *fg = " XxcoOB";
    const char *bg = " *+%#&@T";
    ASSERT_EQ(M_Fg.Count, 7);
    ASSERT_EQ(M_Bg.Count, 8);
    for (int i = 0; i < M_Fg.Count; i++)
    {
        EXPECT_EQ(M_Fg.Items[i].Sprite, (Uint8)fg[i]);
        EXPECT_EQ(M_Fg.Items[i].Type, fg[i]);
    }
    for (int i = 0; i < M_Bg.Count; i++)
    {
        EXPECT_EQ(M_Bg.Items[i].Sprite, (Uint8)bg[i]);
        EXPECT_EQ(M_Bg.Items[i].Type, bg[i]);
    }
    EXPECT_STREQ(M_Fg.Items[5].Label, "HiExplosive");
    EXPECT_STREQ(M_Bg.Items[6].Label, "Hot! ");
    EXPECT_EQ(M_Fg.Items[7].Sprite, 0); // past the entries everything is zero
    EXPECT_EQ(M_Fg.X, 400);
    EXPECT_EQ(M_Bg.X, 420);
    EXPECT_STREQ(M_Fg.Title, "Fg");
    EXPECT_STREQ(M_Bg.Title, "Bg");
    EXPECT_EQ(GetMenu(&M_Fg), (unsigned)' ');
}

TEST_F(Palette, DrawsColumn)
{
    for (const MenuRec *menu : {&M_Fg, &M_Bg})
    {
        const int x = menu->X;
        DrawMenu(menu);
        SCOPED_TRACE(menu->Title);
        EXPECT_TRUE(PixelIs(screen, x + 5, 150, 64, 64, 64));  // an empty slot
        EXPECT_TRUE(PixelIs(screen, x + 19, 200, 32, 32, 32)); // the dark right edge
        EXPECT_TRUE(PixelIs(screen, x, 0, 32, 32, 32));        // top button outline
        EXPECT_TRUE(PixelIs(screen, x, 19, 32, 32, 32));
        EXPECT_TRUE(PixelIs(screen, x, 380, 32, 32, 32)); // bottom button outline
        EXPECT_TRUE(PixelIs(screen, x + 18, 399, 32, 32, 32));
        EXPECT_TRUE(PixelIs(screen, x + 5, 5, 200, 200, 200)); // up arrow
        EXPECT_TRUE(PixelIs(screen, x + 10, 0, 200, 200, 200));
        EXPECT_TRUE(PixelIs(screen, x + 15, 5, 200, 200, 200));
        EXPECT_TRUE(PixelIs(screen, x + 5, 395, 200, 200, 200)); // down arrow
        EXPECT_TRUE(PixelIs(screen, x + 10, 399, 200, 200, 200));
        EXPECT_TRUE(PixelIs(screen, x + 15, 395, 200, 200, 200));
        EXPECT_GT(CountPixels(screen, x + 1, 10, x + 16, 17, 200, 200, 200), 10); // the title
        // "None" is selected: the white frame around slot 0, the black one inside.
        EXPECT_TRUE(PixelIs(screen, x + 10, 20, FRAME_WHITE, FRAME_WHITE, FRAME_WHITE));
        EXPECT_TRUE(PixelIs(screen, x, 30, FRAME_WHITE, FRAME_WHITE, FRAME_WHITE));
        EXPECT_TRUE(PixelIs(screen, x + 10, 39, FRAME_WHITE, FRAME_WHITE, FRAME_WHITE));
        EXPECT_TRUE(PixelIs(screen, x + 10, 21, FRAME_BLACK, FRAME_BLACK, FRAME_BLACK));
        EXPECT_TRUE(PixelIs(screen, x + 1, 30, FRAME_BLACK, FRAME_BLACK, FRAME_BLACK));
        EXPECT_TRUE(PixelIs(screen, x + 10, 30, 64, 64, 64));
        EXPECT_TRUE(PixelIs(screen, x + 10, 40, 64, 64, 64));
    }
}

// The images of the entries in view go into the slots, from Top on.
TEST_F(Palette, DrawsEntryImagesFromTop)
{
    SDL_Surface *red = SDL_CreateRGBSurface(SDL_SWSURFACE, 20, 20, 32, 0xff0000, 0xff00, 0xff, 0);
    ASSERT_NE(red, nullptr);
    SDL_FillRect(red, nullptr, SDL_MapRGB(red->format, 200, 0, 0));
    Spr['c'].Img = red; // "Crate", entry 3
    M_Fg.Top = 2;
    DrawMenu(&M_Fg);
    EXPECT_EQ(CountPixels(screen, 400, 40, 419, 59, 200, 0, 0), 20 * 20); // slot 1
    EXPECT_EQ(CountPixels(screen, 400, 20, 419, 39, 200, 0, 0), 0);
    EXPECT_EQ(CountPixels(screen, 400, 60, 419, 379, 200, 0, 0), 0);
    Spr['c'].Img = nullptr;
    SDL_FreeSurface(red);
}

TEST_F(Palette, ScrollsDownToTheLastEntry)
{
    struct
    {
        MenuRec *menu;
        int lastTop;
    } cases[] = {{&M_Fg, 6}, {&M_Bg, 7}};
    for (const auto &c : cases)
    {
        MenuRec *m = c.menu;
        for (int i = 0; i < c.lastTop; i++)
        {
            Click(m, m->X + 10, 390);
        }
        EXPECT_EQ(m->Top, c.lastTop) << m->Title;
        // One more click does nothing and leaves the press for others.
        MX = m->X + 10;
        MY = 390;
        MB = 1;
        MBlock = 0;
        OperMenu(m);
        EXPECT_EQ(m->Top, c.lastTop) << m->Title;
        EXPECT_EQ(MBlock, 0) << m->Title;
        MB = 0;
        // Back up to the top, and a click there is not taken either.
        for (int i = 0; i < c.lastTop; i++)
        {
            Click(m, m->X + 10, 5);
        }
        EXPECT_EQ(m->Top, 0) << m->Title;
        MB = 1;
        MX = m->X;
        MY = 0;
        OperMenu(m);
        EXPECT_EQ(MBlock, 0) << m->Title;
        EXPECT_EQ(m->Top, 0) << m->Title;
        MB = 0;
    }
}

TEST_F(Palette, SelectionFrameLeavesAndComesBack)
{
    DrawMenu(&M_Fg);
    EXPECT_GT(FramePixels(&M_Fg), 0);
    Click(&M_Fg, 410, 395); // Top 1: "None" is out of view
    EXPECT_EQ(M_Fg.Top, 1);
    EXPECT_EQ(FramePixels(&M_Fg), 0);
    EXPECT_EQ(M_Fg.Sel, 0);
    EXPECT_EQ(GetMenu(&M_Fg), (unsigned)' ');
    Click(&M_Fg, 410, 5);
    EXPECT_EQ(M_Fg.Top, 0);
    EXPECT_TRUE(PixelIs(screen, 410, 20, FRAME_WHITE, FRAME_WHITE, FRAME_WHITE));

    // With Top 2, entry 3 sits in the second slot (y 40..59).
    M_Fg.Top = 2;
    Click(&M_Fg, 410, 45);
    EXPECT_EQ(M_Fg.Sel, 3);
    EXPECT_TRUE(PixelIs(screen, 410, 40, FRAME_WHITE, FRAME_WHITE, FRAME_WHITE));
    EXPECT_TRUE(PixelIs(screen, 410, 20, 64, 64, 64));
    EXPECT_EQ(GetMenu(&M_Fg), (unsigned)'c');
}

TEST_F(Palette, PointerOverTheColumn)
{
    struct
    {
        int mx, my, mb, mblock;
        int sel, mblockAfter;
        const char *label; // shown on the status line; null: left as it was
    } cases[] = {
        {410, 85, 1, 0, 3, 1, nullptr},        // left click on "Crate"
        {419, 85, 2, 0, 3, 1, nullptr},        // the right button selects as well
        {410, 85, 1, 1, 0, 1, "Crate"},        // a press taken elsewhere only shows the label
        {410, 85, 0, 0, 0, 0, "Crate"},        // resting shows the label
        {410, 125, 0, 0, 0, 0, "HiExplosive"}, //
        {410, 165, 1, 0, 0, 0, nullptr},       // row 8, past the last entry
        {410, 165, 0, 0, 0, 0, nullptr},       //
        {410, 405, 1, 0, 0, 0, nullptr},       // the status strip under the column
        {399, 85, 1, 0, 0, 0, nullptr},        // left of the column
        {420, 85, 1, 0, 0, 0, nullptr},        // the other column
    };
    for (const auto &c : cases)
    {
        ResetEditorState();
        DrawMsg("Before!");
        std::vector<Uint32> before = StatusLine();
        MX = c.mx;
        MY = c.my;
        MB = c.mb;
        MBlock = c.mblock;
        OperMenu(&M_Fg);
        SCOPED_TRACE(testing::Message()
                     << c.mx << "," << c.my << " MB " << c.mb << " MBlock " << c.mblock);
        EXPECT_EQ(M_Fg.Sel, c.sel);
        EXPECT_EQ(MBlock, c.mblockAfter);
        EXPECT_EQ(M_Fg.Top, 0);
        std::vector<Uint32> after = StatusLine();
        if (c.label)
        {
            DrawMsg(c.label);
            EXPECT_EQ(after, StatusLine());
        }
        else
        {
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(Palette, HotLabelIsGrey)
{
    MX = 430;
    MY = 7 * 20 + 5; // row 7: entry 6 of the background palette
    OperMenu(&M_Bg);
    EXPECT_GT(CountPixels(screen, 351, 401, 439, 408, 200, 200, 200), 0);
    EXPECT_EQ(CountPixels(screen, 351, 401, 439, 408, 250, 50, 50), 0);
}

// Through the editing loop: a held button on the bottom button scrolls one
// step only; the next step needs a new press.
TEST_F(Palette, HoldingScrollsOnce)
{
    Lvl[0].Defined = 1;
    ActivationReset(&Lvl[0], 0);
    ScriptClear();
    ScriptMove(410, 390);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext(6);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptStart();
    Edit();
    EXPECT_EQ(M_Fg.Top, 2);
    EXPECT_EQ(M_Bg.Top, 0);
}
