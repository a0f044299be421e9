// Memory: peak resident size after activating every level against after
// activating one.
//
// Run it in a process of its own (tools/bench.sh does): the peak is the
// process's high-water mark, which earlier benchmarks would have raised.
// Each activation composes the background anew, so only the current level
// needs a surface; the growth from one level to all hundred should be small.
#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "render/render.h"

// The high-water mark of the resident size, in KiB.
static long PeakResidentKiB()
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
    {
        return -1;
    }
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, f))
    {
        if (strncmp(line, "VmHWM:", 6) == 0)
        {
            kib = atol(line + 6);
        }
    }
    fclose(f);
    return kib;
}

static void BM_Memory_AllLevels(benchmark::State &state)
{
    EnterDataDir();
    long one = 0, all = 0;
    for (auto _ : state)
    {
        OpenEditorScreen(DenseFile());
        SetLevel(0);
        DrawGame();
        one = PeakResidentKiB();
        // Twice through the set, as a user paging up and back down would.
        for (int i = 1; i < LEVEL_COUNT; i++)
        {
            SetLevel(i);
            DrawGame();
        }
        for (int i = LEVEL_COUNT - 1; i >= 0; i--)
        {
            SetLevel(i);
            DrawGame();
        }
        all = PeakResidentKiB();
    }
    double growth = (all - one) / 1024.0;
    state.counters["one_MiB"] = one / 1024.0;
    state.counters["all_MiB"] = all / 1024.0;
    state.counters["growth_MiB"] = growth;
    FigureRow row;
    memset(&row, 0, sizeof row);
    CopyText(row.Name, sizeof row.Name, "Peak RSS, all 100 levels activated vs one");
    FormatText(row.Measured, sizeof row.Measured, "%.1f MiB", all / 1024.0);
    FormatText(row.Floor, sizeof row.Floor, "%.1f MiB", one / 1024.0);
    FormatText(row.Ratio, sizeof row.Ratio, "+%.2f MiB", growth);
    CopyText(row.Budget, sizeof row.Budget, "growth <= 4 MB (3.81 MiB)");
    row.Verdict = (all - one) * 1024.0 <= 4e6;
    AddRow(&row);
}
BENCHMARK(BM_Memory_AllLevels)->Iterations(1)->Unit(benchmark::kMillisecond);
