// A fast stroke against the slow one: the pointer crossing 20 cells (of a
// row, or corner to corner) between two passes of the editing loop, against
// the same 20 cells crossed one pass at a time.
//
// Each pass of a stroke paints what the pointer crossed since the last one
// (StrokeTo) and redraws the board once (DrawGame), as the editing pass
// does. The jump paints the 20 cells of the line in one pass and redraws
// once; the floor is 20 passes of one cell each. The jump may cost no more
// than its floor.
#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "render/render.h"
#include "ui/ui.h"

constexpr int ROW = 9;

static void SetUpStroke()
{
    static int ready = 0;
    if (!ready)
    {
        EnterDataDir();
        OpenEditorScreen(DenseFile());
        ready = 1;
    }
    SetLevel(0);
    SelectDensePaint();
    DrawGame();
}

// Each stroke paints another element than the one before it, so every cell
// it crosses really changes and is drawn again.
static void NextElement()
{
    static int turn = 0;
    turn = !turn;
    SelectDensePaint();
    for (int i = 1; turn && i < M_Fg.Count; i++)
    {
        if (M_Fg.Items[i].Sprite == 'c')
        {
            M_Fg.Sel = i;
        }
    }
}

// One pass that finds the pointer 19 cells on: 20 cells painted, one
// redraw. Along a row, or corner to corner (20 cells through the corners).
static void JumpAcross()
{
    EndStroke();
    NextElement();
    StrokeTo(0, ROW);
    StrokeTo(BOARD_W - 1, ROW);
    DrawGame();
}

static void JumpDiagonally()
{
    EndStroke();
    NextElement();
    StrokeTo(0, 0);
    StrokeTo(BOARD_W - 1, BOARD_H - 1);
    DrawGame();
}

// The same cells crossed one cell a pass.
static void StepAcross()
{
    EndStroke();
    NextElement();
    for (int x = 0; x < BOARD_W; x++)
    {
        StrokeTo(x, ROW);
        DrawGame();
    }
}

static void StepDiagonally()
{
    EndStroke();
    NextElement();
    for (int i = 0; i < BOARD_W; i++)
    {
        StrokeTo(i, i);
        DrawGame();
    }
}

static void BM_StrokeJump(benchmark::State &state)
{
    SetUpStroke();
    RunPaired(state, JumpAcross, StepAcross);
    EndStroke();
}
BENCHMARK(BM_StrokeJump)->UseManualTime();

static void BM_StrokeJumpDiagonal(benchmark::State &state)
{
    SetUpStroke();
    RunPaired(state, JumpDiagonally, StepDiagonally);
    EndStroke();
}
BENCHMARK(BM_StrokeJumpDiagonal)->UseManualTime();
