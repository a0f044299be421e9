// The board view: the order of its layers, the shade layer at each shade
// setting, offsets, message labels, the level and time digits and what it
// leaves alone. Every image here is a plain test image of one colour, so a
// pixel tells which layer drew it.
#include <cstdlib>
#include <vector>

#include <SDL_gfxPrimitives.h>
#include <gtest/gtest.h>

#include "tests/render/fixture.h"

static const Uint8 GREY = 64; // the test level's background

class Board : public ::testing::Test
{
  protected:
    SprEntry saved[SPRITE_COUNT];
    SDL_Surface *savedStatus[4];
    Uint8 savedShades;
    std::vector<SDL_Surface *> owned;

    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        memcpy(saved, Spr, sizeof Spr);
        memset(Spr, 0, sizeof Spr);
        savedStatus[0] = SLevel;
        savedStatus[1] = STime;
        savedStatus[2] = SNumbers;
        savedStatus[3] = SLives;
        SLevel = STime = SNumbers = SLives = nullptr;
        savedShades = Shades;
        UseShades(0);
        Level = 0;
        ActivationReset(&Lvl[0], 0);
        Lvl[0].Defined = 1;
        Lvl[0].BgSurf = Image(400, 400, GREY, GREY, GREY);
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 90));
    }
    void TearDown() override
    {
        memcpy(Spr, saved, sizeof Spr);
        SLevel = savedStatus[0];
        STime = savedStatus[1];
        SNumbers = savedStatus[2];
        SLives = savedStatus[3];
        UseShades(savedShades);
        for (SDL_Surface *s : owned)
        {
            SDL_FreeSurface(s);
        }
        memset(Lvl, 0, sizeof Lvl);
        Level = -1;
    }

    // A plain image that the fixture frees.
    SDL_Surface *Image(int w, int h, Uint8 r, Uint8 g, Uint8 b)
    {
        SDL_Surface *s = PlainImage(w, h, r, g, b);
        owned.push_back(s);
        return s;
    }

    static LvlCell &Cell(int x, int y)
    {
        return Lvl[Level].Cells[x][y];
    }

    // 1 when the 16x8 box at (x, y) shows text exactly as the library
    // draws a label on the plain background.
    static int LabelAt(int x, int y, const char *text)
    {
        SDL_Surface *ref = PlainImage(16, 8, GREY, GREY, GREY);
        stringRGBA(ref, 0, 0, text, 224, 224, 224, 150);
        int same = 1;
        for (int dy = 0; dy < 8; dy++)
        {
            for (int dx = 0; dx < 16; dx++)
            {
                SDL_Color a = PixelAt(screen, x + dx, y + dy), b = PixelAt(ref, dx, dy);
                same &= a.r == b.r && a.g == b.g && a.b == b.b;
            }
        }
        SDL_FreeSurface(ref);
        return same;
    }
};

static int Near(SDL_Color c, int r, int g, int b)
{
    return abs(c.r - r) <= 2 && abs(c.g - g) <= 2 && abs(c.b - b) <= 2;
}

// Background, background elements, shades, foreground: each later layer
// over the earlier ones; within a layer the cell visited later (columns
// from the left, each from the top) covers the earlier one.
TEST_F(Board, LayersLieInOrder)
{
    UseShades(255);
    Spr['#'].Img = Image(20, 20, 0, 200, 0);   // background element
    Spr['c'].Img = Image(10, 10, 200, 0, 0);   // foreground element
    Spr['c'].Shade = Image(20, 20, 0, 0, 200); // its shade
    Cell(5, 5).BgSprite = '#';
    Cell(5, 5).FgSprite = 'c';
    Cell(8, 8).BgSprite = '#';

    DrawGame();
    EXPECT_TRUE(PixelIs(screen, 200, 300, GREY, GREY, GREY)) << "background";
    EXPECT_TRUE(PixelIs(screen, 165, 165, 0, 200, 0)) << "background element";
    EXPECT_TRUE(PixelIs(screen, 115, 115, 0, 0, 200)) << "shade over background element";
    EXPECT_TRUE(PixelIs(screen, 105, 105, 200, 0, 0)) << "foreground over shade";

    // Overlaps within one layer.
    Spr['X'].Img = Image(20, 40, 200, 200, 0); // tall, at (3, 0): reaches into (3, 1)
    Spr['x'].Img = Image(40, 20, 0, 200, 200); // wide, at (2, 1): reaches into (3, 1)
    Spr['o'].Img = Image(20, 40, 200, 100, 0); // tall, at (6, 5): reaches into (6, 6)
    Spr['O'].Img = Image(20, 20, 100, 0, 200); // at (6, 6)
    Cell(3, 0).FgSprite = 'X';
    Cell(2, 1).FgSprite = 'x';
    Cell(6, 5).FgSprite = 'o';
    Cell(6, 6).FgSprite = 'O';
    // A label is covered by a later cell's foreground image that overlaps it.
    Cell(12, 2).MsgId = 1;
    Spr['B'].Img = Image(30, 20, 255, 255, 255);
    Cell(13, 2).FgSprite = 'B';
    Cell(13, 2).OffX = -10;

    DrawGame();
    EXPECT_TRUE(PixelIs(screen, 65, 30, 200, 200, 0)) << "column 3 is drawn after column 2";
    EXPECT_TRUE(PixelIs(screen, 50, 30, 0, 200, 200));
    EXPECT_TRUE(PixelIs(screen, 125, 125, 100, 0, 200)) << "row 6 is drawn after row 5";
    EXPECT_EQ(CountPixels(screen, 250, 46, 257, 53, 255, 255, 255), 64);
    EXPECT_LT(CountPixels(screen, 242, 46, 249, 53, GREY, GREY, GREY), 64) << "label start";
}

