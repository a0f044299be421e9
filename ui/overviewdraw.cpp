// The overview's pictures: the grid of thumbnails and the list of names,
// one slot at a time or all 100, and the text on its command bar.
//
// In the grid, slot n is a 40x40 square at column n mod 10, row n div 10,
// and a level's thumbnail fills it: each of its 400 cells is 2x2 pixels in
// a colour that stands for its elements. What marks a slot keeps every
// cell in sight: the current level's frame and the red corner of a level
// that lacks a start, an exit or a message it points to lie on the
// thumbnail's outermost pixel row, so each cell they touch keeps the pixels
// within; only the selection, the level found and the place a drag would
// drop on are framed more boldly. The slot number is on the bar.
//
// In the list, slot n is row n mod 50 of column n div 50, 8 pixels high:
// its number, its name and the red mark; empty slots dim, the current level
// highlighted.
#include <SDL_gfxPrimitives.h>

#include "level/history.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

constexpr int SLOT = 40; // a slot's side in pixels
constexpr int SLOT_COLUMNS = 10;
constexpr int THUMB_CELL = 2;             // a board cell in a thumbnail
constexpr int GRID = SLOT * SLOT_COLUMNS; // the grid covers the board, 400x400
static_assert(GRID == BOARD_PIXELS, "the grid covers the board");
static_assert(LIST_ROWS * LIST_ROW_H == BOARD_PIXELS, "the list covers the board");
constexpr int LIST_COLUMN_W = BOARD_PIXELS / 2;
constexpr int LIST_TEXT_X = 3; // after the current level's bar
constexpr int LIST_CHARS = 23; // "NN " and 20 characters of the name
constexpr int LIST_MARK_X = LIST_COLUMN_W - 9;
constexpr int RED_CORNER = 12;               // the arms of a thumbnail's red corner
constexpr int BAR_TEXT_RIGHT = STATUS_X - 1; // the status line covers the rest of the bar
constexpr int BG_CACHE = 16;                 // background images whose colour is remembered

/*==== Colours: worked out once per image, kept for the run ====*/

struct RGB
{
    Uint8 R, G, B;
};

static const RGB DARK_GREY = {64, 64, 64}; // what a board without a background shows

static SDL_Surface *ColourOf[SPRITE_COUNT]; // the image each colour below was taken from
static RGB SpriteColour[SPRITE_COUNT];

struct BgColour
{
    char Name[BACKGROUND_SIZE];
    RGB Colour;
};
static BgColour BgColours[BG_CACHE];
static int BgColourCount = 0;
static int BgColourNext = 0; // the entry a new name replaces once the table is full

// The mean colour of an image's pixels, leaving out its transparent key.
// Returns 0 when it has no pixel that shows.
static int MeanColour(SDL_Surface *image, RGB *out)
{
    if (!image || image->w <= 0 || image->h <= 0 || SDL_LockSurface(image) != 0)
    {
        return 0;
    }
    int keyed = (image->flags & SDL_SRCCOLORKEY) != 0;
    Uint32 key = image->format->colorkey;
    unsigned long r = 0, g = 0, b = 0, n = 0;
    int bytes = image->format->BytesPerPixel;
    for (int y = 0; y < image->h; y++)
    {
        const Uint8 *row = (const Uint8 *)image->pixels + y * image->pitch;
        for (int x = 0; x < image->w; x++)
        {
            const Uint8 *p = row + x * bytes;
            Uint32 pixel = bytes == 1   ? *p
                           : bytes == 2 ? *(const Uint16 *)p
                           : bytes == 3 ? (Uint32)(p[0] | (p[1] << 8) | (p[2] << 16))
                                        : *(const Uint32 *)p;
            Uint32 mask = bytes == 4 ? ~image->format->Amask : 0xffffffffu;
            if (keyed && (pixel & mask) == (key & mask))
            {
                continue;
            }
            Uint8 pr, pg, pb;
            SDL_GetRGB(pixel, image->format, &pr, &pg, &pb);
            r += pr;
            g += pg;
            b += pb;
            n++;
        }
    }
    SDL_UnlockSurface(image);
    if (n == 0)
    {
        return 0;
    }
    *out = {(Uint8)(r / n), (Uint8)(g / n), (Uint8)(b / n)};
    return 1;
}

