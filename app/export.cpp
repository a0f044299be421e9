// The --render pictures: one level at full size, or the contact sheet of
// every defined level, written as PNG (pngfile.cpp).
//
// Every board is drawn by SetLevel and DrawGame onto the screen, exactly as
// the editor's window shows it, and read back from there; this file only
// writes the pixels.
#include <cerrno>
#include <cstdlib>

#include "level/files.h"
#include "app/app.h"
#include "render/render.h"

// The widest picture written: a sheet of ten columns fits.
constexpr int MAX_PNG_WIDTH = 4096;

/*==== Globals: set by the command line, read by each export ====*/

int ExportScale = 1;

/*==== Indexed pictures ====*/

// A board of plain walls and floors has a few hundred colours at most; as
// an indexed picture it is a third of the data to squeeze, so it is written
// in half the time and comes out smaller. Boards over tiled pictures, and
// the halved boards of a sheet, have thousands and stay RGB.
constexpr int PALETTE_MAX = 256;
constexpr int PALETTE_MAX_PIXELS = BOARD_PIXELS * BOARD_PIXELS; // a single board
constexpr int COLOUR_SLOTS = 1024;                              // the colour table, a power of two

static Uint8 Palette[3 * PALETTE_MAX]; // RGB, PaletteCount colours
static int PaletteCount = 0;
static Uint8 Indices[PALETTE_MAX_PIXELS]; // row by row, w to a row

// Gives every pixel of the rectangle of a locked surface its palette index.
// Returns 1 when the picture has at most 256 colours (Palette, PaletteCount
// and Indices then hold it exactly), 0 as soon as a 257th turns up.
static int IndexColours(SDL_Surface *s, int x, int y, int w, int h)
{
    static Uint32 keys[COLOUR_SLOTS];
    static int slots[COLOUR_SLOTS]; // palette index, -1 for a free slot
    const SDL_PixelFormat *f = s->format;
    // The colour of a pixel is its three channel masks; other formats than
    // full 8-bit channels in 32-bit pixels are rare here and stay RGB.
    if ((long)w * h > PALETTE_MAX_PIXELS || f->BytesPerPixel != 4 || f->Rloss || f->Gloss ||
        f->Bloss)
    {
        return 0;
    }
    const Uint32 colour = f->Rmask | f->Gmask | f->Bmask;
    for (int k = 0; k < COLOUR_SLOTS; k++)
    {
        slots[k] = -1;
    }
    PaletteCount = 0;
    Uint32 lastKey = ~colour; // no pixel's colour has bits outside the masks
    int last = 0;
    for (int j = 0; j < h; j++)
    {
        const Uint32 *p = (const Uint32 *)((const Uint8 *)s->pixels + (y + j) * s->pitch) + x;
        Uint8 *out = &Indices[(long)j * w];
        for (int i = 0; i < w; i++)
        {
            Uint32 key = p[i] & colour;
            // Runs of one colour are the rule on a board: most pixels stop here.
            if (key != lastKey)
            {
                Uint32 k = (key * 2654435761u) >> 22; // 10 bits: COLOUR_SLOTS
                while (slots[k] >= 0 && keys[k] != key)
                {
                    k = (k + 1) & (COLOUR_SLOTS - 1);
                }
                if (slots[k] < 0)
                {
                    if (PaletteCount == PALETTE_MAX)
                    {
                        return 0;
                    }
                    keys[k] = key;
                    slots[k] = PaletteCount;
                    Uint8 *c = &Palette[3 * PaletteCount++];
                    c[0] = (Uint8)(key >> f->Rshift);
                    c[1] = (Uint8)(key >> f->Gshift);
                    c[2] = (Uint8)(key >> f->Bshift);
                }
                lastKey = key;
                last = slots[k];
            }
            out[i] = (Uint8)last;
        }
    }
    return 1;
}