// The shade layer: black bands 15 deep along the top and left edge, the
// shades of foreground elements only, blended with Shades; nothing at 0.
TEST_F(Board, ShadeLayerFollowsShades)
{
    Spr['c'].Shade = Image(20, 20, 0, 0, 200);
    Spr['#'].Shade = Image(20, 20, 200, 0, 0); // a background element's shade is never drawn
    Cell(10, 10).FgSprite = 'c';
    Cell(12, 12).BgSprite = '#';
    struct
    {
        Uint8 shades;
        int band, shadeR, shadeB; // expected band grey, shade red and blue
    } cases[] = {{0, GREY, GREY, GREY}, {128, 32, 32, 132}, {255, 0, 0, 200}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.shades);
        UseShades(c.shades);
        DrawGame();
        const int bandPoints[][2] = {{0, 0}, {399, 14}, {14, 399}, {5, 200}, {200, 5}};
        for (const auto &p : bandPoints)
        {
            EXPECT_TRUE(Near(PixelAt(screen, p[0], p[1]), c.band, c.band, c.band))
                << p[0] << "," << p[1];
        }
        EXPECT_TRUE(PixelIs(screen, 15, 15, GREY, GREY, GREY));
        EXPECT_TRUE(PixelIs(screen, 399, 399, GREY, GREY, GREY));
        EXPECT_TRUE(PixelIs(screen, 250, 250, GREY, GREY, GREY)) << "background shade drawn";
        EXPECT_TRUE(Near(PixelAt(screen, 210, 210), c.shadeR, c.shadeR, c.shadeB));
    }
}

// An offset moves the cell's background element, shade and foreground
// element alike; its label stays at the cell.
TEST_F(Board, OffsetsMoveImagesButNotLabels)
{
    UseShades(255);
    Spr['#'].Img = Image(20, 20, 0, 200, 0);
    Spr['c'].Shade = Image(20, 20, 0, 0, 200);
    Cell(4, 4).BgSprite = '#';
    Cell(10, 4).FgSprite = 'c';
    Cell(14, 4).FgSprite = 'B';
    Spr['B'].Img = Image(20, 20, 200, 0, 0);
    for (int x : {4, 10, 14})
    {
        Cell(x, 4).OffX = -5;
        Cell(x, 4).OffY = 3;
    }
    Cell(16, 10).OffX = -5;
    Cell(16, 10).MsgId = 3;
    DrawGame();
    EXPECT_EQ(CountPixels(screen, 60, 60, 120, 120, 0, 200, 0), 400);
    EXPECT_TRUE(PixelIs(screen, 75, 83, 0, 200, 0));
    EXPECT_TRUE(PixelIs(screen, 94, 102, 0, 200, 0));
    EXPECT_TRUE(PixelIs(screen, 95, 83, GREY, GREY, GREY));
    EXPECT_TRUE(PixelIs(screen, 195, 83, 0, 0, 200)) << "shade moved";
    EXPECT_TRUE(PixelIs(screen, 215, 83, GREY, GREY, GREY));
    EXPECT_TRUE(PixelIs(screen, 275, 83, 200, 0, 0)) << "foreground moved";
    EXPECT_TRUE(PixelIs(screen, 295, 83, GREY, GREY, GREY));
    EXPECT_TRUE(LabelAt(322, 206, "T3"));
}

