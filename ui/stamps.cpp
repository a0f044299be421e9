// Stamps: a rectangle of cells captured with a right-button drag and then
// painted anywhere, in any level, as one brush; flipped or turned with x, y
// and z; cut away with Delete right after the capture. While a stamp is the
// brush a translucent preview of it follows the pointer over the board.
//
// The preview is drawn by DrawGame's overlay, so every redraw of the board
// carries it and no redraw ever leaves an old one behind; the editing loop
// only asks for a redraw when the pointer's cell (or the stamp) changed.
#include <SDL_gfxPrimitives.h>

#include "level/history.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== State of the right-button drag and of the cut: reset by ResetStamps ====*/

static int CaptureActive = 0; // a right-button press over the board is held
static int CapX0, CapY0;      // the cell where it was pressed
static int CapX1, CapY1;      // the cell the pointer is over now (cut at the edge)
static int CapLevel;          // the level it began on; a capture belongs to it

static int CutArmed = 0; // Delete may still clear what was captured
static int CutLevel;     // the level it was captured from; only there does Delete cut
static int CutX0, CutY0, CutX1, CutY1;
static LvlRec CutBefore; // that level as it was right after the capture

/*==== State of the preview: reset by ResetStamps ====*/

constexpr Uint8 PREVIEW_ALPHA = 160;

static SDL_Surface *Picture = nullptr; // the pattern drawn once, W*CELL x H*CELL
static int PictureStale = 1;           // the stamp changed since Picture was drawn
static int PictureKept = 0;            // the kept layers Picture leaves out: 1 Fg, 2 Bg
static int Paused = 0;                 // a command is running
static int ShownX = -1, ShownY = -1;   // the cell the preview was last drawn at; -1 none

// The cell of a pointer position, held to the board.
static int CellOfPixel(int pixel)
{
    return ClampCell(pixel / CELL);
}

// The pointer is over the board, inside the window: outside it the motions
// arrive clamped to the window's edge.
static int OverBoard()
{
    return PointerOnScreen() && MX < BOARD_PIXELS && MY < BOARD_PIXELS;
}

/*==== Capturing and transforming the stamp ====*/

// 1 when every cell of the rectangle has both layers empty.
static int AllBlank(int left, int top, int w, int h)
{
    for (int x = 0; x < w; x++)
    {
        for (int y = 0; y < h; y++)
        {
            if (!BlankLayers(&Lvl[Level].Cells[left + x][top + y]))
            {
                return 0;
            }
        }
    }
    return 1;
}

int CaptureStamp(int x0, int y0, int x1, int y1)
{
    if (!ValidLevel(Level))
    {
        return 0;
    }
    x0 = ClampCell(x0);
    y0 = ClampCell(y0);
    x1 = ClampCell(x1);
    y1 = ClampCell(y1);
    int left = x0 < x1 ? x0 : x1;
    int top = y0 < y1 ? y0 : y1;
    int w = (x0 < x1 ? x1 - x0 : x0 - x1) + 1;
    int h = (y0 < y1 ? y1 - y0 : y0 - y1) + 1;
    if (AllBlank(left, top, w, h))
    {
        return 0;
    }
    Stamp.W = w;
    Stamp.H = h;
    Stamp.Taken++;
    Stamp.AnchorX = x0 - left;
    Stamp.AnchorY = y0 - top;
    for (int x = 0; x < Stamp.W; x++)
    {
        for (int y = 0; y < Stamp.H; y++)
        {
            Stamp.Cells[x][y] = Lvl[Level].Cells[left + x][top + y];
        }
    }
    PictureStale = 1;
    return 1;
}

void DropStamp()
{
    Stamp.W = Stamp.H = 0;
    CutArmed = 0;
    PictureStale = 1;
}

// Moves every cell (x, y) of the pattern to the place map gives it, in a
// pattern of w x h cells, the anchor with it.
static void RemapStamp(int w, int h, void (*map)(int x, int y, int *nx, int *ny))
{
    static LvlCell from[BOARD_W][BOARD_H];
    memcpy(from, Stamp.Cells, sizeof from);
    for (int x = 0; x < Stamp.W; x++)
    {
        for (int y = 0; y < Stamp.H; y++)
        {
            int nx, ny;
            map(x, y, &nx, &ny);
            Stamp.Cells[nx][ny] = from[x][y];
        }
    }
    int ax, ay;
    map(Stamp.AnchorX, Stamp.AnchorY, &ax, &ay);
    Stamp.AnchorX = ax;
    Stamp.AnchorY = ay;
    Stamp.W = w;
    Stamp.H = h;
    PictureStale = 1;
}

