// The editing tools beyond painting one cell: paint strokes as one step of
// the level's history, undo and redo, the rectangle fill and the flood fill.
// What a tool writes into each cell is the brush's (brush.cpp).
//
// Every change of a level goes into its history as one step: a paint stroke
// from press to release however many cells it crossed, a message id, a
// rectangle, a flood. A step is kept only when the record really changed.
#include <SDL_gfxPrimitives.h>

#include "level/history.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== State of the tools: reset when the stroke or the drag ends ====*/

static int StrokeOpen = 0; // a left-button stroke's change is open
static int RectActive = 0; // a rectangle is being dragged
static int RectX0, RectY0; // the cell where the drag began
static int RectX1, RectY1; // the cell the pointer is over now
static int PressSpent = 0; // the held press closed its rectangle early

/*==== The last cell of each stroke: reset when it ends or leaves the board ====*/

static int StrokeX = -1, StrokeY = -1; // the cell the held left button painted last; -1 none
static int SweepX = -1, SweepY = -1;   // the cell held Shift cleared last; -1 none

// The cells between two corners, in order.
struct CellSpan
{
    int Left, Top, Right, Bottom;
};

static CellSpan SpanOf(int x0, int y0, int x1, int y1)
{
    CellSpan span;
    span.Left = x0 < x1 ? x0 : x1;
    span.Right = x0 < x1 ? x1 : x0;
    span.Top = y0 < y1 ? y0 : y1;
    span.Bottom = y0 < y1 ? y1 : y0;
    return span;
}

void ResetEditTools()
{
    StrokeOpen = 0;
    RectActive = 0;
    PressSpent = 0;
    StrokeX = SweepX = -1;
}

void BeginPassChange()
{
    if (!StrokeOpen && ValidLevel(Level))
    {
        BeginChange(Level);
    }
}

int StrokeGoesOn()
{
    return MB == 1 || (Shift && PointerOnScreen() && OnBoard(MX, MY));
}

void EndPassChange()
{
    // While the stroke goes on, its cells are one step.
    if (StrokeGoesOn())
    {
        StrokeOpen = 1;
        return;
    }
    EndStroke();
}

void EndStroke()
{
    StrokeOpen = 0;
    StrokeX = -1;
    EndChange();
}

/*==== Strokes: every cell between two passes ====*/

static int IsBoardCell(int x, int y)
{
    return x >= 0 && y >= 0 && x < BOARD_W && y < BOARD_H;
}

int LineCells(int x0, int y0, int x1, int y1, int cells[][2])
{
    // Between two board cells the line holds at most LINE_CELLS - 1 cells.
    if (!IsBoardCell(x0, y0) || !IsBoardCell(x1, y1))
    {
        return 0;
    }
    int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    int dy = y1 > y0 ? y1 - y0 : y0 - y1;
    int sx = x1 > x0 ? 1 : -1;
    int sy = y1 > y0 ? 1 : -1;
    int x = x0;
    int y = y0;
    int n = 0;
    // ix and iy count the column and row edges crossed so far. The segment
    // from centre to centre meets the next column edge at parameter
    // (2 ix + 1) / (2 dx) and the next row edge at (2 iy + 1) / (2 dy); the
    // smaller comes first, and both at once is a corner, passed diagonally.
    for (int ix = 0, iy = 0; ix < dx || iy < dy;)
    {
        long order = (long)(2 * ix + 1) * dy - (long)(2 * iy + 1) * dx;
        if (order <= 0)
        {
            x += sx;
            ix++;
        }
        if (order >= 0)
        {
            y += sy;
            iy++;
        }
        cells[n][0] = x;
        cells[n][1] = y;
        n++;
    }
    return n;
}

// Applies paint to each cell from the stroke's last cell (*lastX, *lastY),
// which has had it already, along the line to (x, y); with no last cell, to
// (x, y) alone. (x, y) becomes the last cell.
static void AlongStroke(int *lastX, int *lastY, int x, int y, void (*paint)(int x, int y))
{
    int cells[LINE_CELLS][2];
    int n = 1;
    cells[0][0] = x;
    cells[0][1] = y;
    if (*lastX >= 0 && (*lastX != x || *lastY != y))
    {
        n = LineCells(*lastX, *lastY, x, y, cells);
    }
    for (int i = 0; i < n; i++)
    {
        paint(cells[i][0], cells[i][1]);
    }
    *lastX = x;
    *lastY = y;
}

void StrokeTo(int x, int y)
{
    if (!ValidLevel(Level) || !IsBoardCell(x, y))
    {
        return;
    }
    AlongStroke(&StrokeX, &StrokeY, x, y, PaintBrushAt);
}

static void ClearMsgId(int x, int y)
{
    Lvl[Level].Cells[x][y].MsgId = -1;
}

void SweepTo(int x, int y)
{
    if (!ValidLevel(Level) || !IsBoardCell(x, y))
    {
        return;
    }
    AlongStroke(&SweepX, &SweepY, x, y, ClearMsgId);
}

void StrokesLeftBoard()
{
    StrokeX = SweepX = -1;
}

void SweepEnded()
{
    SweepX = -1;
}

