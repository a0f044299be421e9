// The sprite table: the image and shade of every sprite code, the four
// status images, and the two blits everything on the board is drawn with.
#include <unistd.h>

#include "level/files.h"
#include "platform/platform.h"
#include "render/render.h"

/*==== Globals: filled once by LoadSprites, kept for the whole run ====*/

SprEntry Spr[SPRITE_COUNT];
SDL_Surface *SLevel = nullptr;
SDL_Surface *SLives = nullptr;
SDL_Surface *STime = nullptr;
SDL_Surface *SNumbers = nullptr;
int SpriteLoads = 0;

// One row of the loading table: which file goes to which code, with what
// alpha, and the shade file that goes with it (null for none).
struct SpriteFile
{
    const char *Image;
    Uint8 Code;
    Uint8 Alpha;
    const char *Shade;
};

// In loading order. The background elements are translucent; only the
// foreground elements and the first explosion frame cast shades. A file
// named twice is loaded twice, so every entry owns its surfaces.
static const SpriteFile SPRITE_FILES[] = {
    {"./img/start.bmp", '*', 128, nullptr},
    {"./img/exit.bmp", '+', 128, nullptr},
    {"./img/retard.bmp", '%', 96, nullptr},
    {"./img/ice.bmp", '#', 128, nullptr},
    {"./img/flamable.bmp", '&', 200, nullptr},
    {"./img/hot.bmp", '@', 200, nullptr},
    {"./img/teleport.bmp", 'T', 200, nullptr},
    {"./img/wall.bmp", 'X', 0, "./img/shade-square.bmp"},
    {"./img/tinywall.bmp", 'x', 0, "./img/shade-square.bmp"},
    {"./img/crate.bmp", 'c', 0, "./img/shade-crate.bmp"},
    {"./img/barel.bmp", 'o', 0, "./img/shade-round.bmp"},
    {"./img/explosive.bmp", 'O', 0, "./img/shade-round.bmp"},
    {"./img/expl3.bmp", 1, 0, nullptr},
    {"./img/expl2.bmp", 2, 0, nullptr},
    {"./img/expl1.bmp", 3, 0, "./img/shade-expl1.bmp"},
    {"./img/bo-flamable.bmp", 4, 0, nullptr},
    {"./img/fire1.bmp", 5, 128, nullptr},
    {"./img/fire2.bmp", 6, 128, nullptr},
    {"./img/fire3.bmp", 7, 128, nullptr},
    {"./img/fire2.bmp", 8, 128, nullptr},
    {"./img/bem1.bmp", 'B', 0, "./img/shade-bem1.bmp"},
};

// The loader is told the name's extension, as IMG_Load tells the image
// library: some formats (TGA) have no mark of their own to be known by.
SDL_Surface *LoadImageStream(FILE *f, const char *path)
{
    SDL_RWops *rw = SDL_RWFromFP(f, 1);
    if (!rw)
    {
        fclose(f);
        return nullptr;
    }
    const char *dot = strrchr(path, '.');
    const char *slash = strrchr(path, '/');
    const char *ext = dot && (!slash || dot > slash) ? dot + 1 : "";
    return LoadImageRW(rw, ext);
}

// Only a plain file is handed to the loader: a named pipe would stall the
// editor on its first read, and a device or folder only feeds it junk.
SDL_Surface *LoadPlainImage(const char *path)
{
    int why = 0;
    FILE *f = OpenPlainFile(path, &why);
    return f ? LoadImageStream(f, path) : nullptr;
}

// The pixel value at (0, 0) of a surface of 1 to 4 bytes a pixel.
static Uint32 FirstPixel(const SDL_Surface *s)
{
    const Uint8 *p = (const Uint8 *)s->pixels;
    switch (s->format->BytesPerPixel)
    {
    case 1:
        return *p;
    case 2:
        return *(const Uint16 *)p;
    case 3:
        return SDL_BYTEORDER == SDL_LIL_ENDIAN ? (Uint32)(p[0] | p[1] << 8 | p[2] << 16)
                                               : (Uint32)(p[2] | p[1] << 8 | p[0] << 16);
    default:
        return *(const Uint32 *)p;
    }
}

// Sets the pixel at (0, 0) of a surface of 1 to 4 bytes a pixel.
static void SetFirstPixel(SDL_Surface *s, Uint32 value)
{
    Uint8 *p = (Uint8 *)s->pixels;
    switch (s->format->BytesPerPixel)
    {
    case 1:
        *p = (Uint8)value;
        break;
    case 2:
        *(Uint16 *)p = (Uint16)value;
        break;
    case 3:
        for (int i = 0; i < 3; i++)
        {
            int shift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * i : 16 - 8 * i;
            p[i] = (Uint8)(value >> shift);
        }
        break;
    default:
        *(Uint32 *)p = value;
        break;
    }
}

