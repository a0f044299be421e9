// The brush: what painting writes into a cell, and the stamp that can be
// the brush in place of the single cell, with its repeated pattern. The
// editing tools and the stamps both paint through these; neither needs
// the other to do so.
#include <SDL_gfxPrimitives.h>

#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== Globals: the stamp lives until the brush goes back to one cell ====*/

StampRec Stamp;

/*==== The brush memory: reset by ResetBrushMemory when the editing loop starts ====*/

// A whole brush: what both palettes select and keep, and the stamp.
struct BrushRec
{
    int FgSel, FgTop, FgKept;
    int BgSel, BgTop, BgKept;
    StampRec Stamp;
};

static BrushRec Before;  // the brush used before the current one
static BrushRec Seen;    // the current brush as the last pass left it
static int SeenUsed = 0; // it has painted, or came whole from a capture or a swap
static int Painted = 0;  // a cell was painted since the last pass looked

/*==== What painting writes ====*/

// Writes the codes of each layer whose palette is not kept into a cell.
static void PaintCodes(LvlCell *cell, Uint8 fgSprite, char fgType, Uint8 bgSprite, char bgType)
{
    Painted = Painted || !NothingPaints();
    if (!M_Fg.Kept)
    {
        cell->FgSprite = fgSprite;
        cell->FgType = fgType;
    }
    if (!M_Bg.Kept)
    {
        cell->BgSprite = bgSprite;
        cell->BgType = bgType;
    }
}

void PaintCell(LvlCell *cell, const MenuItem *fg, const MenuItem *bg)
{
    PaintCodes(cell, fg->Sprite, fg->Type, bg->Sprite, bg->Type);
}

int BlankLayers(const LvlCell *cell)
{
    return cell->FgSprite == ' ' && cell->FgType == ' ' && cell->BgSprite == ' ' &&
           cell->BgType == ' ';
}

void PaintStampCell(LvlCell *cell, const LvlCell *from)
{
    // A blank part of a stamp leaves what lies under it, id and effector too.
    if (NothingPaints() || BlankLayers(from))
    {
        return;
    }
    PaintCodes(cell, from->FgSprite, from->FgType, from->BgSprite, from->BgType);
    cell->Effector = from->Effector;
    cell->MsgId = from->MsgId;
}

int NothingPaints()
{
    return M_Fg.Kept && M_Bg.Kept;
}

/*==== The stamp record and its pattern ====*/

int StampHeld()
{
    return Stamp.W > 0 && Stamp.H > 0;
}

int StampAnchorX()
{
    return StampHeld() ? Stamp.AnchorX : 0;
}

int StampAnchorY()
{
    return StampHeld() ? Stamp.AnchorY : 0;
}

const LvlCell *StampPatternAt(int dx, int dy)
{
    static LvlCell blank;
    if (!StampHeld())
    {
        BlankCell(&blank);
        return &blank;
    }
    int x = ((dx % Stamp.W) + Stamp.W) % Stamp.W;
    int y = ((dy % Stamp.H) + Stamp.H) % Stamp.H;
    return &Stamp.Cells[x][y];
}

void PaintStamp(int x, int y)
{
    if (!StampHeld() || !ValidLevel(Level))
    {
        return;
    }
    int left = x - Stamp.AnchorX;
    int top = y - Stamp.AnchorY;
    for (int i = 0; i < Stamp.W; i++)
    {
        for (int j = 0; j < Stamp.H; j++)
        {
            int bx = left + i;
            int by = top + j;
            if (bx >= 0 && by >= 0 && bx < BOARD_W && by < BOARD_H)
            {
                PaintStampCell(&Lvl[Level].Cells[bx][by], &Stamp.Cells[i][j]);
            }
        }
    }
}

const MenuItem *BrushEntry(const MenuRec *menu)
{
    const MenuItem *item = SelectedEntry(menu);
    return item ? item : &menu->Items[0];
}

void PaintBrushAt(int x, int y)
{
    if (!ValidLevel(Level) || x < 0 || y < 0 || x >= BOARD_W || y >= BOARD_H)
    {
        return;
    }
    if (StampHeld())
    {
        PaintStamp(x, y);
        return;
    }
    PaintCell(&Lvl[Level].Cells[x][y], BrushEntry(&M_Fg), BrushEntry(&M_Bg));
}

