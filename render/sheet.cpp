// The contact sheet: every defined level drawn as the editor shows it,
// halved, and laid out ten to a row under a label band; and the pixel
// reading that the sheet and the PNG writer share.
#include <SDL_gfxPrimitives.h>

#include "platform/platform.h"
#include "render/render.h"

/*==== Globals: set by each drawing or export that fails ====*/

char ExportError[EXPORT_ERROR_SIZE] = "";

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

// w pixels of row y of a locked surface from x on, as RGB bytes. Full
// 8-bit channels in 32-bit pixels are shifted out directly, which is what
// SDL_GetRGB does for them, at a fraction of the cost of a call per pixel.
void RowToRGB(SDL_Surface *s, int x, int y, int w, Uint8 *rgb)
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

// The editor's own steps, so a picture is what the window shows. A picture
// is drawn once: the background and the board go straight onto the screen,
// without the composed and kept pictures of SetLevel and DrawGame (each a
// fresh 640 KB that a single drawing would only fill and copy).
void DrawLevel(int level)
{
    SetLevelOnScreen(level);
    DrawWholeBoard();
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
        n++;
    }
    return sheet;
}
