// The tileset the maps for Tiled paint with, and its tile sheet.
//
// A tile stands for one code pair of a cell layer (type and sprite), or for
// one digit of the message and effector layers. The palettes' elements come
// first, in the palettes' order, so every export has them at the same ids;
// a pair no palette holds (a file may hold any byte there) gets a tile of
// its own, "Other", the first time the set uses it, so no cell is lost on
// the way. Each tile's picture is what the board draws for its sprite code:
// the editor's own image with its colour key made transparent and its
// translucency kept as the pixels' alpha.
#include <cstdlib>

#include <SDL_gfxPrimitives.h>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"
#include "render/render.h"
#include "ui/public.h"

/*==== Globals: filled by StartTiles and TileOfPair for one export ====*/

TileRec Tiles[TILE_MAX];
int TileCount = 0;

// The tile of each code pair, -1 while it has none.
static int PairTile[256][256];
static int DigitTiles[11]; // -1..9, at index digit + 1

// Adds one tile. Returns its id, or -1 when the set is full (it cannot be:
// the table holds every pair).
static int AddTile(int isDigit, char type, uint8_t sprite, int digit, const char *cls)
{
    if (TileCount >= TILE_MAX)
    {
        return -1;
    }
    TileRec *t = &Tiles[TileCount];
    t->IsDigit = (uint8_t)isDigit;
    t->Type = type;
    t->Sprite = sprite;
    t->Digit = (int8_t)digit;
    CopyText(t->Class, sizeof t->Class, cls);
    // A label may end in a space to keep it grey on the status line.
    size_t len = strlen(t->Class);
    while (len > 0 && t->Class[len - 1] == ' ')
    {
        t->Class[--len] = '\0';
    }
    return TileCount++;
}

static void AddPalette(int foreground)
{
    char code = 0;
    const char *label = "";
    for (int i = 0; PaletteEntryAt(foreground, i, &code, &label); i++)
    {
        int *slot = &PairTile[(uint8_t)code][(uint8_t)code];
        if (*slot < 0 && code != ' ')
        {
            *slot = AddTile(0, code, (uint8_t)code, 0, label);
        }
    }
}

void StartTiles()
{
    TileCount = 0;
    for (auto &row : PairTile)
    {
        for (int &slot : row)
        {
            slot = -1;
        }
    }
    AddPalette(1);
    AddPalette(0);
    for (int d = -1; d <= 9; d++)
    {
        DigitTiles[d + 1] = AddTile(1, 0, 0, d, "Digit");
    }
}

int TileOfPair(char type, uint8_t sprite)
{
    if (type == ' ' && sprite == ' ')
    {
        return -1;
    }
    int *slot = &PairTile[(uint8_t)type][sprite];
    if (*slot < 0)
    {
        *slot = AddTile(0, type, sprite, 0, "Other");
    }
    return *slot;
}

int DigitTile(int digit)
{
    return digit >= -1 && digit <= 9 ? DigitTiles[digit + 1] : -1;
}

/*==== The sheet ====*/

// The pixel at (x, y) of a locked surface of 2, 3 or 4 bytes a pixel.
static Uint32 PixelAt(const SDL_Surface *s, int x, int y)
{
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel)
    {
    case 2:
        return *(const Uint16 *)p;
    case 3:
        return (Uint32)p[0] | (Uint32)p[1] << 8 | (Uint32)p[2] << 16;
    case 4:
        return *(const Uint32 *)p;
    default:
        return *p;
    }
}

// Copies a surface into the tile at (tx, ty) of the RGBA sheet: its key
// colour transparent, every other pixel at the surface's own alpha.
static void CopySurface(SDL_Surface *s, Uint8 *sheet, int sheetW, int tx, int ty)
{
    if (!s || SDL_LockSurface(s) != 0)
    {
        return;
    }
    int keyed = (s->flags & SDL_SRCCOLORKEY) != 0;
    Uint8 kr = 0, kg = 0, kb = 0;
    SDL_GetRGB(s->format->colorkey, s->format, &kr, &kg, &kb);
    Uint8 alpha = (s->flags & SDL_SRCALPHA) ? s->format->alpha : 255;
    for (int y = 0; y < TILE_PX && y < s->h; y++)
    {
        for (int x = 0; x < TILE_PX && x < s->w; x++)
        {
            Uint8 r, g, b;
            SDL_GetRGB(PixelAt(s, x, y), s->format, &r, &g, &b);
            Uint8 *o = sheet + ((size_t)(ty + y) * sheetW + tx + x) * 4;
            int clear = keyed && r == kr && g == kg && b == kb;
            o[0] = r;
            o[1] = g;
            o[2] = b;
            o[3] = clear ? 0 : alpha;
        }
    }
    SDL_UnlockSurface(s);
}

