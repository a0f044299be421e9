// The board view on the densest level against its floor.
//
// DrawGame redraws the whole board from the record on every change. Its
// floor is what no redraw of the whole board can avoid: one blit of the
// composed background, one blit of the shade layer and one update of the
// 400x400 board. Everything above that is the cost of the 1,200 sprite
// blits, the shade fills and the labels.
#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "level/history.h"
#include "render/render.h"
#include "ui/ui.h"

// Opens the screen with the dense set once per process; level 0 current.
static void SetUpBoard()
{
    static int ready = 0;
    if (!ready)
    {
        EnterDataDir();
        OpenEditorScreen(DenseFile());
        ready = 1;
    }
    SetLevel(0);
    DrawGame();
}

static void DrawFloor()
{
    SDL_Rect at = {0, 0, 0, 0};
    SDL_BlitSurface(Lvl[Level].BgSurf, nullptr, screen, &at);
    at.x = at.y = 0;
    SDL_BlitSurface(Sh, nullptr, screen, &at);
    PushPicture(0, 0, 400, 400);
}

static void BM_DrawGame(benchmark::State &state)
{
    SetUpBoard();
    if (!Lvl[Level].BgSurf || !Sh)
    {
        state.SkipWithError("no background surface or shade layer");
        return;
    }
    RunPaired(state, DrawGame, DrawFloor);
}
BENCHMARK(BM_DrawGame)->UseManualTime();

/*==== Edits against the cells they change, blitted and pushed alone ====*/

// The board's figures at each scale: an edit timed against its floor, the
// same cells blitted from an opaque tile and pushed, as no redraw of them
// can cost less. A whole redraw's floor is the 400 cells blitted and the
// board pushed once.

static SDL_Surface *Tile = nullptr; // an opaque cell-sized tile in the screen's format
static int OpenScale = 0;           // the scale the screen was last opened at
static int Next = 0;                // the cell the next edit changes
static MenuItem PaintItems[2][2];   // two foreground and background pairs to alternate

// Opens the dense set at the given scale (once per scale), level 0 drawn.
static void SetUpAt(int scale)
{
    if (OpenScale != scale)
    {
        EnterDataDir();
        Scale = scale;
        OpenEditorScreen(DenseFile());
        OpenScale = scale;
        if (Tile)
        {
            SDL_FreeSurface(Tile);
        }
        const SDL_PixelFormat *f = screen->format;
        Tile = SDL_CreateRGBSurface(SDL_SWSURFACE, CELL, CELL, f->BitsPerPixel, f->Rmask, f->Gmask,
                                    f->Bmask, 0);
        SDL_FillRect(Tile, nullptr, SDL_MapRGB(Tile->format, 90, 120, 60));
        const Uint8 codes[2][2] = {{'X', '#'}, {'c', 'T'}};
        for (int i = 0; i < 2; i++)
        {
            memset(PaintItems[i], 0, sizeof PaintItems[i]);
            PaintItems[i][0].Sprite = codes[i][0];
            PaintItems[i][0].Type = (char)codes[i][0];
            PaintItems[i][1].Sprite = codes[i][1];
            PaintItems[i][1].Type = (char)codes[i][1];
        }
    }
    SetLevel(0);
    DrawGame();
}

static void BlitCell(int x, int y)
{
    SDL_Rect at = {(Sint16)(CELL * x), (Sint16)(CELL * y), 0, 0};
    SDL_BlitSurface(Tile, nullptr, screen, &at);
}

static void PushCell(int x, int y)
{
    PushPicture(CELL * x, CELL * y, CELL, CELL);
}

// Paints cell k of the board (column by column) with one of the two pairs.
static void PaintAt(int k)
{
    const MenuItem *pair = PaintItems[(k / (BOARD_W * BOARD_H)) % 2 ? 0 : 1];
    PaintCell(&Lvl[Level].Cells[(k / BOARD_H) % BOARD_W][k % BOARD_H], &pair[0], &pair[1]);
}

static void ClickOnCell()
{
    int k = Next++;
    BeginChange(Level);
    PaintAt(k);
    EndChange();
    DrawGame();
}

