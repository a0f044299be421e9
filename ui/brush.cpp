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

/*==== What painting writes ====*/

// Writes the codes of each layer whose palette is not kept into a cell.
static void PaintCodes(LvlCell *cell, Uint8 fgSprite, char fgType, Uint8 bgSprite, char bgType)
{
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
}
