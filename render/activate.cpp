// Level activation: makes a record the current level, gives a record that
// was never entered its blank contents, keeps the window caption in step and
// composes the level's background surface.
#include <sys/stat.h>

#include <SDL_gfxPrimitives.h>
#include "platform/platform.h"
#include "render/render.h"

constexpr int BG_SIZE = 400; // the background covers the whole board

// Room for the editor's name, the longest name and password, and the
// punctuation, so the caption is never cut.
constexpr int CAPTION_SIZE = 16 + NAME_SIZE + PASSWORD_SIZE + 8;

// Window and icon title: the editor's name, the level's name and, when it
// has one, its password in brackets.
void SetCaption()
{
    if (!ValidLevel(Level))
    {
        return;
    }
    const LvlRec *rec = &Lvl[Level];
    char caption[CAPTION_SIZE];
    if (rec->Password[0] != '\0')
    {
        FormatText(caption, sizeof caption, "%s: %s [%s]", EDITOR_NAME, rec->Name, rec->Password);
    }
    else
    {
        FormatText(caption, sizeof caption, "%s: %s", EDITOR_NAME, rec->Name);
    }
    SDL_WM_SetCaption(caption, caption);
}

// Makes the record's 400x400 background surface in the display format.
// Leaves BgSurf null when either step fails.
static void MakeBackgroundSurface(LvlRec *rec)
{
    const SDL_PixelFormat *fmt = screen->format;
    SDL_Surface *made = SDL_CreateRGBSurface(SDL_HWSURFACE, BG_SIZE, BG_SIZE, BPP, fmt->Rmask,
                                             fmt->Gmask, fmt->Bmask, fmt->Amask);
    if (!made)
    {
        return;
    }
    rec->BgSurf = SDL_DisplayFormat(made);
    SDL_FreeSurface(made);
}

// Loads a background image, only from a plain file: the name comes from the
// level file, and a named pipe would stall the editor on its first read,
// while a folder or a device only feeds the loader junk.
SDL_Surface *LoadBackgroundImage(const char *name)
{
    struct stat st;
    if (name[0] == '\0' || stat(name, &st) != 0 || !S_ISREG(st.st_mode))
    {
        return nullptr;
    }
    return LoadImage(name);
}

// Only the current level's background is ever shown, and every activation
// composes it anew, so one surface serves every level: it passes from the
// level that holds it to the one being activated. A surface for each level
// would hold 64 MB at 32 bits once all hundred had been visited.
static void TakeBackgroundSurface(LvlRec *rec)
{
    for (LvlRec &other : Lvl)
    {
        if (&other != rec && other.BgSurf)
        {
            rec->BgSurf = other.BgSurf;
            other.BgSurf = nullptr;
            return;
        }
    }
}

// Tiles the record's background image over its surface, or fills it dark
// grey when the image does not load; also used by the background chooser
// and by undo and redo. The surface is cleared to black first, every time:
// tiles that are partly see-through would otherwise build up over the
// picture composed before (the same level, the chooser's last preview, the
// level that had the surface), so one image would not always look the same.
void ComposeBackground(LvlRec *rec)
{
    if (!rec || !rec->BgSurf)
    {
        return;
    }
    SDL_FillRect(rec->BgSurf, nullptr, SDL_MapRGB(rec->BgSurf->format, 0, 0, 0));
    SDL_Surface *image = LoadBackgroundImage(rec->Background);
    // An empty image would never move the tiling on.
    if (image && (image->w <= 0 || image->h <= 0))
    {
        SDL_FreeSurface(image);
        image = nullptr;
    }
    if (!image)
    {
        boxRGBA(rec->BgSurf, 0, 0, BG_SIZE - 1, BG_SIZE - 1, 64, 64, 64, 255);
        return;
    }
    // The tiles cover it all, those at the right and bottom edge cut by the
    // surface.
    for (int x = 0; x < BG_SIZE; x += image->w)
    {
        for (int y = 0; y < BG_SIZE; y += image->h)
        {
            DrawSpr(image, rec->BgSurf, x, y);
        }
    }
    SDL_FreeSurface(image);
}

// Makes a level current; see render.h for what it does to the record.
void SetLevel(int level)
{
    if (!ValidLevel(level))
    {
        return;
    }
    Level = level;
    LvlRec *rec = &Lvl[Level];
    // Before the reset: the caption shows the name the level had on entry.
    SetCaption();
    if (!rec->Defined)
    {
        ActivationReset(rec, Level);
        rec->Defined = 1;
        // An entered level is part of the set that will be written.
        MarkUnsaved();
    }
    if (!rec->BgSurf)
    {
        TakeBackgroundSurface(rec);
    }
    if (!rec->BgSurf)
    {
        MakeBackgroundSurface(rec);
    }
    if (!rec->BgSurf)
    {
        fprintf(stderr, "ALvl.BG neni!!\n");
        return;
    }
    ComposeBackground(rec);
}
