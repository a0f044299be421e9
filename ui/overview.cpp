// The overview: all 100 level slots at a glance over the board, and the set
// operations that act on them (go to a level, move one by dragging, insert,
// duplicate, delete, and undo and redo of these).
//
// Slot n is a 40x40 square at column n mod 10, row n div 10. A slot that
// holds a level shows a thumbnail, each cell 2x2 pixels in a colour that
// stands for its elements; a level that lacks a start, an exit or a message
// it points to carries a red mark; the current level is framed. The command
// bar shows what the pointer rests on. The view is modal: it owns the board
// area and the bar until Tab or Escape closes it, and then the board comes
// back as it was.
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

/*==== State of the open view: reset every time it opens ====*/

static int DragFrom = -1; // slot where a left press began, -1 for none
static int DragOver = -1; // slot the pointer is over while the button is held
static int DragMoved = 0; // 1 once the pointer left the slot it was pressed on
static int BarSlot = -2;  // what the bar shows: a slot, -1 the hint, -2 nothing yet

// The slot under the pointer, or -1 outside the grid. Outside the window
// the pointer's place is clamped to its edge, which is no slot either.
static int SlotUnderPointer()
{
    if (!PointerOnScreen() || MX >= GRID || MY >= GRID)
    {
        return -1;
    }
    return (MY / SLOT) * SLOT_COLUMNS + MX / SLOT;
}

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
// background image. The screen is locked by the caller.
static void DrawThumbnail(const LvlRec *rec, const CodePixels *map, int sx, int sy)
{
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
}

// Two-pixel frame inside a slot.
static void FrameSlot(int sx, int sy, Uint8 r, Uint8 g, Uint8 b)
{
    rectangleRGBA(screen, sx, sy, sx + SLOT - 1, sy + SLOT - 1, r, g, b, 255);
    rectangleRGBA(screen, sx + 1, sy + 1, sx + SLOT - 2, sy + SLOT - 2, r, g, b, 255);
}

// The level each slot shows: itself, or while a drag is on, the order the
// set would have if the level were dropped where the pointer is.
static int ShownLevel(int slot)
{
    int from = DragFrom;
    int to = DragOver;
    if (from < 0 || to < 0 || from == to || !DragMoved || !SlotHoldsLevel(from))
    {
        return slot;
    }
    if (slot == to)
    {
        return from;
    }
    if (from < to && slot >= from && slot < to)
    {
        return slot + 1;
    }
    if (to < from && slot > to && slot <= from)
    {
        return slot - 1;
    }
    return slot;
}

// What sits on a slot after the thumbnails: its number, the red mark of a
// level that lacks something, the frame of the current level and of the
// place a dragged level would land.
static void DrawSlotMarks(int slot, int level, int held)
{
    int sx = (slot % SLOT_COLUMNS) * SLOT;
    int sy = (slot / SLOT_COLUMNS) * SLOT;
    char number[4];
    FormatText(number, sizeof number, "%02d", slot);
    if (held)
    {
        boxRGBA(screen, sx, sy, sx + 17, sy + 9, 0, 0, 0, 160);
        stringRGBA(screen, sx + 1, sy + 1, number, 240, 240, 240, 255);
        if (LevelLacks(&Lvl[level]))
        {
            boxRGBA(screen, sx + 31, sy + 1, sx + 38, sy + 8, 0, 0, 0, 255);
            boxRGBA(screen, sx + 32, sy + 2, sx + 37, sy + 7, 230, 30, 30, 255);
        }
    }
    else
    {
        boxRGBA(screen, sx, sy, sx + SLOT - 1, sy + SLOT - 1, 20, 20, 20, 255);
        rectangleRGBA(screen, sx, sy, sx + SLOT - 1, sy + SLOT - 1, 44, 44, 44, 255);
        stringRGBA(screen, sx + 1, sy + 1, number, 110, 110, 110, 255);
    }
    if (level == Level)
    {
        FrameSlot(sx, sy, 255, 210, 0);
    }
    if (DragMoved && slot == DragOver && DragFrom >= 0 && SlotHoldsLevel(DragFrom))
    {
        FrameSlot(sx + 2, sy + 2, 0, 220, 255);
    }
}