// What the pixel value key of the file's format becomes in the shown
// format, found by converting one such pixel the way the whole picture was
// converted. SDL maps a key into the new format by its colour, with the low
// bits of a 16-bit channel filled in (magenta stays 255,0,255), while it
// converts the pixels by shifting alone (248,0,248): a key carried over so
// would miss every magenta pixel of a 16-bit file. Returns 0 when the
// probe cannot be made.
static int ShownKey(SDL_Surface *loaded, Uint32 key, SDL_PixelFormat *shown, Uint32 *value)
{
    const SDL_PixelFormat *f = loaded->format;
    SDL_Surface *one = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, f->BitsPerPixel, f->Rmask,
                                            f->Gmask, f->Bmask, f->Amask);
    if (!one)
    {
        return 0;
    }
    if (f->palette)
    {
        SDL_SetColors(one, f->palette->colors, 0, f->palette->ncolors);
    }
    SetFirstPixel(one, key);
    SDL_Surface *converted = SDL_ConvertSurface(one, shown, SDL_SWSURFACE);
    SDL_FreeSurface(one);
    if (!converted)
    {
        return 0;
    }
    *value = FirstPixel(converted);
    SDL_FreeSurface(converted);
    return 1;
}

// Loads one image into the slot, keyed on magenta and in the display
// format; the slot stays null when the file does not load. The key is the
// file's own magenta (the pixel value that stands for 255,0,255 in its
// format), so that magenta is never drawn, whatever the file's depth.
void LoadSprite(SDL_Surface **slot, const char *path, Uint8 alpha)
{
    *slot = LoadPlainImage(path);
    if (!*slot)
    {
        fprintf(stderr, "Error loading %s!\n", path);
        return;
    }
    SDL_Surface *loaded = *slot;
    Uint32 key = SDL_MapRGB(loaded->format, 255, 0, 255);
    SDL_SetColorKey(loaded, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
    if (alpha != 0)
    {
        SDL_SetAlpha(loaded, SDL_SRCALPHA, alpha);
    }
    // The converted copy keeps the alpha, and the key as its colour; the
    // key is then set to what the file's magenta became. The file's own
    // copy is of no further use.
    *slot = SDL_DisplayFormat(loaded);
    Uint32 shownKey = 0;
    if (*slot && ShownKey(loaded, key, (*slot)->format, &shownKey) &&
        shownKey != (*slot)->format->colorkey)
    {
        // As the conversion left it: run-length encoded only when no alpha
        // is set as well.
        Uint32 rle = ((*slot)->flags & SDL_RLEACCELOK) ? SDL_RLEACCEL : 0;
        SDL_SetColorKey(*slot, SDL_SRCCOLORKEY | rle, shownKey);
    }
    SDL_FreeSurface(loaded);
}

// Empties the table and loads the status images and the rows above whose
// code wanted marks (every row when it is null), from the data directory,
// which stays the working directory.
void LoadSomeSprites(const Uint8 *wanted)
{
    SpriteLoads++; // a new image may come at an old one's address
    for (int i = 0; i < SPRITE_COUNT; i++)
    {
        Spr[i].Img = nullptr;
        Spr[i].Shade = nullptr;
    }
    // Every relative path from here on (images, backgrounds, the background
    // list) is taken from the data directory. A failed change leaves us
    // where we were started, which is fine for a run from the data folder.
    if (chdir(SHARE_DIR) != 0)
    {
        // nothing to do: the images are then looked for here
    }
    LoadSprite(&SLevel, "./img/level.bmp", 0);
    LoadSprite(&SLives, "./img/lives.bmp", 0);
    LoadSprite(&STime, "./img/time.bmp", 0);
    LoadSprite(&SNumbers, "./img/numbers.bmp", 0);
    for (const SpriteFile &row : SPRITE_FILES)
    {
        if (wanted && !wanted[row.Code])
        {
            continue;
        }
        LoadSprite(&Spr[row.Code].Img, row.Image, row.Alpha);
        if (row.Shade)
        {
            LoadSprite(&Spr[row.Code].Shade, row.Shade, 0);
        }
    }
}

void LoadSprites()
{
    LoadSomeSprites(nullptr);
}

// Blits the whole image at (x, y); null draws nothing.
void DrawSpr(SDL_Surface *image, SDL_Surface *target, int x, int y)
{
    // The library takes the place as 16-bit numbers; so do the blits here.
    SDL_Rect to = {(Sint16)x, (Sint16)y, 0, 0};
    if (!image || !target || BlendKeyed(image, target, to.x, to.y) ||
        CopyKeyed(image, target, to.x, to.y) || CopyOpaque(image, target, to.x, to.y))
    {
        return;
    }
    SDL_BlitSurface(image, nullptr, target, &to);
}

// Blits a rectangle cut from the image to (dx, dy); null draws nothing.
void R_Blit(SDL_Surface *image, SDL_Surface *target, int sx, int sy, int w, int h, int dx, int dy)
{
    if (!image || !target)
    {
        return;
    }
    // The library clips the source rectangle to the image, so a rectangle
    // reaching past it copies only the part inside, or nothing.
    SDL_Rect from = {(Sint16)sx, (Sint16)sy, (Uint16)w, (Uint16)h};
    SDL_Rect to = {(Sint16)dx, (Sint16)dy, 0, 0};
    SDL_BlitSurface(image, &from, target, &to);
}
