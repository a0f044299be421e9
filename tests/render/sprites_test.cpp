// The sprite table: loading one image (key colour, alpha, display format,
// missing files), the table the shipped artwork fills, and the two blits.
// Loading is checked on small images written by the test itself, so each
// check sees exactly the pixels it expects.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/render/fixture.h"

class Sprites : public ::testing::Test
{
  protected:
    char dir[64] = "/tmp/ostrel-sprites-XXXXXX";

    void SetUp() override
    {
        OpenTestScreen();
        ASSERT_NE(mkdtemp(dir), nullptr);
    }
    void TearDown() override
    {
        std::string cmd = std::string("rm -rf ") + dir;
        if (system(cmd.c_str()) != 0)
        {
            ADD_FAILURE() << "cannot remove " << dir;
        }
    }

    // Writes a 20x20 BMP: the left half magenta, the right half (200, 0, 0).
    std::string WriteKeyedImage(const char *name)
    {
        SDL_Surface *s =
            SDL_CreateRGBSurface(SDL_SWSURFACE, 20, 20, 24, 0xff0000, 0x00ff00, 0x0000ff, 0);
        SDL_Rect left = {0, 0, 10, 20}, right = {10, 0, 10, 20};
        SDL_FillRect(s, &left, SDL_MapRGB(s->format, 255, 0, 255));
        SDL_FillRect(s, &right, SDL_MapRGB(s->format, 200, 0, 0));
        std::string path = std::string(dir) + "/" + name;
        EXPECT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
        SDL_FreeSurface(s);
        return path;
    }

    static void FillScreen(Uint8 r, Uint8 g, Uint8 b)
    {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, r, g, b));
    }
};

static int Near(int a, int b)
{
    return abs(a - b) <= 2;
}

// Magenta is never drawn; the rest is drawn opaque for alpha 0 and blended
// over what lies under it for the other alphas. The slot holds the image in
// the display's format.
TEST_F(Sprites, LoadedImageKeepsKeyAndAlpha)
{
    std::string path = WriteKeyedImage("keyed.bmp");
    const Uint8 alphas[] = {0, 96, 128, 200};
    for (Uint8 alpha : alphas)
    {
        SCOPED_TRACE(alpha);
        SDL_Surface *img = nullptr;
        LoadSprite(&img, path.c_str(), alpha);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->format->BitsPerPixel, screen->format->BitsPerPixel);
        EXPECT_EQ(img->format->Rmask, screen->format->Rmask);
        EXPECT_TRUE(img->flags & SDL_SRCCOLORKEY);

        FillScreen(0, 0, 200);
        DrawSpr(img, screen, 0, 0);
        EXPECT_EQ(CountPixels(screen, 0, 0, 9, 19, 0, 0, 200), 200) << "magenta drawn";

        int a = alpha == 0 ? 255 : alpha;
        SDL_Color c = PixelAt(screen, 15, 10);
        EXPECT_TRUE(Near(c.r, 200 * a / 255)) << (int)c.r;
        EXPECT_EQ(c.g, 0);
        EXPECT_TRUE(Near(c.b, 200 * (255 - a) / 255)) << (int)c.b;
        SDL_FreeSurface(img);
    }
}

// A file that does not load leaves the slot empty and says so.
TEST_F(Sprites, MissingFileIsReported)
{
    SDL_Surface *img = (SDL_Surface *)1;
    testing::internal::CaptureStderr();
    LoadSprite(&img, "./img/no-such.bmp", 128);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error loading ./img/no-such.bmp!\n");
    EXPECT_EQ(img, nullptr);
}

