// Boards drawn into PNG pictures: one level at full size, or a contact sheet
// of every defined level at half size.
//
// Every board is drawn by SetLevel and DrawGame onto the screen, exactly as
// the editor's window shows it, and read back from there; this file only
// lays the boards out and writes the pixels with libpng.
#include <cerrno>
#include <csetjmp>
#include <cstdlib>

#include <SDL_gfxPrimitives.h>
#include <png.h>

#include "app/app.h"
#include "render/render.h"

/*==== Globals: set by each export that fails ====*/

char ExportError[EXPORT_ERROR_SIZE] = "";

// The widest picture a row buffer takes: a sheet of ten columns fits.
constexpr int MAX_PNG_WIDTH = 4096;

// Sheet colours: a dark ground and light labels.
constexpr Uint8 SHEET_GROUND = 24;
constexpr Uint8 LABEL_GREY = 224;

/*==== Pixels ====*/

void ReadRGB(SDL_Surface *s, int x, int y, Uint8 *r, Uint8 *g, Uint8 *b)
{
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 pixel;
    switch (s->format->BytesPerPixel)
    {
    case 1:
        pixel = *p;
        break;
    case 2:
        pixel = *(const Uint16 *)p;
        break;
    case 3:
        pixel = p[0] | (p[1] << 8) | (p[2] << 16);
        break;
    default:
        pixel = *(const Uint32 *)p;
        break;
    }
    // Alpha blits leave junk in the unused top byte: go through the masks.
    SDL_GetRGB(pixel, s->format, r, g, b);
}

// Stores a colour at (x, y) of a locked 32-bit surface. Full 8-bit channels
// are shifted in directly, as SDL_MapRGB would do it.
static void PutRGB(SDL_Surface *s, int x, int y, Uint8 r, Uint8 g, Uint8 b)
{
    const SDL_PixelFormat *f = s->format;
    Uint32 *p = (Uint32 *)((Uint8 *)s->pixels + y * s->pitch) + x;
    if (f->Rloss || f->Gloss || f->Bloss)
    {
        *p = SDL_MapRGB(s->format, r, g, b);
        return;
    }
    *p = ((Uint32)r << f->Rshift) | ((Uint32)g << f->Gshift) | ((Uint32)b << f->Bshift) | f->Amask;
}

/*==== PNG ====*/

// w pixels of row y of a locked surface from x on, as RGB bytes. Full
// 8-bit channels in 32-bit pixels are shifted out directly, which is what
// SDL_GetRGB does for them, at a fraction of the cost of a call per pixel.
static void RowToRGB(SDL_Surface *s, int x, int y, int w, Uint8 *rgb)
{
    const SDL_PixelFormat *f = s->format;
    if (f->BytesPerPixel != 4 || f->Rloss || f->Gloss || f->Bloss)
    {
        for (int i = 0; i < w; i++)
        {
            ReadRGB(s, x + i, y, &rgb[3 * i], &rgb[3 * i + 1], &rgb[3 * i + 2]);
        }
        return;
    }
    // Held in locals: the byte stores below could alias the format.
    const Uint32 rs = f->Rshift, gs = f->Gshift, bs = f->Bshift;
    const Uint32 *p = (const Uint32 *)((const Uint8 *)s->pixels + y * s->pitch) + x;
    for (int i = 0; i < w; i++)
    {
        Uint32 v = p[i];
        rgb[3 * i] = (Uint8)(v >> rs);
        rgb[3 * i + 1] = (Uint8)(v >> gs);
        rgb[3 * i + 2] = (Uint8)(v >> bs);
    }
}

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
constexpr int PALETTE_MAX_PIXELS = 400 * 400; // a single board
constexpr int COLOUR_SLOTS = 1024;            // the colour table, a power of two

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
    if (ok && !WriteFileSafely(path, data, size, WRITE_DEVICES))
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

/*==== Boards ====*/

// A 2x2 box filter, a row pair at a time.
void HalveBoard(SDL_Surface *from, SDL_Surface *to, int dx, int dy)
{
    static Uint8 upper[3 * 2 * SHEET_BOARD];
    static Uint8 lower[3 * 2 * SHEET_BOARD];
    SDL_LockSurface(from);
    SDL_LockSurface(to);
    for (int y = 0; y < SHEET_BOARD; y++)
    {
        RowToRGB(from, 0, 2 * y, 2 * SHEET_BOARD, upper);
        RowToRGB(from, 0, 2 * y + 1, 2 * SHEET_BOARD, lower);
        for (int x = 0; x < SHEET_BOARD; x++)
        {
            Uint8 mean[3];
            for (int c = 0; c < 3; c++)
            {
                int i = 6 * x + c;
                // The mean of the 2x2 box, rounded to the nearest value.
                mean[c] = (Uint8)((upper[i] + upper[i + 3] + lower[i] + lower[i + 3] + 2) / 4);
            }
            PutRGB(to, dx + x, dy + y, mean[0], mean[1], mean[2]);
        }
    }
    SDL_UnlockSurface(to);
    SDL_UnlockSurface(from);
}

// Ten tiles to a row; each tile is its label band, then its board.
void SheetBoardAt(int n, int *x, int *y)
{
    *x = SHEET_GAP + (n % SHEET_COLUMNS) * (SHEET_BOARD + SHEET_GAP);
    *y = SHEET_GAP + (n / SHEET_COLUMNS) * (SHEET_LABEL + SHEET_BOARD + SHEET_GAP) + SHEET_LABEL;
}

// Draws level n onto the screen as the editor does.
static void DrawLevel(int level)
{
    SetLevel(level);
    DrawGame();
}

// One tile for each defined level, in level order.
SDL_Surface *DrawContactSheet()
{
    int count = 0;
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        count += Lvl[i].Defined != 0;
    }
    if (count == 0)
    {
        FormatText(ExportError, sizeof ExportError, "the level file defines no level");
        return nullptr;
    }
    int columns = count < SHEET_COLUMNS ? count : SHEET_COLUMNS;
    int rows = (count + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
    int w = SHEET_GAP + columns * (SHEET_BOARD + SHEET_GAP);
    int h = SHEET_GAP + rows * (SHEET_LABEL + SHEET_BOARD + SHEET_GAP);
    SDL_Surface *sheet =
        SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0);
    if (!sheet)
    {
        FormatText(ExportError, sizeof ExportError, "no surface for a %dx%d sheet", w, h);
        return nullptr;
    }
    SDL_FillRect(sheet, nullptr,
                 SDL_MapRGB(sheet->format, SHEET_GROUND, SHEET_GROUND, SHEET_GROUND));
    int n = 0;
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        if (!Lvl[i].Defined)
        {
            continue;
        }
        DrawLevel(i);
        int x, y;
        SheetBoardAt(n, &x, &y);
        HalveBoard(screen, sheet, x, y);
        char label[NAME_SIZE + 8];
        char shown[SHEET_LABEL_CHARS + 1];
        FormatText(label, sizeof label, "%02d %s", i, Lvl[i].Name);
        CopyText(shown, sizeof shown, label); // cut at the tile's width
        stringRGBA(sheet, (Sint16)x, (Sint16)(y - SHEET_LABEL + 2), shown, LABEL_GREY, LABEL_GREY,
                   LABEL_GREY, 255);
        // A sheet of a hundred levels would keep a hundred backgrounds;
        // this run draws each level once, so its background can go now.
        SDL_FreeSurface(Lvl[i].BgSurf);
        Lvl[i].BgSurf = nullptr;
        n++;
    }
    return sheet;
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
    return WritePng(screen, 0, 0, 400, 400, path);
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