// Left to right: the first column becomes the last.
static void MirrorAcross(int x, int y, int *nx, int *ny)
{
    *nx = Stamp.W - 1 - x;
    *ny = y;
}

// Top to bottom: the first row becomes the last.
static void MirrorDown(int x, int y, int *nx, int *ny)
{
    *nx = x;
    *ny = Stamp.H - 1 - y;
}

// A quarter clockwise: the left column becomes the top row.
static void QuarterTurn(int x, int y, int *nx, int *ny)
{
    *nx = Stamp.H - 1 - y;
    *ny = x;
}

void FlipStamp(int across)
{
    if (StampHeld())
    {
        RemapStamp(Stamp.W, Stamp.H, across ? MirrorAcross : MirrorDown);
    }
}

void TurnStamp()
{
    if (StampHeld())
    {
        RemapStamp(Stamp.H, Stamp.W, QuarterTurn);
    }
}

/*==== The right button: capture or pick ====*/

// Every palette entry whose codes match the cell's layer is made selected
// and scrolled to the top, so the last match wins; with no match the
// palette stays as it was.
static void PickInto(MenuRec *menu, Uint8 sprite, char type)
{
    int count = menu->Count < MENU_ITEMS ? menu->Count : MENU_ITEMS;
    for (int i = 0; i < count; i++)
    {
        if (menu->Items[i].Sprite == sprite && menu->Items[i].Type == type)
        {
            menu->Sel = i;
            menu->Top = i;
            DrawMenu(menu);
        }
    }
}

// The pick: the cell's elements back into the two palettes, and the brush
// is one cell again.
static void PickCell(int x, int y)
{
    const LvlCell *cell = &Lvl[Level].Cells[x][y];
    if (StampHeld())
    {
        DropStamp();
        DrawMsg("");
    }
    PickInto(&M_Fg, cell->FgSprite, cell->FgType);
    PickInto(&M_Bg, cell->BgSprite, cell->BgType);
    DrawGame();
}

// Offers the cut of what was just captured, until its level changes.
static void ArmCut()
{
    CutArmed = 1;
    CutLevel = Level;
    // The stamp as captured: its anchor is the pressed cell.
    CutX0 = CapX0 - Stamp.AnchorX;
    CutY0 = CapY0 - Stamp.AnchorY;
    CutX1 = CutX0 + Stamp.W - 1;
    CutY1 = CutY0 + Stamp.H - 1;
    memcpy(&CutBefore, &Lvl[Level], sizeof CutBefore);
}

int OperCapture()
{
    if (!CaptureActive)
    {
        if (MB != 2 || MBlock != 0 || !OverBoard() || !ValidLevel(Level))
        {
            return 0;
        }
        CaptureActive = 1;
        CapLevel = Level;
        CapX0 = CapX1 = MX / CELL;
        CapY0 = CapY1 = MY / CELL;
        MBlock = 1;
        return 1;
    }
    if (CapLevel != Level)
    {
        CaptureActive = 0; // the level changed under the drag: it is dropped
        return 0;
    }
    // Past the board's edge the rectangle stops at the edge.
    int x = CellOfPixel(MX);
    int y = CellOfPixel(MY);
    if (MB == 2)
    {
        if (x != CapX1 || y != CapY1)
        {
            CapX1 = x;
            CapY1 = y;
            DrawGame(); // the overlay outlines the capture, in the board's push
        }
        return 1;
    }
    CaptureActive = 0;
    CapX1 = x;
    CapY1 = y;
    if (CapX1 == CapX0 && CapY1 == CapY0)
    {
        PickCell(CapX0, CapY0);
        return 1;
    }
    if (!CaptureStamp(CapX0, CapY0, CapX1, CapY1))
    {
        DrawMsg(EMPTY_STAMP);
        DrawGame();
        return 1;
    }
    ArmCut();
    ShowBrushStatus();
    DrawGame();
    return 1;
}