static void CellFloor()
{
    int k = Next;
    BlitCell((k / BOARD_H) % BOARD_W, k % BOARD_H);
    PushCell((k / BOARD_H) % BOARD_W, k % BOARD_H);
}

static void BoardFloor()
{
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            BlitCell(x, y);
        }
    }
    PushPicture(0, 0, BOARD_PIXELS, BOARD_PIXELS);
}

static void ClickAt(benchmark::State &state, int scale)
{
    SetUpAt(scale);
    RunPaired(state, ClickOnCell, CellFloor);
}

static void BM_BoardClickScale1(benchmark::State &state)
{
    ClickAt(state, 1);
}
static void BM_BoardClickScale2(benchmark::State &state)
{
    ClickAt(state, 2);
}
static void BM_BoardClickScale3(benchmark::State &state)
{
    ClickAt(state, 3);
}
BENCHMARK(BM_BoardClickScale1)->UseManualTime();
BENCHMARK(BM_BoardClickScale2)->UseManualTime();
BENCHMARK(BM_BoardClickScale3)->UseManualTime();

// A dialog closed, the overview left, the first screen: the board drawn
// over by something else, then drawn again whole.
static void DrawnOver()
{
    SDL_Rect board = {0, 0, BOARD_PIXELS, BOARD_PIXELS};
    SDL_FillRect(screen, &board, SDL_MapRGB(screen->format, 0, 0, 0));
    MarkBoardForeign(0, 0, BOARD_PIXELS, BOARD_PIXELS);
}

static void BM_BoardWhole(benchmark::State &state)
{
    SetUpAt(1);
    RunPreparedPair(state, DrawnOver, DrawGame, BoardFloor);
}
BENCHMARK(BM_BoardWhole)->UseManualTime();

// A stroke over 20 cells, one pass (paint, redraw) for each.
static void Stroke20()
{
    int k0 = Next;
    Next += 20;
    BeginChange(Level);
    for (int i = 0; i < 20; i++)
    {
        PaintAt(k0 + i);
        DrawGame();
    }
    EndChange();
}

static void Stroke20Floor()
{
    for (int i = 0; i < 20; i++)
    {
        int k = Next + i;
        BlitCell((k / BOARD_H) % BOARD_W, k % BOARD_H);
        PushCell((k / BOARD_H) % BOARD_W, k % BOARD_H);
    }
}

static void BM_BoardStroke(benchmark::State &state)
{
    SetUpAt(1);
    RunPaired(state, Stroke20, Stroke20Floor);
}
BENCHMARK(BM_BoardStroke)->UseManualTime();

// The flood fill of a board whose cells all hold the same: every cell.
static int FloodRound = 0;

static void UniformBoard()
{
    const MenuItem *pair = PaintItems[FloodRound % 2];
    BeginChange(Level);
    FillRect(0, 0, BOARD_W - 1, BOARD_H - 1, &pair[0], &pair[1]);
    EndChange();
    DrawGame();
}

static void FloodWhole()
{
    const MenuItem *pair = PaintItems[(FloodRound + 1) % 2];
    BeginChange(Level);
    FloodFill(BOARD_W / 2, BOARD_H / 2, &pair[0], &pair[1]);
    EndChange();
    DrawGame();
}

static void BM_BoardFlood(benchmark::State &state)
{
    SetUpAt(1);
    RunPreparedPair(state, UniformBoard, FloodWhole, BoardFloor);
    SetLevel(0);
}
BENCHMARK(BM_BoardFlood)->UseManualTime();

// Undo of a change of all 400 cells: the board filled, then taken back.
static void FillWhole()
{
    const MenuItem *pair = PaintItems[FloodRound++ % 2];
    BeginChange(Level);
    FillRect(0, 0, BOARD_W - 1, BOARD_H - 1, &pair[0], &pair[1]);
    EndChange();
    DrawGame();
}

static void UndoWhole()
{
    UndoOrRedo(1);
}

static void BM_BoardUndo(benchmark::State &state)
{
    SetUpAt(1);
    RunPreparedPair(state, FillWhole, UndoWhole, BoardFloor);
}
BENCHMARK(BM_BoardUndo)->UseManualTime();