/*==== Outlines over the board ====*/

void DrawCellOutline(int x0, int y0, int x1, int y1)
{
    int left = CELL * (x0 < x1 ? x0 : x1);
    int top = CELL * (y0 < y1 ? y0 : y1);
    int right = CELL * (x0 < x1 ? x1 : x0) + CELL - 1;
    int bottom = CELL * (y0 < y1 ? y1 : y0) + CELL - 1;
    rectangleRGBA(screen, left, top, right, bottom, 255, 255, 255, 255);
    rectangleRGBA(screen, left + 1, top + 1, right - 1, bottom - 1, 0, 0, 0, 255);
    MarkBoardOverlay(left, top, right - left + 1, bottom - top + 1);
}

/*==== The brush memory ====*/

static void TakeBrush(BrushRec *brush)
{
    brush->FgSel = M_Fg.Sel;
    brush->FgTop = M_Fg.Top;
    brush->FgKept = M_Fg.Kept;
    brush->BgSel = M_Bg.Sel;
    brush->BgTop = M_Bg.Top;
    brush->BgKept = M_Bg.Kept;
    brush->Stamp = Stamp;
}

static void PutBrush(const BrushRec *brush)
{
    M_Fg.Sel = brush->FgSel;
    M_Fg.Top = brush->FgTop;
    M_Fg.Kept = brush->FgKept;
    M_Bg.Sel = brush->BgSel;
    M_Bg.Top = brush->BgTop;
    M_Bg.Kept = brush->BgKept;
    Stamp = brush->Stamp;
}

static int Holds(const BrushRec *brush)
{
    return brush->Stamp.W > 0 && brush->Stamp.H > 0;
}

// A stamp turned or flipped is the same brush; another capture is not.
static int SameBrush(const BrushRec *a, const BrushRec *b)
{
    if (Holds(a) != Holds(b) || (Holds(a) && a->Stamp.Taken != b->Stamp.Taken))
    {
        return 0;
    }
    return a->FgSel == b->FgSel && a->FgKept == b->FgKept && a->BgSel == b->BgSel &&
           a->BgKept == b->BgKept;
}

void ResetBrushMemory()
{
    TakeBrush(&Seen);
    Before = Seen;
    SeenUsed = 0;
    Painted = 0;
}

void FollowBrush()
{
    static BrushRec now;
    TakeBrush(&now);
    if (!SameBrush(&now, &Seen))
    {
        // The first change after a brush was used remembers it; the changes
        // after that set up the new brush (a foreground, then a background)
        // and remember nothing.
        if (SeenUsed)
        {
            Before = Seen;
        }
        // A capture makes a whole brush at once.
        SeenUsed = Holds(&now) && (!Holds(&Seen) || now.Stamp.Taken != Seen.Stamp.Taken);
    }
    SeenUsed = SeenUsed || Painted;
    Painted = 0;
    Seen = now;
}

void SwapBrush()
{
    static BrushRec now;
    TakeBrush(&now);
    PutBrush(&Before);
    Before = now;
    TakeBrush(&Seen);
    SeenUsed = 1;
    Painted = 0;
}

// The label of the selected entry of a palette.
static const char *EntryLabel(const MenuRec *menu)
{
    return BrushEntry(menu)->Label;
}

static int PaintsNone(const MenuRec *menu)
{
    return BrushEntry(menu)->Sprite == ' ' && BrushEntry(menu)->Type == ' ';
}

void BrushName(char *text, size_t size)
{
    if (NothingPaints())
    {
        CopyText(text, size, BOTH_KEPT);
    }
    else if (StampHeld())
    {
        FormatText(text, size, "Stamp %dx%d", Stamp.W, Stamp.H);
    }
    else if (M_Fg.Kept || (PaintsNone(&M_Fg) && !PaintsNone(&M_Bg)))
    {
        CopyText(text, size, EntryLabel(&M_Bg));
    }
    else if (M_Bg.Kept || PaintsNone(&M_Bg) ||
             !FormatText(text, size, "%s/%s", EntryLabel(&M_Fg), EntryLabel(&M_Bg)))
    {
        CopyText(text, size, EntryLabel(&M_Fg));
    }
}