// Draws all 100 slots over the board and pushes the board area.
void DrawOverview()
{
    if (!screen)
    {
        return;
    }
    CodePixels map;
    MapCodePixels(&map);
    int last = LastWrittenLevel();
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0)
    {
        return;
    }
    for (int slot = 0; slot < LEVEL_COUNT; slot++)
    {
        int level = ShownLevel(slot);
        if (Lvl[level].Defined && level <= last)
        {
            DrawThumbnail(&Lvl[level], &map, (slot % SLOT_COLUMNS) * SLOT,
                          (slot / SLOT_COLUMNS) * SLOT);
        }
    }
    if (SDL_MUSTLOCK(screen))
    {
        SDL_UnlockSurface(screen);
    }
    for (int slot = 0; slot < LEVEL_COUNT; slot++)
    {
        int level = ShownLevel(slot);
        DrawSlotMarks(slot, level, Lvl[level].Defined && level <= last);
    }
    PushPicture(0, 0, GRID, GRID);
}

// Shows a text on the command bar, left of the status line, cut to fit.
static void DrawBarText(const char *text, Uint8 r, Uint8 g, Uint8 b)
{
    // The bar's own box and outline, up to the status line, which covers
    // the bar's right end and its outline there.
    boxRGBA(screen, 0, BAR_Y, BAR_TEXT_RIGHT, BAR_Y + BAR_H - 1, 64, 64, 64, 255);
    hlineRGBA(screen, 0, BAR_TEXT_RIGHT, BAR_Y, 32, 32, 32, 255);
    hlineRGBA(screen, 0, BAR_TEXT_RIGHT, BAR_Y + BAR_H - 1, 32, 32, 32, 255);
    vlineRGBA(screen, 0, BAR_Y, BAR_Y + BAR_H - 1, 32, 32, 32, 255);
    char shown[OVERVIEW_BAR_CHARS + 1];
    CopyText(shown, sizeof shown, text);
    stringRGBA(screen, 2, BAR_Y + 2, shown, r, g, b, 255);
    PushPicture(0, BAR_Y, BAR_TEXT_RIGHT + 1, BAR_H);
}

// The bar for a slot: "42: Ice rink [ICE01]", the password in brackets only
// when there is one; an empty slot says so; -1 shows the keys.
static void DrawSlotInfo(int slot)
{
    char text[16 + NAME_SIZE + PASSWORD_SIZE];
    if (slot < 0)
    {
        CopyText(text, sizeof text, OVERVIEW_HINT);
    }
    else if (!SlotHoldsLevel(slot))
    {
        FormatText(text, sizeof text, "%02d: empty", slot);
    }
    else if (Lvl[slot].Password[0])
    {
        FormatText(text, sizeof text, "%02d: %s [%s]", slot, Lvl[slot].Name, Lvl[slot].Password);
    }
    else
    {
        FormatText(text, sizeof text, "%02d: %s", slot, Lvl[slot].Name);
    }
    DrawBarText(text, 250, 250, 250);
    BarSlot = slot;
}

// While a drag is on, the bar says where the level would go.
static void DrawDragInfo()
{
    char text[32];
    FormatText(text, sizeof text, "Move %02d to %02d", DragFrom, DragOver);
    DrawBarText(text, 250, 250, 250);
    BarSlot = -2;
}

// A press on a slot says what the release and a drag will do.
static void DrawPressInfo(int slot)
{
    char text[48];
    FormatText(text, sizeof text,
               SlotHoldsLevel(slot) ? "%02d: drag to move, release to go" : "%02d: release to go",
               slot);
    DrawBarText(text, 250, 250, 250);
    BarSlot = -2;
}

/*==== Operations ====*/

// Shows what an operation gave: a refusal in red on the bar (it stays until
// the pointer moves to another slot), or the grid after a change.
static void ShowResult(int result)
{
    if (result == SET_FULL)
    {
        DrawBarText(SET_FULL_TEXT, 250, 50, 50);
        return;
    }
    if (result == SET_DONE)
    {
        DrawOverview();
        DrawSlotInfo(SlotUnderPointer());
    }
}

