// The overview on 100 dense levels, against a whole redraw of the board from
// scratch as the yardstick (every layer of every cell drawn, as the board
// draws its first screen or a level change): opening it (all 100 thumbnails
// with their marks and numbers), a set operation with the redraw that
// follows it, the list view, and one step of the find entry. The board's
// plain DrawGame is no yardstick: it draws only what changed.
#include <benchmark/benchmark.h>

#include "level/history.h"
#include "bench/bench.h"
#include "render/render.h"
#include "ui/ui.h"

// The dense set on the screen once per process, level 0 current. The first
// drawing of the grid reads each background image once for its colour; it
// is timed here on its own, since every later one finds the colours kept.
static void SetUpOverview()
{
    static int ready = 0;
    if (ready)
    {
        return;
    }
    EnterDataDir();
    OpenEditorScreen(DenseFile());
    SetLevel(0);
    DrawGame();
    double first = TimeOnce(DrawOverview);
    FigureRow row;
    memset(&row, 0, sizeof row);
    CopyText(row.Name, sizeof row.Name, "Overview, first open of the run (images read once)");
    FormatText(row.Measured, sizeof row.Measured, "%.2f ms", first * 1e3);
    CopyText(row.Floor, sizeof row.Floor, "-");
    CopyText(row.Ratio, sizeof row.Ratio, "-");
    CopyText(row.Budget, sizeof row.Budget, "-");
    row.Verdict = -1;
    if (!getenv("OSTREL_BENCH_WINDOW"))
    {
        AddRow(&row);
    }
    ready = 1;
}

// The yardstick: the board forgotten, so every layer is drawn again.
static void WholeRedraw()
{
    ForgetBoard();
    DrawGame();
}

static void BM_OverviewOpen(benchmark::State &state)
{
    SetUpOverview();
    RunPaired(state, DrawOverview, WholeRedraw);
}
BENCHMARK(BM_OverviewOpen)->UseManualTime();

// The heaviest move: the first level to the last slot shifts all the others,
// records and histories, and the whole grid is drawn again. Every round
// moves it there and back, so the set stays as it was.
static int MovedOut = 0;

static void MoveAndRedraw()
{
    if (MovedOut)
    {
        MoveLevel(LEVEL_COUNT - 1, 0);
    }
    else
    {
        MoveLevel(0, LEVEL_COUNT - 1);
    }
    MovedOut = !MovedOut;
    DrawOverview();
}

static void BM_OverviewMove(benchmark::State &state)
{
    SetUpOverview();
    RunPaired(state, MoveAndRedraw, WholeRedraw);
}
BENCHMARK(BM_OverviewMove)->UseManualTime();

// The list view of the same set: all 100 rows with their names and marks.
static void DrawList()
{
    Ov.List = 1;
    DrawOverview();
    Ov.List = 0;
}

static void BM_OverviewListOpen(benchmark::State &state)
{
    SetUpOverview();
    RunPaired(state, DrawList, WholeRedraw);
}
BENCHMARK(BM_OverviewListOpen)->UseManualTime();

// One key of the find entry in the grid: every name is searched, case
// aside, and the two thumbnails whose highlight changes are drawn again.
// The texts alternate between one that only the last level's name holds
// (the whole set searched) and one the first level's name holds.
static int FindFar = 0;

static void FindStep()
{
    FindLevelStep(FindFar ? "LEVEL 99 WITH" : "level 0 with");
    FindFar = !FindFar;
}

static void BM_OverviewFindStep(benchmark::State &state)
{
    SetUpOverview();
    DrawOverview();
    RunPaired(state, FindStep, WholeRedraw);
    FindLevelStep("");
}
BENCHMARK(BM_OverviewFindStep)->UseManualTime();

// The heaviest block move: the first 50 levels past the other 50, and back
// in the next round, with the redraw.
static int BlockOut = 0;

static void MoveBlockAndRedraw()
{
    MoveLevels(BlockOut ? LEVEL_COUNT / 2 : 0, LEVEL_COUNT / 2, BlockOut ? 0 : LEVEL_COUNT / 2);
    BlockOut = !BlockOut;
    DrawOverview();
}

static void BM_OverviewBlockMove(benchmark::State &state)
{
    SetUpOverview();
    RunPaired(state, MoveBlockAndRedraw, WholeRedraw);
}
BENCHMARK(BM_OverviewBlockMove)->UseManualTime();