// The colour of a sprite code: its image's mean, or 0 when it has no image
// (or none that shows). Taken again when the table holds another image.
static int SpriteRGB(Uint8 code, RGB *out)
{
    SDL_Surface *image = Spr[code].Img;
    if (!image)
    {
        return 0;
    }
    if (ColourOf[code] != image)
    {
        if (!MeanColour(image, &SpriteColour[code]))
        {
            return 0;
        }
        ColourOf[code] = image;
    }
    *out = SpriteColour[code];
    return 1;
}

// The colour of a level's background image, loaded once per name; dark
// grey when it does not load, as the board shows it then.
static RGB BackgroundRGB(const char *name)
{
    if (!name[0])
    {
        return DARK_GREY;
    }
    for (int i = 0; i < BgColourCount; i++)
    {
        if (strcmp(BgColours[i].Name, name) == 0)
        {
            return BgColours[i].Colour;
        }
    }
    RGB colour = DARK_GREY;
    SDL_Surface *image = LoadBackgroundImage(name);
    if (image)
    {
        MeanColour(image, &colour);
        SDL_FreeSurface(image);
    }
    int at = BgColourCount < BG_CACHE ? BgColourCount++ : BgColourNext++ % BG_CACHE;
    CopyText(BgColours[at].Name, sizeof BgColours[at].Name, name);
    BgColours[at].Colour = colour;
    return colour;
}

/*==== Drawing ====*/

// Stores one pixel value at (x, y) of a locked surface, at any depth.
static void PutPixel(SDL_Surface *s, int x, int y, Uint32 pixel)
{
    Uint8 *p = (Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel)
    {
    case 1:
        *p = (Uint8)pixel;
        break;
    case 2:
        *(Uint16 *)p = (Uint16)pixel;
        break;
    case 3:
        p[0] = (Uint8)pixel;
        p[1] = (Uint8)(pixel >> 8);
        p[2] = (Uint8)(pixel >> 16);
        break;
    default:
        *(Uint32 *)p = pixel;
        break;
    }
}

// The screen's pixel value of every sprite code's colour, and whether the
// code has one; worked out once per drawing of the grid.
struct CodePixels
{
    Uint32 Pixel[SPRITE_COUNT];
    Uint8 Has[SPRITE_COUNT];
};

static void MapCodePixels(CodePixels *map)
{
    for (int code = 0; code < SPRITE_COUNT; code++)
    {
        RGB c;
        map->Has[code] = (Uint8)SpriteRGB((Uint8)code, &c);
        map->Pixel[code] = map->Has[code] ? SDL_MapRGB(screen->format, c.R, c.G, c.B) : 0;
    }
}

// The thumbnail of a level at (sx, sy): each cell the colour of its
// foreground element, else its background element, else the level's
// background image.
static void DrawThumbnail(const LvlRec *rec, const CodePixels *map, int sx, int sy)
{
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0)
    {
        return;
    }
    RGB bg = BackgroundRGB(rec->Background);
    Uint32 ground = SDL_MapRGB(screen->format, bg.R, bg.G, bg.B);
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell *c = &rec->Cells[x][y];
            Uint32 pixel = map->Has[c->FgSprite]   ? map->Pixel[c->FgSprite]
                           : map->Has[c->BgSprite] ? map->Pixel[c->BgSprite]
                                                   : ground;
            int px = sx + THUMB_CELL * x;
            int py = sy + THUMB_CELL * y;
            PutPixel(screen, px, py, pixel);
            PutPixel(screen, px + 1, py, pixel);
            PutPixel(screen, px, py + 1, pixel);
            PutPixel(screen, px + 1, py + 1, pixel);
        }
    }
    if (SDL_MUSTLOCK(screen))
    {
        SDL_UnlockSurface(screen);
    }
}

/*==== Where a slot lies ====*/

int OverviewSlotAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= GRID || y >= GRID)
    {
        return -1;
    }
    if (Ov.List)
    {
        return (x / LIST_COLUMN_W) * LIST_ROWS + y / LIST_ROW_H;
    }
    return (y / SLOT) * SLOT_COLUMNS + x / SLOT;
}

// The rectangle of a slot in the view shown.
static SDL_Rect SlotRect(int slot)
{
    SDL_Rect r;
    if (Ov.List)
    {
        r.x = (Sint16)((slot / LIST_ROWS) * LIST_COLUMN_W);
        r.y = (Sint16)((slot % LIST_ROWS) * LIST_ROW_H);
        r.w = LIST_COLUMN_W;
        r.h = LIST_ROW_H;
    }
    else
    {
        r.x = (Sint16)((slot % SLOT_COLUMNS) * SLOT);
        r.y = (Sint16)((slot / SLOT_COLUMNS) * SLOT);
        r.w = r.h = SLOT;
    }
    return r;
}

