// The headless screen the tests draw on.
#include <cstdlib>
#include <unistd.h>

#include <SDL_gfxPrimitives.h>

#include "level/history.h"
#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

#ifndef DATA_DIR
#define DATA_DIR "data"
#endif

void OpenTestScreen()
{
    // The driver is picked when the video subsystem starts, so this has to come before SDL_Init.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        SDL_Init(SDL_INIT_VIDEO);
    }
    if (chdir(DATA_DIR) != 0)
    {
        fprintf(stderr, "cannot enter %s\n", DATA_DIR);
    }
    WIDTH = 440;
    HEIGHT = 410;
    FULLSCR = 0;
    VIDEO_INIT();
    InstallInput();
}

void ResetEditorState()
{
    ResetInput();
    // The background surfaces that activation made belong to the records.
    for (LvlRec &rec : Lvl)
    {
        if (rec.BgSurf)
        {
            SDL_FreeSurface(rec.BgSurf);
        }
    }
    // Zeroing comes after the loop, which still needs each record's surface pointer to free it.
    memset(Lvl, 0, sizeof Lvl);
    Level = -1;
    ForgetBoard(); // a test's surfaces may come at the last test's addresses
    Unsaved = 0;
    ClearHistory();
    FillMenus();
    FillTxtMenus();
    ResetStamps();
    ResetOverview();
}

// A null surface or a point outside it gives black, so a test for black cannot tell the two apart.
SDL_Color PixelAt(SDL_Surface *surface, int x, int y)
{
    SDL_Color c = {0, 0, 0, 0};
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h)
    {
        return c;
    }
    SDL_LockSurface(surface);
    ReadRGB(surface, x, y, &c.r, &c.g, &c.b);
    SDL_UnlockSurface(surface);
    return c;
}

int PixelIs(SDL_Surface *surface, int x, int y, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_Color c = PixelAt(surface, x, y);
    return c.r == r && c.g == g && c.b == b;
}

// Points of the box beyond the surface count as black; a box with x1 < x0 or y1 < y0 gives 0.
int CountPixels(SDL_Surface *surface, int x0, int y0, int x1, int y1, Uint8 r, Uint8 g, Uint8 b)
{
    int count = 0;
    for (int y = y0; y <= y1; y++)
    {
        for (int x = x0; x <= x1; x++)
        {
            count += PixelIs(surface, x, y, r, g, b);
        }
    }
    return count;
}

// Draws the expected text on a scratch surface and compares it with the screen pixel by pixel, so
// one differing pixel gives 0.
int ScreenShowsText(int x, int y, const char *text, SDL_Color ink, SDL_Color box)
{
    // The built-in font's cells are 8 by 8 pixels: "bg6.png", 7 characters, needs a strip 56 wide.
    int w = 8 * (int)strlen(text);
    SDL_Surface *want = SDL_CreateRGBSurface(SDL_SWSURFACE, w, 8, 32, 0xff0000, 0xff00, 0xff, 0);
    if (!want)
    {
        return 0;
    }
    // The box colour goes down first, because stringRGBA paints just the glyphs' own pixels.
    SDL_FillRect(want, nullptr, SDL_MapRGB(want->format, box.r, box.g, box.b));
    stringRGBA(want, 0, 0, text, ink.r, ink.g, ink.b, 255);
    int differ = 0;
    for (int j = 0; j < 8; j++)
    {
        for (int i = 0; i < w; i++)
        {
            SDL_Color a = PixelAt(want, i, j);
            SDL_Color b = PixelAt(screen, x + i, y + j);
            differ += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    }
    SDL_FreeSurface(want);
    return differ == 0;
}