// Asks "Delete level NN? (y/n)" in the prompt box; y or Y deletes. Any
// other key, Escape or a quit request keeps the level (a quit request then
// goes on to close the view). q answers no here rather than quitting.
static void AskDelete(int slot)
{
    char prompt[32];
    FormatText(prompt, sizeof prompt, "Delete level %02d? (y/n)", slot);
    int yes = AskYesOrNo(prompt, YES_NO_Q_IS_A_LETTER) == ANSWER_YES;
    if (Quit == 1)
    {
        Quit = 0; // Escape cancels the question, not the view
    }
    DrawOverview();
    if (yes)
    {
        ShowResult(DeleteLevel(slot));
    }
}

// Undo and redo of the set operations, with a word on the status line.
static void UndoOrRedoSet(int undo)
{
    int result = undo ? UndoSetOperation() : RedoSetOperation();
    if (result == SET_NOTHING)
    {
        DrawMsg(undo ? CANT_UNDO : CANT_REDO);
        return;
    }
    ShowResult(result);
    if (result == SET_DONE)
    {
        DrawMsg(undo ? UNDONE : REDONE);
    }
}

// The keys of one pass over the slot under the pointer. Returns 1 when the
// view must close (Tab).
static int OperOverviewKeys()
{
    if (LastKey == SDLK_TAB)
    {
        return 1;
    }
    if (Ctrl && (LastKey == SDLK_z || LastKey == SDLK_y))
    {
        UndoOrRedoSet(LastKey == SDLK_z);
        return 0;
    }
    int slot = SlotUnderPointer();
    if (slot < 0 || Ctrl || DragFrom >= 0)
    {
        return 0;
    }
    if (LastKey == SDLK_d)
    {
        ShowResult(DuplicateLevel(slot));
    }
    else if (LastKey == SDLK_i || LastKey == SDLK_INSERT)
    {
        ShowResult(InsertLevel(slot));
    }
    else if ((LastKey == SDLK_x || LastKey == SDLK_DELETE) && slot <= LastWrittenLevel())
    {
        AskDelete(slot);
    }
    return 0;
}

// The left button of one pass: a press begins on a slot; while it is held
// the grid shows where the level would land; the release moves it there, or
// goes to it when the pointer never left the slot. Returns 1 when the view
// must close (a level was chosen).
static int OperOverviewPointer()
{
    int slot = SlotUnderPointer();
    if (DragFrom < 0)
    {
        if (MB == 1 && MBlock == 0 && slot >= 0)
        {
            MBlock = 1;
            DragFrom = DragOver = slot;
            DragMoved = 0;
            DrawPressInfo(slot);
        }
        return 0;
    }
    if (MB == 1)
    {
        if (slot != DragOver)
        {
            DragOver = slot;
            DragMoved = DragMoved || slot != DragFrom;
            if (SlotHoldsLevel(DragFrom))
            {
                DrawOverview();
                DrawDragInfo();
            }
        }
        return 0;
    }
    int from = DragFrom;
    int moved = DragMoved;
    DragFrom = DragOver = -1;
    DragMoved = 0;
    if (!moved && slot == from)
    {
        Level = from;
        return 1;
    }
    int result = slot >= 0 ? MoveLevel(from, slot) : SET_NOTHING;
    DrawOverview();
    DrawSlotInfo(slot);
    ShowResult(result);
    return 0;
}

// The overview's part of a repaint: the grid, and the bar for the slot
// under the pointer (or the drag under way).
static void RedrawOverview()
{
    DrawOverview();
    if (DragFrom >= 0 && DragMoved)
    {
        DrawDragInfo();
    }
    else
    {
        DrawSlotInfo(SlotUnderPointer());
    }
}

// Runs the overview until Tab, Escape, a quit request or a click on a slot.
// The current level is activated again on the way out (it may have moved,
// or another may have taken its place), and the board, the bar and the
// status line are drawn as they were.
void RunOverview()
{
    PushOverlay(RedrawOverview);
    DragFrom = DragOver = -1;
    DragMoved = 0;
    BarSlot = -2;
    DrawOverview();
    DrawSlotInfo(SlotUnderPointer());
    for (;;)
    {
        UC = 0;
        LastKey = 0;
        PollScreen();
        // A click and a key or a quit request in one poll: the click goes first.
        if (OperOverviewPointer() || OperOverviewKeys() || Quit != 0)
        {
            break;
        }
        int slot = SlotUnderPointer();
        if (DragFrom < 0 && slot != BarSlot)
        {
            DrawSlotInfo(slot);
        }
    }
    PopOverlay();
    SetLevel(Level);
    DrawGame();
    RedrawStrip();
}