// The brush's cell for board cell (x, y) of a fill: the selected elements,
// or the stamp's pattern laid from (originX, originY) and repeated.
static void PaintFilled(int x, int y, int originX, int originY, const MenuItem *fg,
                        const MenuItem *bg)
{
    LvlCell *cell = &Lvl[Level].Cells[x][y];
    if (StampHeld())
    {
        PaintStampCell(cell, StampPatternAt(x - originX, y - originY));
        return;
    }
    PaintCell(cell, fg, bg);
}

void FillRect(int x0, int y0, int x1, int y1, const MenuItem *fg, const MenuItem *bg)
{
    if (!ValidLevel(Level))
    {
        return;
    }
    // A stamp repeats from the first corner, its top-left cell there.
    int originX = ClampCell(x0);
    int originY = ClampCell(y0);
    CellSpan span = SpanOf(originX, originY, ClampCell(x1), ClampCell(y1));
    for (int x = span.Left; x <= span.Right; x++)
    {
        for (int y = span.Top; y <= span.Bottom; y++)
        {
            PaintFilled(x, y, originX, originY, fg, bg);
        }
    }
}

static int SameCodes(const LvlCell *a, const LvlCell *b)
{
    return a->FgSprite == b->FgSprite && a->FgType == b->FgType && a->BgSprite == b->BgSprite &&
           a->BgType == b->BgType;
}

// Marks in area every cell of the 4-connected area of cells whose four
// codes equal those of cell (x, y); returns how many there are.
static int FindArea(int x, int y, Uint8 area[BOARD_W][BOARD_H])
{
    const LvlRec *rec = &Lvl[Level];
    const LvlCell like = rec->Cells[x][y];
    memset(area, 0, BOARD_W * BOARD_H);
    // Each cell enters the queue at most once, when it is marked.
    static int queue[BOARD_W * BOARD_H];
    int head = 0;
    int tail = 0;
    area[x][y] = 1;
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
            if (nx < 0 || ny < 0 || nx >= BOARD_W || ny >= BOARD_H || area[nx][ny] ||
                !SameCodes(&rec->Cells[nx][ny], &like))
            {
                continue;
            }
            area[nx][ny] = 1;
            queue[tail++] = nx * BOARD_H + ny;
        }
    }
    return tail;
}

void FloodFill(int x, int y, const MenuItem *fg, const MenuItem *bg)
{
    if (!ValidLevel(Level) || x < 0 || y < 0 || x >= BOARD_W || y >= BOARD_H)
    {
        return;
    }
    // The area is found whole before any cell is painted: a stamp's pattern
    // may hold cells like the ones being filled.
    static Uint8 area[BOARD_W][BOARD_H];
    FindArea(x, y, area);
    // A stamp's pattern is aligned so that the cell under the pointer holds
    // the cell where its capture began.
    int originX = x - StampAnchorX();
    int originY = y - StampAnchorY();
    for (int cx = 0; cx < BOARD_W; cx++)
    {
        for (int cy = 0; cy < BOARD_H; cy++)
        {
            if (area[cx][cy])
            {
                PaintFilled(cx, cy, originX, originY, fg, bg);
            }
        }
    }
}

// The rectangle being dragged, outlined over the board in two colours so it
// shows on dark and light elements alike. Only the outline's span is
// pushed; the next redraw of the board finds it and draws over it.
static void DrawRectOutline()
{
    DrawCellOutline(RectX0, RectY0, RectX1, RectY1);
    CellSpan span = SpanOf(RectX0, RectY0, RectX1, RectY1);
    PushPicture(CELL * span.Left, CELL * span.Top, CELL * (span.Right - span.Left + 1),
                CELL * (span.Bottom - span.Top + 1));
}

int RectDragActive()
{
    return RectActive;
}

// Fills the rectangle being dragged as one step and ends the drag. With
// both palettes kept nothing paints, and the status line says so.
static void FinishRect(const MenuItem *fg, const MenuItem *bg)
{
    RectActive = 0;
    if (NothingPaints())
    {
        DrawMsg(BOTH_KEPT);
        DrawGame();
        return;
    }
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
        if (!fresh || !Ctrl || !PointerOnScreen() || !OnBoard(MX, MY) || !ValidLevel(Level))
        {
            return 0;
        }
        RectActive = 1;
        RectX0 = RectX1 = MX / CELL;
        RectY0 = RectY1 = MY / CELL;
        MBlock = 1;
        DrawGame();
        DrawRectOutline();
        return 1;
    }
    if (MB == 1)
    {
        // Past the board's edge the rectangle stops at the edge.
        int x = ClampCell(MX / CELL);
        int y = ClampCell(MY / CELL);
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

// A quit request closes what the held button has open before it asks.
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
        DrawMsg(undo ? CANT_UNDO : CANT_REDO);
        return;
    }
    SetCaption();
    if (strcmp(background, Lvl[Level].Background) != 0)
    {
        ComposeBackground(&Lvl[Level]);
    }
    // The board and the word reach the window in one go, the board first.
    HoldPushes();
    DrawGame();
    DrawMsg(undo ? UNDONE : REDONE);
    ReleasePushes();
}