// The rectangle of a locked surface as a PNG in memory, indexed when it
// has at most 256 colours. Returns 0 when memory ran out.
static int MakePicture(PngFile *png, SDL_Surface *s, int x, int y, int w, int h)
{
    int indexed = IndexColours(s, x, y, w, h);
    // Boards repeat the same few tiles: deflate's fastest level on unfiltered
    // rows finds those repeats. On the sample levels this came out both the
    // smallest and the fastest of the quick settings (83 KB in 4.5 ms a board);
    // row filters, run-length matching and higher levels were larger, slower
    // or both.
    if (!StartPng(png, w, h, indexed ? PNG_KIND_PALETTE : PNG_KIND_RGB, Palette, PaletteCount, 1,
                  0))
    {
        return 0;
    }
    for (int j = 0; j < h; j++)
    {
        Uint8 *row = PngRow(png);
        if (indexed)
        {
            memcpy(row, &Indices[(long)j * w], (size_t)w);
        }
        else
        {
            RowToRGB(s, x, y + j, w, row);
        }
        if (!AddPngRow(png))
        {
            return 0;
        }
    }
    return EndPng(png);
}

// The picture is made in memory, then written as a level file is saved: a
// new file beside the target renamed over it, so a failure keeps whatever
// was there before. A device or a pipe (-o /dev/stdout) is written as given.
// Like the files of an export folder, a picture is made again from the
// level file by the same command, so it is renamed in without waiting for
// the disk: that wait (0.1 to 3 ms here) was the largest part of a render.
int WritePng(SDL_Surface *surface, int x, int y, int w, int h, const char *path)
{
    ExportError[0] = '\0';
    if (!surface || x < 0 || y < 0 || w < 1 || h < 1 || w > MAX_PNG_WIDTH || x + w > surface->w ||
        y + h > surface->h)
    {
        FormatText(ExportError, sizeof ExportError, "no picture to write to %s", path);
        return 0;
    }
    PngFile png;
    SDL_LockSurface(surface);
    int ok = MakePicture(&png, surface, x, y, w, h);
    SDL_UnlockSurface(surface);
    if (!ok)
    {
        FormatText(ExportError, sizeof ExportError, "out of memory for the picture");
    }
    else if (!WriteFileSafely(path, png.Data, png.Size, WRITE_DEVICES | WRITE_NO_SYNC))
    {
        FormatText(ExportError, sizeof ExportError, "cannot write %s: %s", path, strerror(errno));
        ok = 0;
    }
    FreePng(&png);
    return ok;
}

/*==== Pictures ====*/

// A cell draws its foreground and background codes, and the foreground's
// shade; no other code of the table reaches a picture.
void MarkPictureSprites(int level, Uint8 *wanted)
{
    memset(wanted, 0, SPRITE_COUNT);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        if ((level >= 0 && i != level) || !Lvl[i].Defined)
        {
            continue;
        }
        for (const auto &column : Lvl[i].Cells)
        {
            for (const LvlCell &c : column)
            {
                wanted[c.FgSprite] = 1;
                wanted[c.BgSprite] = 1;
            }
        }
    }
}

// The board area of the screen, as the window would show it.
int ExportLevel(int level, const char *path)
{
    ExportError[0] = '\0';
    if (!ValidLevel(level) || !Lvl[level].Defined)
    {
        FormatText(ExportError, sizeof ExportError, "level %d is not defined in the level file",
                   level);
        return 0;
    }
    DrawLevel(level);
    if (ExportScale <= 1)
    {
        return WritePng(screen, 0, 0, BOARD_PIXELS, BOARD_PIXELS, path);
    }
    // Enlarged as the window enlarges it, pixel for pixel.
    int size = BOARD_PIXELS * ExportScale;
    const SDL_PixelFormat *f = screen->format;
    SDL_Surface *big = SDL_CreateRGBSurface(SDL_SWSURFACE, size, size, f->BitsPerPixel, f->Rmask,
                                            f->Gmask, f->Bmask, f->Amask);
    if (!big)
    {
        FormatText(ExportError, sizeof ExportError, "no memory for a %dx%d picture", size, size);
        return 0;
    }
    EnlargeRect(screen, 0, 0, BOARD_PIXELS, BOARD_PIXELS, ExportScale, big, 0, 0);
    int ok = WritePng(big, 0, 0, size, size, path);
    SDL_FreeSurface(big);
    return ok;
}

// The sheet is made, written and freed.
int ExportSheet(const char *path)
{
    ExportError[0] = '\0';
    SDL_Surface *sheet = DrawContactSheet();
    if (!sheet)
    {
        return 0;
    }
    int ok = WritePng(sheet, 0, 0, sheet->w, sheet->h, path);
    SDL_FreeSurface(sheet);
    return ok;
}
