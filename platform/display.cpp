// The display: the names and paths every layer reads, the display globals,
// the video mode and the shade layer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/platform.h"

#ifndef OSTREL_SHARE_DIR
#define OSTREL_SHARE_DIR "."
#endif

/*==== Globals: set once at start-up; BPP on every video mode ====*/

const char *SHARE_DIR = OSTREL_SHARE_DIR;
char GAME_HOME[PATH_SIZE] = "";
char ConfFName[PATH_SIZE] = "";
char EditorConfName[PATH_SIZE] = "";
char LFile[LFILE_SIZE] = "./tavrik.lvl";
Uint8 FULLSCR = 0;
Uint8 Shades = 128;
static Uint8 BPP = 8; // depth of the display and of our own surfaces
SDL_Surface *Sh = nullptr;

// The lowest depth at which colour keys and per-surface alpha survive.
constexpr int MIN_TRUE_COLOUR_BPP = 15;

/*==== Display ====*/

void VIDEO_INIT()
{
    // At a larger scale the window is that many times the picture's size.
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    BPP = info ? info->vfmt->BitsPerPixel : 0;
    // A palettised display loses the colour keys and alpha of the artwork.
    int depth = BPP < MIN_TRUE_COLOUR_BPP ? 32 : BPP;
    Uint32 flags =
        FULLSCR ? (SDL_FULLSCREEN | SDL_SRCALPHA) : (SDL_HWSURFACE | SDL_HWPALETTE | SDL_SRCALPHA);
    ResolveScale(FULLSCR);
    SDL_Surface *window = SDL_SetVideoMode(WIDTH * Scale, HEIGHT * Scale, depth, flags);
    if (!window)
    {
        fprintf(stderr, "Couldn't set %ix%i video mode: %s\n", WIDTH * Scale, HEIGHT * Scale,
                SDL_GetError());
        exit(2);
    }
    BPP = window->format->BitsPerPixel;
    OpenPicture(window);
}

// Asks for all the memory of a new surface at once, rather than a page at
// a time as it is first drawn on: the shade layer is drawn over whole at the
// first redraw, and one request for its 160 pages costs the kernel a third
// less than a fault for each (0.16 ms of a --render here). A kernel without
// the request (before Linux 5.14) refuses it, and the pages come as before.
static void FetchPixels(SDL_Surface *s)
{
#ifdef MADV_POPULATE_WRITE
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t start = (uintptr_t)s->pixels & ~(page - 1);
    uintptr_t end = (uintptr_t)s->pixels + (size_t)s->pitch * (size_t)s->h;
    madvise((void *)start, end - start, MADV_POPULATE_WRITE);
#else
    (void)s;
#endif
}

void CreateShadeLayer()
{
    if (!Shades)
    {
        return;
    }
    const SDL_PixelFormat *fmt = screen->format;
    Sh = SDL_CreateRGBSurface(SDL_SRCALPHA, BOARD_PIXELS, BOARD_PIXELS, BPP, fmt->Rmask, fmt->Gmask,
                              fmt->Bmask, fmt->Amask);
    if (!Sh)
    {
        fprintf(stderr, "SH neni!!\n");
        Shades = 0; // go on without shades; nothing touches a missing layer
        return;
    }
    FetchPixels(Sh);
    SDL_SetColorKey(Sh, SDL_SRCCOLORKEY, SDL_MapRGB(Sh->format, 255, 0, 255));
    SDL_SetAlpha(Sh, SDL_SRCALPHA, Shades);
}

void ClearSurface(SDL_Surface *surface)
{
    if (surface)
    {
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 0, 255, 0));
    }
}

int sgn(int v)
{
    return (v > 0) - (v < 0);
}

/*==== Video driver ====*/

// The library's drivers that draw a real picture, in the library's own
// order of trying. The text-art drivers (aalib, caca) and dummy are left
// out; names this build of the library lacks simply fail to start.
static const char *const PICTURE_DRIVERS[] = {"x11",    "dga",   "nanox",    "qtopia",
                                              "wscons", "fbcon", "directfb", "ps2gs",
                                              "ps3",    "ggi",   "svgalib"};

// Left to itself, without a display the library falls back to a text-art
// driver, which writes its control codes to the terminal (blanking its
// title, erasing its last line) before we could refuse it; so each picture
// driver is asked for by name instead, in the library's order.
int StartVideo()
{
    if (getenv("SDL_VIDEODRIVER"))
    {
        return SDL_Init(SDL_INIT_VIDEO) == 0 ? 1 : 0;
    }
    for (const char *name : PICTURE_DRIVERS)
    {
        setenv("SDL_VIDEODRIVER", name, 1);
        int started = SDL_Init(SDL_INIT_VIDEO) == 0;
        unsetenv("SDL_VIDEODRIVER");
        if (started)
        {
            return 1;
        }
    }
    return -1;
}