// Which codes get an image and which a shade, from the shipped files.
TEST_F(Sprites, TableHasEveryRowOfTheArtwork)
{
    testing::internal::CaptureStderr();
    LoadArtOnce();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "an image of the table is missing";

    struct
    {
        int code;
        Uint8 alpha;
        int shade;
    } rows[] = {{'*', 128, 0}, {'+', 128, 0}, {'%', 96, 0}, {'#', 128, 0}, {'&', 200, 0},
                {'@', 200, 0}, {'T', 200, 0}, {'X', 0, 1},  {'x', 0, 1},   {'c', 0, 1},
                {'o', 0, 1},   {'O', 0, 1},   {1, 0, 0},    {2, 0, 0},     {3, 0, 1},
                {4, 0, 0},     {5, 128, 0},   {6, 128, 0},  {7, 128, 0},   {8, 128, 0},
                {'B', 0, 1}};
    int withImage = 0;
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.code);
        SDL_Surface *img = Spr[r.code].Img;
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->w, 20);
        EXPECT_EQ(img->h, 20);
        EXPECT_EQ(img->format->colorkey, SDL_MapRGB(img->format, 255, 0, 255));
        EXPECT_EQ((img->flags & SDL_SRCALPHA) != 0, r.alpha != 0);
        if (r.alpha)
        {
            EXPECT_EQ(img->format->alpha, r.alpha);
        }
        EXPECT_EQ(Spr[r.code].Shade != nullptr, r.shade != 0);
    }
    for (int code = 0; code < SPRITE_COUNT; code++)
    {
        withImage += Spr[code].Img != nullptr;
    }
    EXPECT_EQ(withImage, 21);
    EXPECT_EQ(Spr[(int)' '].Img, nullptr);
    EXPECT_EQ(Spr[(int)'a'].Shade, nullptr);

    // A file named twice gives each entry a surface of its own.
    EXPECT_NE(Spr[6].Img, Spr[8].Img);
    EXPECT_NE(Spr[(int)'X'].Shade, Spr[(int)'x'].Shade);
    EXPECT_NE(Spr[(int)'o'].Shade, Spr[(int)'O'].Shade);

    // The status images: a strip of ten 11x15 glyphs, and labels that end
    // before the digits they stand in front of (level at 1, digits at 15;
    // time at 177, digits at 191).
    ASSERT_NE(SNumbers, nullptr);
    EXPECT_EQ(SNumbers->w, 110);
    EXPECT_EQ(SNumbers->h, 15);
    ASSERT_NE(SLevel, nullptr);
    ASSERT_NE(STime, nullptr);
    ASSERT_NE(SLives, nullptr);
    EXPECT_LE(1 + SLevel->w, 15);
    EXPECT_LE(177 + STime->w, 191);
    EXPECT_LE(SLevel->h, 16);
    EXPECT_LE(STime->h, 17);
}

// The shipped shades are dark silhouettes that fall to the bottom right:
// below and right of their element they cover pixels, above and left not.
TEST_F(Sprites, ShadesFallToTheBottomRight)
{
    LoadArtOnce();
    const int codes[] = {'X', 'x', 'c', 'o', 'O', 'B', 3};
    for (int code : codes)
    {
        SCOPED_TRACE(code);
        SDL_Surface *shade = Spr[code].Shade;
        ASSERT_NE(shade, nullptr);
        FillScreen(0, 0, 200);
        DrawSpr(shade, screen, 100, 100);
        int dark = 0;
        for (int y = 100; y < 100 + shade->h; y++)
        {
            for (int x = 100; x < 100 + shade->w; x++)
            {
                SDL_Color c = PixelAt(screen, x, y);
                if (c.r == 0 && c.g == 0 && c.b == 200)
                {
                    continue;
                }
                if (c.r + c.g + c.b < 60)
                {
                    dark++;
                }
                else
                {
                    ADD_FAILURE() << "shade pixel is not dark at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(dark, 50);
        EXPECT_TRUE(PixelIs(screen, 100, 100, 0, 0, 200)) << "top-left corner is shaded";
        EXPECT_GT(shade->w, 20) << "the shade reaches past its cell";
    }
}

// The blits: null draws nothing, negative positions draw the part inside,
// a source rectangle past the image copies only what lies inside it.
TEST_F(Sprites, BlitsClipAndSkipNothing)
{
    SDL_Surface *img = PlainImage(20, 20, 200, 0, 0);

    FillScreen(0, 0, 200);
    DrawSpr(nullptr, screen, 0, 0);
    R_Blit(nullptr, screen, 0, 0, 20, 20, 0, 0);
    EXPECT_EQ(CountPixels(screen, 0, 0, 39, 39, 0, 0, 200), 40 * 40);

    DrawSpr(img, screen, -5, -8);
    EXPECT_EQ(CountPixels(screen, 0, 0, 39, 39, 200, 0, 0), 15 * 12);

    struct
    {
        int sx, sy, w, h, expect;
    } cases[] = {
        {0, 0, 20, 20, 400}, {10, 5, 20, 20, 10 * 15}, {20, 0, 11, 15, 0},
        {-5, 0, 10, 10, 50}, {5, 5, 4, 3, 12},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.sx);
        FillScreen(0, 0, 200);
        R_Blit(img, screen, c.sx, c.sy, c.w, c.h, 100, 100);
        EXPECT_EQ(CountPixels(screen, 80, 80, 160, 160, 200, 0, 0), c.expect);
        if (c.expect > 0 && c.sx >= 0)
        {
            EXPECT_TRUE(PixelIs(screen, 100, 100, 200, 0, 0)) << "copy starts at its target";
        }
    }
    SDL_FreeSurface(img);
}