/*==== The keys of a stamp ====*/

// 1 when the level's content is what it was right after the capture. The
// background surface is activation's and moves from level to level.
static int UnchangedSinceCapture()
{
    static LvlRec now;
    memcpy(&now, &Lvl[CutLevel], sizeof now);
    now.BgSurf = CutBefore.BgSurf;
    now.Defined = CutBefore.Defined;
    return memcmp(&now, &CutBefore, sizeof now) == 0;
}

// Delete right after a capture: the captured cells become blank, as one
// step. Painting the stamp into other levels first does not count: the
// level it came from has not changed, so capture, paint elsewhere, Delete
// moves a region as well.
static void CutCaptured()
{
    if (!CutArmed || CutLevel != Level)
    {
        return;
    }
    if (!UnchangedSinceCapture())
    {
        CutArmed = 0;
        return;
    }
    CutArmed = 0;
    BeginChange(Level);
    for (int x = CutX0; x <= CutX1; x++)
    {
        for (int y = CutY0; y <= CutY1; y++)
        {
            BlankCell(&Lvl[Level].Cells[x][y]);
        }
    }
    EndChange();
    DrawGame();
}

// w over the board: the brush used before this one comes back, whole.
static void SwapBrushes()
{
    SwapBrush();
    CutArmed = 0;
    PictureStale = 1;
    DrawMenu(&M_Fg);
    DrawMenu(&M_Bg);
    char name[STATUS_CHARS + 1];
    BrushName(name, sizeof name);
    DrawMsg(name);
    DrawGame();
}

void OperStampKeys()
{
    if (LastKey == SDLK_ESCAPE && CaptureActive)
    {
        CaptureActive = 0; // the drag is dropped; the release then does nothing
        DrawGame();
        return;
    }
    if (LastKey == SDLK_w && !Ctrl && !CaptureActive && OverBoard())
    {
        SwapBrushes();
        return;
    }
    if (Ctrl || !StampHeld())
    {
        return;
    }
    switch (LastKey)
    {
    case SDLK_x:
        FlipStamp(1);
        break;
    case SDLK_y:
        FlipStamp(0);
        break;
    case SDLK_z:
        TurnStamp();
        ShowBrushStatus();
        break;
    case SDLK_ESCAPE:
        if (OverBoard())
        {
            DropStamp();
            DrawMsg("");
            ShowBrushStatus();
        }
        break;
    case SDLK_DELETE:
        if (OverBoard())
        {
            CutCaptured();
        }
        break;
    default:
        break;
    }
}

void ShowBrushStatus()
{
    char text[16];
    if (NothingPaints())
    {
        DrawMsg(BOTH_KEPT);
    }
    else if (StampHeld())
    {
        FormatText(text, sizeof text, "Stamp %dx%d", Stamp.W, Stamp.H);
        DrawMsg(text);
    }
    else if (M_Fg.Kept || M_Bg.Kept)
    {
        DrawMsg(M_Fg.Kept ? FG_KEPT : BG_KEPT);
    }
}

/*==== The preview ====*/

// Where the preview belongs now: the pointer's cell while a stamp is the
// brush and nothing else is being dragged; -1 for none.
static void PreviewCell(int *x, int *y)
{
    *x = *y = -1;
    if (StampHeld() && !Paused && !CaptureActive && !RectDragActive() && OverBoard())
    {
        *x = MX / CELL;
        *y = MY / CELL;
    }
}

// The layers that painting leaves alone now: 1 Fg, 2 Bg.
static int KeptLayers()
{
    return (M_Fg.Kept ? 1 : 0) | (M_Bg.Kept ? 2 : 0);
}

// 1 when Picture no longer shows what a click would paint.
static int PictureOutdated()
{
    return PictureStale || PictureKept != KeptLayers();
}

