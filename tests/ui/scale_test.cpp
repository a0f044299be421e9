// The enlarged window: a whole scripted session (board, palettes, bar,
// status line, text entry, background chooser, message editor, overview,
// help) shows at scales 2 and 3 exactly the scale-1 picture enlarged, and
// the pointer lands in the same widget wherever it is in the enlarged pixel.
#include <gtest/gtest.h>

#include <vector>

#include "level/history.h"
#include "level/levelfile.h"
#include "render/fixture.h"
#include "support/support.h"
#include "ui/ui.h"

namespace
{

// The window as RGB triples, row by row.
struct Shot
{
    int W = 0, H = 0;
    std::vector<Uint8> Rgb;
};

std::vector<Shot> Shots; // taken by the script's calls, in order

void TakeShot()
{
    Shot s;
    s.W = WIDTH * Scale;
    s.H = HEIGHT * Scale;
    s.Rgb.resize((size_t)s.W * s.H * 3);
    SDL_LockSurface(WindowSurface);
    for (int y = 0; y < s.H; y++)
    {
        for (int x = 0; x < s.W; x++)
        {
            Uint8 *p = &s.Rgb[((size_t)y * s.W + x) * 3];
            ReadRGB(WindowSurface, x, y, &p[0], &p[1], &p[2]);
        }
    }
    SDL_UnlockSurface(WindowSurface);
    Shots.push_back(s);
}

class Scaled : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        ScriptStop();
        Scale = 1;
        OpenTestScreen();
    }

    // Opens the window at scale n with the shipped levels and artwork.
    static void OpenAt(int n)
    {
        Scale = n;
        OpenTestScreen();
        ResetEditorState();
        LoadArtOnce();
        UseShades(128);
        ASSERT_EQ(OpenSet("tavrik.lvl"), 1);
        ScriptClear();
    }

    // A left click on picture pixel (x, y), given in window pixels at
    // scale n: the last pixel of the enlarged block, the farthest from the
    // picture pixel's own corner.
    static void Click(int n, int x, int y)
    {
        ScriptMove(n * x + n - 1, n * y + n - 1);
        ScriptNext();
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptNext();
        ScriptButton(SDL_BUTTON_LEFT, 0);
        ScriptNext();
    }

    static void Shoot()
    {
        ScriptCall(TakeShot);
        ScriptNext();
    }

    // Paints a cell, then opens and shows each dialog of the command bar,
    // then the overview.
    // The screens push only part of what they draw (the last row of a box,
    // say), and at scale 1 the window surface holds what is drawn, shown or
    // not: the scale-1 shot is taken on a window one pixel larger, where
    // the picture is a surface of its own and only what is pushed arrives.
    static std::vector<Shot> Session(int n)
    {
        OpenAt(n);
        SDL_Surface *larger = nullptr;
        if (n == 1)
        {
            const SDL_PixelFormat *f = screen->format;
            larger =
                SDL_CreateRGBSurface(SDL_SWSURFACE, 441, 411, 32, f->Rmask, f->Gmask, f->Bmask, 0);
            OpenPicture(larger);
            EXPECT_NE(screen, WindowSurface);
            EXPECT_EQ(PictureX, 0);
            EXPECT_EQ(PictureY, 0);
        }
        Shots.clear();
        Shoot(); // the first screen
        M_Fg.Sel = 3;
        Click(n, 50, 50);
        Shoot();
        Click(n, 10, 405); // Name|
        ScriptType("ab");
        Shoot();
        ScriptTap(SDLK_ESCAPE, 27);
        ScriptNext(2);
        Shoot();
        Click(n, 130, 405); // BgImg|
        ScriptTap(SDLK_DOWN, 0);
        ScriptNext(2);
        Shoot();
        ScriptTap(SDLK_RETURN, 13);
        ScriptNext(2);
        Click(n, 175, 405); // Msg|
        Shoot();
        ScriptTap(SDLK_ESCAPE, 27);
        ScriptNext(2);
        Shoot();
        ScriptMove(n * 130 + n - 1, n * 50 + n - 1); // the overview, over slot 13
        ScriptNext();
        ScriptTap(SDLK_TAB, 9);
        ScriptNext(2);
        Shoot();
        ScriptTap(SDLK_TAB, 9);
        ScriptNext(2);
        Shoot();
        ScriptTap(SDLK_F1, 0); // the help screen
        ScriptNext(2);
        Shoot();
        ScriptTap(SDLK_a, 'a');
        ScriptNext(2);
        Shoot();
        ScriptStart();
        Edit();
        ScriptStop();
        if (larger)
        {
            OpenTestScreen();
            SDL_FreeSurface(larger);
        }
        return Shots;
    }
};

