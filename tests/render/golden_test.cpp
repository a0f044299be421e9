// The whole board with the shipped artwork: the fixture level that holds
// every element is drawn and compared pixel for pixel with a reference
// image that was made by this code and checked by eye.
//
// After a deliberate change of the artwork or of the drawing, rewrite the
// reference with OSTREL_UPDATE_GOLDEN=1 and look at it before committing.
// With OSTREL_SHOTS=<dir> the test also writes the board over a plain and
// over tiled backgrounds at each shade setting, for looking at.
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/render/fixture.h"

#ifndef FIXTURES
#define FIXTURES "tests/fixtures"
#endif

static const char *const GOLDEN = FIXTURES "/render/showcase.bmp";

class Golden : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        LoadArtOnce();
    }
    void TearDown() override
    {
        Level = -1;
    }

    // Draws the fixture level over the given background at the given shades.
    static void DrawShowcase(const char *background, Uint8 shades)
    {
        FillShowcase(&Lvl[4]);
        CopyText(Lvl[4].Background, sizeof Lvl[4].Background, background);
        UseShades(shades);
        SetLevel(4);
        DrawGame();
    }
};

TEST_F(Golden, ShowcaseMatchesReference)
{
    DrawShowcase("img/bg/stones.bmp", 128);
    SDL_Surface *board = CopyBoard();
    if (getenv("OSTREL_UPDATE_GOLDEN"))
    {
        ASSERT_EQ(SDL_SaveBMP(board, GOLDEN), 0);
    }
    SDL_Surface *ref = SDL_LoadBMP(GOLDEN);
    ASSERT_NE(ref, nullptr) << GOLDEN;
    ASSERT_EQ(ref->w, 400);
    ASSERT_EQ(ref->h, 400);
    int differ = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < 400; y++)
    {
        for (int x = 0; x < 400; x++)
        {
            SDL_Color a = PixelAt(board, x, y), b = PixelAt(ref, x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b)
            {
                if (differ++ == 0)
                {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    EXPECT_EQ(differ, 0) << "first differing pixel at " << firstX << "," << firstY;
    SDL_FreeSurface(ref);
    SDL_FreeSurface(board);
}

// Not a check: pictures for a person to look at.
TEST_F(Golden, WritesShotsWhenAsked)
{
    const char *dir = getenv("OSTREL_SHOTS");
    if (!dir)
    {
        GTEST_SKIP() << "set OSTREL_SHOTS to a directory to get the pictures";
    }
    struct
    {
        const char *bg;
        Uint8 shades;
        const char *name;
    } shots[] = {{"", 128, "plain-128"},
                 {"", 255, "plain-255"},
                 {"", 0, "plain-0"},
                 {"img/bg/stones.bmp", 128, "stones-128"},
                 {"img/bg/tiles.bmp", 255, "tiles-255"},
                 {"img/bg/plate.bmp", 128, "plate-128"},
                 {"img/bg/earth.bmp", 255, "earth-255"},
                 {"img/bg/earth.bmp", 128, "earth-128"}};
    for (const auto &s : shots)
    {
        DrawShowcase(s.bg, s.shades);
        char path[512];
        FormatText(path, sizeof path, "%s/%s.bmp", dir, s.name);
        EXPECT_EQ(SDL_SaveBMP(screen, path), 0) << path;
    }
}
