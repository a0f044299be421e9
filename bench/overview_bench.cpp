// The overview on 100 dense levels, against the board's own DrawGame as the
// yardstick: opening it (all 100 thumbnails with their marks and numbers),
// and a set operation with the redraw that follows it.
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

static void BM_OverviewOpen(benchmark::State &state)
{
    SetUpOverview();
    RunPaired(state, DrawOverview, DrawGame);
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
    RunPaired(state, MoveAndRedraw, DrawGame);
}
BENCHMARK(BM_OverviewMove)->UseManualTime();