// MsgId 0 to 9 reads T0 to T9 at (20x + 2, 20y + 6); a negative one
// (stored as 255) draws nothing.
TEST_F(Board, LabelsReadTheirMessageId)
{
    for (int d = 0; d < 10; d++)
    {
        Cell(2 * d, 6).MsgId = (int8_t)d;
    }
    Cell(3, 9).MsgId = -1;
    Cell(5, 9).MsgId = (int8_t)-100;
    DrawGame();
    for (int d = 0; d < 10; d++)
    {
        char text[3] = {'T', (char)('0' + d), 0};
        EXPECT_TRUE(LabelAt(40 * d + 2, 126, text)) << text;
    }
    EXPECT_EQ(CountPixels(screen, 0, 180, 399, 199, GREY, GREY, GREY), 400 * 20);
}

// A test digit strip in which glyph d is (20d + 10, 100, 50), so the colour
// at a digit's place tells which glyph was cut.
static SDL_Surface *DigitStrip()
{
    SDL_Surface *s = PlainImage(110, 15, 0, 0, 0);
    for (int d = 0; d < 10; d++)
    {
        SDL_Rect r = {(Sint16)(11 * d), 0, 11, 15};
        SDL_FillRect(s, &r, SDL_MapRGB(s->format, (Uint8)(20 * d + 10), 100, 50));
    }
    return s;
}

// -1 for no glyph at x (the board shows through).
static int GlyphAt(int x)
{
    SDL_Color c = PixelAt(screen, x + 5, 384 + 7);
    if (c.g != 100 || c.b != 50)
    {
        return -1;
    }
    return (c.r - 10) / 20;
}

TEST_F(Board, LevelNumberAlwaysShowsTwoDigits)
{
    SNumbers = DigitStrip();
    owned.push_back(SNumbers);
    SLevel = Image(12, 15, 0, 200, 200);
    const int cases[][3] = {{0, 0, 0}, {5, 0, 5}, {42, 4, 2}, {99, 9, 9}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c[0]);
        Lvl[c[0]] = Lvl[0];
        Level = c[0];
        DrawGame();
        EXPECT_TRUE(PixelIs(screen, 1, 384, 0, 200, 200)) << "level label";
        EXPECT_TRUE(PixelIs(screen, 12, 398, 0, 200, 200));
        EXPECT_EQ(GlyphAt(15), c[1]);
        EXPECT_EQ(GlyphAt(26), c[2]);
    }
}

// Three digits with leading zeros; none at all for no limit; from 1000 on
// the hundreds place is empty (no glyph 10 or beyond).
TEST_F(Board, TimeLimitShowsThreeDigits)
{
    SNumbers = DigitStrip();
    owned.push_back(SNumbers);
    STime = Image(14, 16, 200, 200, 0);
    struct
    {
        int32_t deadline;
        int label, h, t, u;
    } cases[] = {
        {0, 0, -1, -1, -1},    {7, 1, 0, 0, 7},     {45, 1, 0, 4, 5},
        {999, 1, 9, 9, 9},     {1000, 1, -1, 0, 0}, {12345, 1, -1, 4, 5},
        {595800, 1, -1, 0, 0}, {-1, 1, -1, 9, 5}, // 4294967295 as unsigned
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.deadline);
        Lvl[0].Deadline = c.deadline;
        DrawGame();
        EXPECT_EQ(PixelIs(screen, 177, 383, 200, 200, 0), c.label) << "time label";
        EXPECT_EQ(PixelIs(screen, 190, 398, 200, 200, 0), c.label);
        EXPECT_EQ(GlyphAt(191), c.h);
        EXPECT_EQ(GlyphAt(202), c.t);
        EXPECT_EQ(GlyphAt(213), c.u);
    }
}

// The board view draws only the board, only for a level of the set, and
// without a background surface leaves the board's old contents under the
// sprites.
TEST_F(Board, DrawsOnlyWhatItOwns)
{
    DrawGame();
    EXPECT_EQ(CountPixels(screen, 400, 0, 439, 409, 0, 0, 90), 40 * 410) << "palettes";
    EXPECT_EQ(CountPixels(screen, 0, 400, 399, 409, 0, 0, 90), 400 * 10) << "command bar";
    EXPECT_EQ(CountPixels(screen, 0, 0, 399, 399, GREY, GREY, GREY), 400 * 400);

    for (int level : {-1, 100, -128})
    {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 90));
        Level = level;
        DrawGame();
        EXPECT_EQ(CountPixels(screen, 0, 0, 439, 409, 0, 0, 90), 440 * 410) << level;
    }

    Level = 0;
    Lvl[0].BgSurf = nullptr;
    Spr['c'].Img = Image(20, 20, 200, 0, 0);
    Cell(1, 1).FgSprite = 'c';
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 90));
    DrawGame();
    EXPECT_TRUE(PixelIs(screen, 25, 25, 200, 0, 0));
    EXPECT_TRUE(PixelIs(screen, 200, 200, 0, 0, 90));
}