// Counts the window pixels that differ from the scale-1 shot's pixel
// under them.
long Mismatches(const Shot &small, const Shot &big, int n)
{
    long bad = 0;
    for (int y = 0; y < big.H; y++)
    {
        for (int x = 0; x < big.W; x++)
        {
            const Uint8 *a = &small.Rgb[((size_t)(y / n) * small.W + x / n) * 3];
            const Uint8 *b = &big.Rgb[((size_t)y * big.W + x) * 3];
            bad += memcmp(a, b, 3) != 0;
        }
    }
    return bad;
}

} // namespace

TEST_F(Scaled, EveryScreenIsTheScaleOnePictureEnlarged)
{
    std::vector<Shot> base = Session(1);
    ASSERT_EQ(base.size(), 11u);
    ASSERT_EQ(base[0].W, 440);
    ASSERT_EQ(base[0].H, 410);
    // The session really went through different screens.
    EXPECT_NE(base[0].Rgb, base[1].Rgb);
    EXPECT_NE(base[1].Rgb, base[2].Rgb);
    EXPECT_NE(base[3].Rgb, base[4].Rgb);
    EXPECT_NE(base[4].Rgb, base[5].Rgb);
    EXPECT_NE(base[6].Rgb, base[7].Rgb);
    EXPECT_NE(base[7].Rgb, base[8].Rgb);
    EXPECT_NE(base[8].Rgb, base[9].Rgb); // the help
    EXPECT_EQ(base[8].Rgb, base[10].Rgb);
    for (int n : {2, 3})
    {
        std::vector<Shot> big = Session(n);
        ASSERT_EQ(big.size(), base.size()) << "scale " << n;
        for (size_t i = 0; i < base.size(); i++)
        {
            ASSERT_EQ(big[i].W, 440 * n);
            ASSERT_EQ(big[i].H, 410 * n);
            EXPECT_EQ(Mismatches(base[i], big[i], n), 0) << "scale " << n << ", shot " << i;
        }
    }
}

// Every window pixel of an enlarged picture pixel maps back to it, right up
// to the edges where the board meets the palettes and the bar.
TEST_F(Scaled, PointerMapsBackAtTheWidgetEdges)
{
    OpenAt(3);
    FillTxtMenus();
    struct
    {
        int x, y;    // picture pixel
        int palette; // 1 over the foreground palette
        int command; // bar item a click there runs, 0 none
    } cases[] = {
        {399, 100, 0, 0}, {400, 100, 1, 0}, {419, 100, 1, 0}, {420, 100, 0, 0},
        {10, 400, 0, 0},  {10, 401, 0, 1},  {42, 405, 0, 1},  {43, 405, 0, 2},
    };
    for (const auto &c : cases)
    {
        for (int k = 0; k < 3; k++)
        {
            SDL_Event e;
            memset(&e, 0, sizeof e);
            e.type = SDL_MOUSEMOTION;
            e.motion.x = (Uint16)(3 * c.x + k);
            e.motion.y = (Uint16)(3 * c.y + k);
            E_FILTER(&e);
            EXPECT_EQ(MX, c.x);
            EXPECT_EQ(MY, c.y);
            memset(&e, 0, sizeof e);
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            E_FILTER(&e);
            PollInput(); // a fresh pass: the press is seen, then the release
            EXPECT_EQ(OperTxtMenu(M_Txt), c.command) << c.x << "," << c.y << " +" << k;
            int before = M_Fg.Sel;
            M_Fg.Sel = 0;
            OperMenu(&M_Fg);
            EXPECT_EQ(M_Fg.Sel != 0, c.palette == 1) << c.x << "," << c.y << " +" << k;
            M_Fg.Sel = before;
            e.type = SDL_MOUSEBUTTONUP;
            E_FILTER(&e);
            PollInput();
        }
    }
}