// A digit tile: the glyph in white on a half-dark square, so a hidden
// layer shown in Tiled reads like the board's labels.
static void DrawDigitTile(int digit, Uint8 *sheet, int sheetW, int tx, int ty)
{
    SDL_Surface *s =
        SDL_CreateRGBSurface(SDL_SWSURFACE, TILE_PX, TILE_PX, 32, 0xff0000, 0xff00, 0xff, 0);
    if (!s)
    {
        return;
    }
    SDL_FillRect(s, nullptr, 0);
    characterRGBA(s, 6, 6, digit < 0 ? '-' : (char)('0' + digit), 255, 255, 255, 255);
    SDL_LockSurface(s);
    for (int y = 0; y < TILE_PX; y++)
    {
        for (int x = 0; x < TILE_PX; x++)
        {
            int lit = (PixelAt(s, x, y) & 0xffffff) != 0;
            Uint8 *o = sheet + ((size_t)(ty + y) * sheetW + tx + x) * 4;
            o[0] = o[1] = o[2] = lit ? 255 : 0;
            o[3] = lit ? 255 : 150;
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
}

// Writes w x h RGBA pixels as a PNG by the safe route. Returns 0 with
// ImportError set.
static int WriteRgbaPng(const char *path, const Uint8 *pixels, int w, int h)
{
    PngFile png;
    // Small pictures, written once an export: the smallest deflate. Marked
    // sRGB, as they always were, so that Tiled shows them as before.
    int ok = StartPng(&png, w, h, PNG_KIND_RGBA, nullptr, 0, 9, 1);
    for (int y = 0; ok && y < h; y++)
    {
        memcpy(PngRow(&png), pixels + (size_t)y * w * 4, (size_t)w * 4);
        ok = AddPngRow(&png);
    }
    ok = ok && EndPng(&png);
    if (!ok)
    {
        FreePng(&png);
        return ImportFail(path, "cannot make the picture: out of memory");
    }
    ok = WriteOutFile(path, png.Data, png.Size, EXPORT_FOLDER_FILE);
    FreePng(&png);
    return ok;
}

int WriteFillImage(const char *path, Uint8 grey)
{
    Uint8 pixels[TILE_PX * TILE_PX * 4];
    for (int k = 0; k < TILE_PX * TILE_PX; k++)
    {
        pixels[4 * k] = pixels[4 * k + 1] = pixels[4 * k + 2] = grey;
        pixels[4 * k + 3] = 255;
    }
    return WriteRgbaPng(path, pixels, TILE_PX, TILE_PX);
}

int WriteTileSheet(const char *path)
{
    int rows = (TileCount + TILESET_COLUMNS - 1) / TILESET_COLUMNS;
    int w = TILESET_COLUMNS * TILE_PX;
    int h = (rows > 0 ? rows : 1) * TILE_PX;
    Uint8 *sheet = (Uint8 *)calloc((size_t)w * h, 4);
    if (!sheet)
    {
        return ImportFail(path, "out of memory for the tile sheet");
    }
    for (int id = 0; id < TileCount; id++)
    {
        int tx = (id % TILESET_COLUMNS) * TILE_PX;
        int ty = (id / TILESET_COLUMNS) * TILE_PX;
        const TileRec *t = &Tiles[id];
        if (t->IsDigit)
        {
            DrawDigitTile(t->Digit, sheet, w, tx, ty);
        }
        else
        {
            CopySurface(Spr[t->Sprite].Img, sheet, w, tx, ty);
        }
    }
    int ok = WriteRgbaPng(path, sheet, w, h);
    free(sheet);
    return ok;
}