// Draws what the stamp paints, as the board shows it without shades: its
// cells onto a dark ground, so cells of the stamp with an empty background
// show as well. A kept layer is left out; with the background kept there is
// no ground either, so the board's own background shows through. A blank
// cell of the stamp paints nothing and shows nothing: the board shows
// through it.
static int DrawPicture()
{
    if (Picture)
    {
        SDL_FreeSurface(Picture);
        Picture = nullptr;
    }
    const SDL_PixelFormat *fmt = screen->format;
    Picture = SDL_CreateRGBSurface(SDL_SWSURFACE, Stamp.W * CELL, Stamp.H * CELL, fmt->BitsPerPixel,
                                   fmt->Rmask, fmt->Gmask, fmt->Bmask, 0);
    if (!Picture)
    {
        return 0;
    }
    int kept = KeptLayers();
    Uint32 key = SDL_MapRGB(Picture->format, 255, 0, 255);
    SDL_SetColorKey(Picture, SDL_SRCCOLORKEY, key);
    if (kept & 2)
    {
        ClearSurface(Picture);
    }
    else
    {
        SDL_FillRect(Picture, nullptr, SDL_MapRGB(Picture->format, 24, 24, 40));
    }
    for (int x = 0; x < Stamp.W; x++)
    {
        for (int y = 0; y < Stamp.H; y++)
        {
            const LvlCell &c = Stamp.Cells[x][y];
            if (BlankLayers(&c))
            {
                SDL_Rect hole = {(Sint16)(CELL * x), (Sint16)(CELL * y), CELL, CELL};
                SDL_FillRect(Picture, &hole, key);
            }
            else if (!(kept & 2))
            {
                DrawSpr(Spr[c.BgSprite].Img, Picture, CELL * x, CELL * y);
            }
        }
    }
    for (int x = 0; x < Stamp.W; x++)
    {
        for (int y = 0; y < Stamp.H; y++)
        {
            const LvlCell &c = Stamp.Cells[x][y];
            if (BlankLayers(&c))
            {
                continue;
            }
            if (!(kept & 1))
            {
                DrawSpr(Spr[c.FgSprite].Img, Picture, CELL * x, CELL * y);
            }
            if (c.MsgId >= 0)
            {
                char label[8];
                FormatText(label, sizeof label, "T%c", (char)(c.MsgId + 48));
                // Blended over the key colour a label would fringe in pink.
                stringRGBA(Picture, (Sint16)(CELL * x + 2), (Sint16)(CELL * y + 6), label, 224, 224,
                           224, (kept & 2) ? 255 : 150);
            }
        }
    }
    SDL_SetAlpha(Picture, SDL_SRCALPHA, PREVIEW_ALPHA);
    PictureStale = 0;
    PictureKept = kept;
    return 1;
}

// While a capture is dragged, its outline. Otherwise the stamp laid
// translucently with its anchor on the pointer's cell, cut at the board's
// edge, and outlined to show its size.
void DrawStampPreview()
{
    int x, y;
    PreviewCell(&x, &y);
    ShownX = x;
    ShownY = y;
    if (CaptureActive && screen)
    {
        DrawCellOutline(CapX0, CapY0, CapX1, CapY1);
        return;
    }
    if (x < 0 || !screen)
    {
        return;
    }
    if (PictureOutdated() && !DrawPicture())
    {
        return;
    }
    int left = x - Stamp.AnchorX;
    int top = y - Stamp.AnchorY;
    SDL_Rect clip;
    SDL_GetClipRect(screen, &clip);
    SDL_Rect board = {0, 0, (Uint16)(BOARD_W * CELL), (Uint16)(BOARD_H * CELL)};
    SDL_SetClipRect(screen, &board);
    SDL_Rect to = {(Sint16)(CELL * left), (Sint16)(CELL * top), 0, 0};
    SDL_BlitSurface(Picture, nullptr, screen, &to);
    MarkBoardOverlay(CELL * left, CELL * top, Picture->w, Picture->h);
    DrawCellOutline(left, top, left + Stamp.W - 1, top + Stamp.H - 1);
    SDL_SetClipRect(screen, &clip);
}

void ResetStamps()
{
    Stamp.W = Stamp.H = 0;
    CaptureActive = 0;
    CutArmed = 0;
    PictureStale = 1;
    Paused = 0;
    ShownX = ShownY = -1;
}

void PauseStampPreview(int paused)
{
    Paused = paused;
}

void ShowStampPreview()
{
    int x, y;
    PreviewCell(&x, &y);
    if (x != ShownX || y != ShownY || (x >= 0 && PictureOutdated()))
    {
        DrawGame();
    }
}
