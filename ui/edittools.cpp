// The editing tools beyond painting one cell: paint strokes as one step of
// the level's history, undo and redo, the rectangle fill and the flood fill.
//
// Every change of a level goes into its history as one step: a paint stroke
// from press to release however many cells it crossed, a message id, a
// rectangle, a flood. A step is kept only when the record really changed.
#include <SDL_gfxPrimitives.h>

#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== State of the tools: reset when the stroke or the drag ends ====*/

static int StrokeOpen = 0;      // a left-button stroke's change is open
static int RectActive = 0;      // a rectangle is being dragged
static int RectX0, RectY0;      // the cell where the drag began
static int RectX1, RectY1;      // the cell the pointer is over now
static int PressSpent = 0;      // the held press closed its rectangle early

static int ClampCell(int pixel)
{
    int cell = pixel / 20;
    return cell < 0 ? 0 : (cell > 19 ? 19 : cell);
}

void ResetEditTools()
{
    StrokeOpen = 0;
    RectActive = 0;
    PressSpent = 0;
}

void BeginPassChange()
{
    if (!StrokeOpen && ValidLevel(Level))
    {
        BeginChange(Level);
    }
}

void EndPassChange()
{
    // With the left button held the stroke goes on: its cells are one step.
    if (MB == 1)
    {
        StrokeOpen = 1;
        return;
    }
    EndStroke();
}

void EndStroke()
{
    StrokeOpen = 0;
    EndChange();
}

// Writes the selected elements into one cell: all four codes, nothing else.
static void PaintCell(LvlCell *cell, const MenuItem *fg, const MenuItem *bg)
{
    cell->FgSprite = fg->Sprite;
    cell->FgType = fg->Type;
    cell->BgSprite = bg->Sprite;
    cell->BgType = bg->Type;
}

void FillRect(int x0, int y0, int x1, int y1, const MenuItem *fg, const MenuItem *bg)
{
    if (!ValidLevel(Level))
    {
        return;
    }
    int left = ClampCell(20 * (x0 < x1 ? x0 : x1));
    int right = ClampCell(20 * (x0 < x1 ? x1 : x0));
    int top = ClampCell(20 * (y0 < y1 ? y0 : y1));
    int bottom = ClampCell(20 * (y0 < y1 ? y1 : y0));
    for (int x = left; x <= right; x++)
    {
        for (int y = top; y <= bottom; y++)
        {
            PaintCell(&Lvl[Level].Cells[x][y], fg, bg);
        }
    }
}

static int SameCodes(const LvlCell *a, const LvlCell *b)
{
    return a->FgSprite == b->FgSprite && a->FgType == b->FgType && a->BgSprite == b->BgSprite &&
           a->BgType == b->BgType;
}

void FloodFill(int x, int y, const MenuItem *fg, const MenuItem *bg)
{
    if (!ValidLevel(Level) || x < 0 || y < 0 || x >= BOARD_W || y >= BOARD_H)
    {
        return;
    }
    LvlRec *rec = &Lvl[Level];
    const LvlCell like = rec->Cells[x][y];
    LvlCell painted = like;
    PaintCell(&painted, fg, bg);
    if (SameCodes(&painted, &like))
    {
        return; // the area already holds the selection
    }
    // Each cell enters the queue at most once, when it is painted.
    static int queue[BOARD_W * BOARD_H];
    int head = 0;
    int tail = 0;
    PaintCell(&rec->Cells[x][y], fg, bg);
    queue[tail++] = x * BOARD_H + y;
    static const int STEP_X[4] = {1, -1, 0, 0};
    static const int STEP_Y[4] = {0, 0, 1, -1};
    while (head < tail)
    {
        int cx = queue[head] / BOARD_H;
        int cy = queue[head] % BOARD_H;
        head++;
        for (int d = 0; d < 4; d++)
        {
            int nx = cx + STEP_X[d];
            int ny = cy + STEP_Y[d];
            if (nx < 0 || ny < 0 || nx >= BOARD_W || ny >= BOARD_H ||
                !SameCodes(&rec->Cells[nx][ny], &like))
            {
                continue;
            }
            PaintCell(&rec->Cells[nx][ny], fg, bg);
            queue[tail++] = nx * BOARD_H + ny;
        }
    }
}

// The rectangle being dragged, outlined over the board in two colours so it
// shows on dark and light elements alike.
static void DrawRectOutline()
{
    int left = 20 * (RectX0 < RectX1 ? RectX0 : RectX1);
    int top = 20 * (RectY0 < RectY1 ? RectY0 : RectY1);
    int right = 20 * (RectX0 < RectX1 ? RectX1 : RectX0) + 19;
    int bottom = 20 * (RectY0 < RectY1 ? RectY1 : RectY0) + 19;
    rectangleRGBA(screen, left, top, right, bottom, 255, 255, 255, 255);
    rectangleRGBA(screen, left + 1, top + 1, right - 1, bottom - 1, 0, 0, 0, 255);
    SDL_UpdateRect(screen, 0, 0, 400, 400);
}

// Fills the rectangle being dragged as one step and ends the drag.
static void FinishRect(const MenuItem *fg, const MenuItem *bg)
{
    RectActive = 0;
    BeginChange(Level);
    FillRect(RectX0, RectY0, RectX1, RectY1, fg, bg);
    EndChange();
    DrawGame();
}

int OperRectFill(const MenuItem *fg, const MenuItem *bg)
{
    if (PressSpent)
    {
        // The press filled its rectangle already: it takes the pointer
        // until its release, so dragging on does not paint.
        if (MB == 1)
        {
            return 1;
        }
        PressSpent = 0;
    }
    if (!RectActive)
    {
        int fresh = MB == 1 && MBlock == 0 && !StrokeOpen;
        if (!fresh || !Ctrl || MX > 399 || MY > 399 || !ValidLevel(Level))
        {
            return 0;
        }
        RectActive = 1;
        RectX0 = RectX1 = MX / 20;
        RectY0 = RectY1 = MY / 20;
        MBlock = 1;
        DrawGame();
        DrawRectOutline();
        return 1;
    }
    if (MB == 1)
    {
        // Past the board's edge the rectangle stops at the edge.
        int x = ClampCell(MX);
        int y = ClampCell(MY);
        if (x != RectX1 || y != RectY1)
        {
            RectX1 = x;
            RectY1 = y;
            DrawGame();
            DrawRectOutline();
        }
        return 1;
    }
    FinishRect(fg, bg);
    return 1;
}

void CloseOpenEdits(const MenuItem *fg, const MenuItem *bg)
{
    if (RectActive)
    {
        FinishRect(fg, bg);
        PressSpent = MB == 1;
    }
    EndStroke();
}

void UndoOrRedo(int undo)
{
    if (!ValidLevel(Level))
    {
        return;
    }
    EndStroke();
    char background[BACKGROUND_SIZE];
    CopyText(background, sizeof background, Lvl[Level].Background);
    if (!(undo ? Undo(Level) : Redo(Level)))
    {
        DrawMsg(undo ? "Nothing to undo" : "Nothing to redo");
        return;
    }
    SetCaption();
    if (strcmp(background, Lvl[Level].Background) != 0)
    {
        ComposeBackground(&Lvl[Level]);
    }
    DrawGame();
    DrawMsg(undo ? "Undo" : "Redo");
}