/*==== What a slot shows while a drag is on ====*/

// The level each slot shows: itself, or while a drag is on, the order the
// set would have if the block were dropped where the pointer is.
static int ShownLevel(int slot)
{
    int first, count, to;
    if (!OverviewDragPlan(&first, &count, &to) || first == to)
    {
        return slot;
    }
    if (slot >= to && slot < to + count)
    {
        return first + slot - to;
    }
    if (to < first && slot >= to + count && slot < first + count)
    {
        return slot - count;
    }
    if (to > first && slot >= first && slot < to)
    {
        return slot + count;
    }
    return slot;
}

// 1 when a dragged block would land on the slot.
static int DropsOn(int slot)
{
    int first, count, to;
    return OverviewDragPlan(&first, &count, &to) && slot >= to && slot < to + count;
}

// 1 when the slot is drawn selected: while a block is dragged its levels
// are shown where they would land, and the slots it leaves hold others.
static int ShownSelected(int slot)
{
    int first, count, to;
    return OverviewSelected(slot) && !OverviewDragPlan(&first, &count, &to);
}

/*==== The grid ====*/

// A frame of the given width inside a slot, inset pixels from its edge.
static void FrameSlot(int sx, int sy, int inset, int width, RGB c)
{
    for (int i = inset; i < inset + width; i++)
    {
        rectangleRGBA(screen, (Sint16)(sx + i), (Sint16)(sy + i), (Sint16)(sx + SLOT - 1 - i),
                      (Sint16)(sy + SLOT - 1 - i), c.R, c.G, c.B, 255);
    }
}

static const RGB CURRENT_COLOUR = {255, 210, 0};
static const RGB SELECTED_COLOUR = {60, 140, 255};
static const RGB FOUND_COLOUR = {255, 255, 255};
static const RGB DROP_COLOUR = {0, 220, 255};
static const RGB LACKS_COLOUR = {230, 30, 30};

// One slot of the grid: the thumbnail or the empty square, then its marks.
static void DrawGridSlot(int slot, const CodePixels *map, int last)
{
    SDL_Rect r = SlotRect(slot);
    int sx = r.x, sy = r.y;
    int level = ShownLevel(slot);
    int held = Lvl[level].Defined && level <= last;
    if (held)
    {
        DrawThumbnail(&Lvl[level], map, sx, sy);
    }
    else
    {
        char number[4];
        FormatText(number, sizeof number, "%02d", slot);
        FillBox(screen, sx, sy, sx + SLOT - 1, sy + SLOT - 1, 20, 20, 20);
        rectangleRGBA(screen, sx, sy, sx + SLOT - 1, sy + SLOT - 1, 44, 44, 44, 255);
        PutText(screen, sx + 1, sy + 1, number, 110, 110, 110, 255);
    }
    if (level == Level)
    {
        FrameSlot(sx, sy, 0, 1, CURRENT_COLOUR);
    }
    if (held && LevelLacks(&Lvl[level]))
    {
        hlineRGBA(screen, (Sint16)(sx + SLOT - RED_CORNER), (Sint16)(sx + SLOT - 1), (Sint16)sy,
                  LACKS_COLOUR.R, LACKS_COLOUR.G, LACKS_COLOUR.B, 255);
        vlineRGBA(screen, (Sint16)(sx + SLOT - 1), (Sint16)sy, (Sint16)(sy + RED_CORNER - 1),
                  LACKS_COLOUR.R, LACKS_COLOUR.G, LACKS_COLOUR.B, 255);
    }
    if (DropsOn(slot))
    {
        FrameSlot(sx, sy, 1, 2, DROP_COLOUR);
    }
    else if (ShownSelected(slot))
    {
        FrameSlot(sx, sy, 1, 2, SELECTED_COLOUR);
    }
    else if (slot == Ov.Found)
    {
        FrameSlot(sx, sy, 1, 2, FOUND_COLOUR);
    }
}

/*==== The list ====*/

