// The --render pictures: one level at full size, or the contact sheet of
// every defined level, written with libpng.
//
// Every board is drawn by SetLevel and DrawGame onto the screen, exactly as
// the editor's window shows it, and read back from there; this file only
// writes the pixels.
#include <cerrno>
#include <csetjmp>
#include <cstdlib>

#include <png.h>

#include "level/files.h"
#include "app/app.h"
#include "render/render.h"

// The widest picture a row buffer takes: a sheet of ten columns fits.
constexpr int MAX_PNG_WIDTH = 4096;

/*==== Globals: set by the command line, read by each export ====*/

int ExportScale = 1;

/*==== PNG ====*/

// The file being written, for libpng's error report.
static const char *PngPath = "";

// libpng reports through these; an error ends the write by a long jump.
// It writes into memory, so only running out of memory sets errno.
static void PngError(png_structp png, png_const_charp message)
{
    if (errno)
    {
        FormatText(ExportError, sizeof ExportError, "cannot write %s: %s", PngPath,
                   strerror(errno));
    }
    else
    {
        FormatText(ExportError, sizeof ExportError, "PNG error: %s", message);
    }
    png_longjmp(png, 1);
}

static void PngWarning(png_structp, png_const_charp)
{
}

/*==== Indexed pictures ====*/

// A board of plain walls and floors has a few hundred colours at most; as
// an indexed picture it is a third of the data to squeeze, so it is written
// in half the time and comes out smaller. Boards over tiled pictures, and
// the halved boards of a sheet, have thousands and stay RGB.
constexpr int PALETTE_MAX = 256;
constexpr int PALETTE_MAX_PIXELS = BOARD_PIXELS * BOARD_PIXELS; // a single board
constexpr int COLOUR_SLOTS = 1024;                              // the colour table, a power of two

static png_color Palette[PALETTE_MAX];
static int PaletteCount = 0;
static png_byte Indices[PALETTE_MAX_PIXELS]; // row by row, w to a row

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
        png_byte *out = &Indices[(long)j * w];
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
                    png_color *c = &Palette[PaletteCount++];
                    c->red = (png_byte)(key >> f->Rshift);
                    c->green = (png_byte)(key >> f->Gshift);
                    c->blue = (png_byte)(key >> f->Bshift);
                }
                lastKey = key;
                last = slots[k];
            }
            out[i] = (png_byte)last;
        }
    }
    return 1;
}

// The rows of the picture, one at a time through a fixed buffer. Nothing
// here may need unwinding: libpng leaves by longjmp on an error.
static int WriteRows(png_structp png, png_infop info, FILE *f, SDL_Surface *s, int x, int y, int w,
                     int h)
{
    static png_byte row[3 * MAX_PNG_WIDTH];
    if (setjmp(png_jmpbuf(png)))
    {
        return 0;
    }
    int indexed = IndexColours(s, x, y, w, h);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed)
    {
        png_set_PLTE(png, info, Palette, PaletteCount);
        // Every index was made from the palette: libpng need not check each.
        png_set_check_for_invalid_index(png, 0);
    }
    // Boards repeat the same few tiles: deflate's fastest level on unfiltered
    // rows finds those repeats. On the sample levels this came out both the
    // smallest and the fastest of the quick settings (83 KB in 4.5 ms a board);
    // row filters, run-length matching and higher levels were larger, slower
    // or both.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int j = 0; j < h; j++)
    {
        if (indexed)
        {
            png_write_row(png, &Indices[(long)j * w]);
        }
        else
        {
            RowToRGB(s, x, y + j, w, row);
            png_write_row(png, row);
        }
    }
    png_write_end(png, info);
    return 1;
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
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    if (!f)
    {
        FormatText(ExportError, sizeof ExportError, "out of memory for the picture");
        return 0;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    int ok = 0;
    if (info)
    {
        PngPath = path;
        errno = 0;
        SDL_LockSurface(surface);
        ok = WriteRows(png, info, f, surface, x, y, w, h);
        SDL_UnlockSurface(surface);
    }
    else
    {
        FormatText(ExportError, sizeof ExportError, "out of memory for the PNG writer");
    }
    png_destroy_write_struct(&png, &info);
    ok = (fclose(f) == 0) && ok;
    if (ok && !WriteFileSafely(path, data, size, WRITE_DEVICES | WRITE_NO_SYNC))
    {
        FormatText(ExportError, sizeof ExportError, "cannot write %s: %s", path, strerror(errno));
        ok = 0;
    }
    else if (!ok && ExportError[0] == '\0')
    {
        FormatText(ExportError, sizeof ExportError, "out of memory for the picture");
    }
    free(data);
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