// One row of the list: number, name cut to fit, the red mark; its ground
// says what the row is (dropped on, selected, found, current, under the
// pointer), and the current level has a yellow bar at the left as well.
static void DrawListRow(int slot, int last)
{
    SDL_Rect r = SlotRect(slot);
    int x = r.x, y = r.y;
    int level = ShownLevel(slot);
    int held = Lvl[level].Defined && level <= last;
    RGB ground = held ? RGB{36, 36, 36} : RGB{20, 20, 20};
    RGB ink = held ? RGB{235, 235, 235} : RGB{95, 95, 95};
    if (DropsOn(slot))
    {
        ground = {0, 140, 170};
        ink = {255, 255, 255};
    }
    else if (ShownSelected(slot))
    {
        ground = {40, 90, 200};
        ink = {255, 255, 255};
    }
    else if (slot == Ov.Found)
    {
        ground = {225, 225, 225};
        ink = {0, 0, 0};
    }
    else if (level == Level)
    {
        ground = {110, 92, 0};
        ink = {255, 255, 255};
    }
    else if (slot == Ov.Hover)
    {
        ground = held ? RGB{70, 70, 70} : RGB{45, 45, 45};
    }
    FillBox(screen, x, y, x + LIST_COLUMN_W - 1, y + LIST_ROW_H - 1, ground.R, ground.G, ground.B);
    if (level == Level)
    {
        FillBox(screen, x, y, x + 1, y + LIST_ROW_H - 1, CURRENT_COLOUR.R, CURRENT_COLOUR.G,
                CURRENT_COLOUR.B);
    }
    char text[LIST_CHARS + 1];
    if (held)
    {
        FormatText(text, sizeof text, "%02d %s", slot, Lvl[level].Name);
    }
    else
    {
        FormatText(text, sizeof text, "%02d", slot);
    }
    PutText(screen, x + LIST_TEXT_X, y, text, ink.R, ink.G, ink.B, 255);
    if (held && LevelLacks(&Lvl[level]))
    {
        FillBox(screen, x + LIST_MARK_X, y + 1, x + LIST_MARK_X + 5, y + 6, LACKS_COLOUR.R,
                LACKS_COLOUR.G, LACKS_COLOUR.B);
    }
    if (x == 0)
    {
        vlineRGBA(screen, LIST_COLUMN_W - 1, y, y + LIST_ROW_H - 1, 70, 70, 70, 255);
    }
}

/*==== Both views ====*/

// The screen's pixels of the sprites' colours, mapped once per drawing of
// the whole view and kept for the slots drawn one by one after it.
static CodePixels SlotColours;

static void DrawOneSlot(int slot, int last)
{
    if (Ov.List)
    {
        DrawListRow(slot, last);
    }
    else
    {
        DrawGridSlot(slot, &SlotColours, last);
    }
}

void DrawOverview()
{
    if (!screen)
    {
        return;
    }
    MapCodePixels(&SlotColours);
    int last = LastWrittenLevel();
    for (int slot = 0; slot < LEVEL_COUNT; slot++)
    {
        DrawOneSlot(slot, last);
    }
    PushPicture(0, 0, GRID, GRID);
}

void DrawOverviewSlot(int slot)
{
    if (!screen || !ValidLevel(slot))
    {
        return;
    }
    DrawOneSlot(slot, LastWrittenLevel());
    SDL_Rect r = SlotRect(slot);
    PushPicture(r.x, r.y, r.w, r.h);
}

void DrawOverviewBar(const char *text, int from, Uint8 r, Uint8 g, Uint8 b)
{
    // The bar's own box and outline, up to the status line, which covers
    // the bar's right end and its outline there.
    int x = from < 0 ? 0 : from;
    if (x > BAR_TEXT_RIGHT)
    {
        return;
    }
    boxRGBA(screen, x, BAR_Y, BAR_TEXT_RIGHT, BAR_Y + BAR_H - 1, 64, 64, 64, 255);
    hlineRGBA(screen, x, BAR_TEXT_RIGHT, BAR_Y, 32, 32, 32, 255);
    hlineRGBA(screen, x, BAR_TEXT_RIGHT, BAR_Y + BAR_H - 1, 32, 32, 32, 255);
    if (x == 0)
    {
        vlineRGBA(screen, 0, BAR_Y, BAR_Y + BAR_H - 1, 32, 32, 32, 255);
    }
    char shown[OVERVIEW_BAR_CHARS + 1];
    CopyTextN(shown, sizeof shown, text, (size_t)((BAR_TEXT_RIGHT - x - 2) / 8));
    stringRGBA(screen, x + 2, BAR_Y + 2, shown, r, g, b, 255);
    PushPicture(x, BAR_Y, BAR_TEXT_RIGHT + 1 - x, BAR_H);
}
