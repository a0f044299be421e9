// The benchmark runner: Google Benchmark with a reporter that also keeps the
// counters of the paired figures, so that each can be printed beside its
// floor as a ratio with its budget.
//
// Extra flag: --ostrel_rows=FILE appends the figures of this run to FILE as
// tab-separated rows (figure, measured, floor, ratio, budget, verdict);
// tools/bench.sh gathers the rows of its runs into one table.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench.h"

/*==== The rows: filled by the benchmarks and by the pairs below ====*/

static std::vector<FigureRow> Rows;

void AddRow(const FigureRow *row)
{
    Rows.push_back(*row);
}

// A figure timed side by side with its floor (RunPaired): its row comes
// from the counters of the benchmark's final run.
struct Pair
{
    const char *Name;
    const char *Benchmark;
    double Budget;  // the highest ratio that passes; 0 for none
    double Seconds; // the most the figure itself may take as well; 0 for no such limit
    // The budget holds in the real X window only: the floor is cells blitted
    // and pushed, and the dummy display's push shows nothing and costs
    // nothing, so there the floor is a bare memory copy that no redraw of
    // the same cells can come near. Such a row is measured on the dummy
    // display too, but gets its verdict in the window.
    int WindowOnly;
};

static const Pair PAIRS[] = {
    {"DrawGame, dense level, shades on", "BM_DrawGame", 4.0, 0, 0},
    {"Click on a cell, dense level, scale 1, against the cell blitted and pushed",
     "BM_BoardClickScale1", 1.5, 0, 1},
    {"Click on a cell, dense level, scale 2, against the cell blitted and pushed",
     "BM_BoardClickScale2", 1.5, 0, 1},
    {"Click on a cell, dense level, scale 3, against the cell blitted and pushed",
     "BM_BoardClickScale3", 1.5, 0, 1},
    {"Whole redraw, dense level, against 400 opaque blits and one push", "BM_BoardWhole", 1.5, 0,
     0},
    {"Stroke of 20 cells, against the 20 cells blitted and pushed", "BM_BoardStroke", 1.5, 0, 1},
    {"Flood fill of the whole board, against 400 opaque blits and one push", "BM_BoardFlood", 1.5,
     0, 1},
    {"Undo of a 400-cell change, against 400 opaque blits and one push", "BM_BoardUndo", 1.5, 0, 1},
    {"LoadLevels, 100 dense levels", "BM_LoadLevels", 2.0, 0, 0},
    {"Save, 100 dense levels (fsync)", "BM_Save", 2.0, 0, 0},
    {"WriteLevels alone, into memory", "BM_WriteLevels", 0, 0, 0},
    {"Start-up to first complete screen", "BM_Startup", 0, 0, 0},
    {"Start-up at scale 3 against scale 1", "BM_StartupScale3", 0, 0, 0},
    {"Start-up at scale 3 against scale 1", "BM_WindowStartupScale3", 1.2, 0, 0},
    {"Library alone: window and one full push at scale 3 against scale 1",
     "BM_WindowStartupBareScale3", 0, 0, 0},
    {"Overview open, 100 dense levels, against a whole redraw", "BM_OverviewOpen", 4.0, 0.015, 0},
    {"Overview: level 0 moved to slot 99 and redrawn, against a whole redraw", "BM_OverviewMove",
     4.0, 0.015, 0},
    {"Stroke: 20 cells of a row in one pass, against 20 one-cell passes", "BM_StrokeJump", 1.0, 0,
     0},
    {"Stroke: 20 cells corner to corner in one pass, against 20 one-cell passes",
     "BM_StrokeJumpDiagonal", 1.0, 0, 0},
    {"Overview list view open, 100 dense levels, against a whole redraw", "BM_OverviewListOpen",
     4.0, 0.015, 0},
    {"Overview find step: every name searched, two slots redrawn", "BM_OverviewFindStep", 0, 0.002,
     0},
    {"Overview: levels 0-49 moved past 50-99 and redrawn, against a whole redraw",
     "BM_OverviewBlockMove", 4.0, 0.015, 0},
};

/*==== The reporter: the console as usual, and the paired counters kept ====*/

struct PairResult
{
    double Subject, Floor, Ratio;
};

static std::map<std::string, PairResult> Results;

class KeepingReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
        {
            if (run.error_occurred || run.run_type != Run::RT_Iteration ||
                !run.counters.count("ratio"))
            {
                continue;
            }
            PairResult r;
            r.Subject = run.counters.at("subject_s").value;
            r.Floor = run.counters.at("floor_s").value;
            r.Ratio = run.counters.at("ratio").value;
            Results[run.run_name.function_name] = r;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

static void FormatTime(char *out, size_t size, double seconds)
{
    if (seconds >= 1e-3)
    {
        FormatText(out, size, "%.2f ms", seconds * 1e3);
    }
    else if (seconds >= 1e-6)
    {
        FormatText(out, size, "%.1f us", seconds * 1e6);
    }
    else
    {
        FormatText(out, size, "%.0f ns", seconds * 1e9);
    }
}

// The paired figures come first in a run's rows, before those the
// benchmarks added themselves.
static void AddPairRows()
{
    std::vector<FigureRow> pairs;
    for (const Pair &p : PAIRS)
    {
        if (!Results.count(p.Benchmark))
        {
            continue;
        }
        const PairResult &r = Results[p.Benchmark];
        FigureRow row;
        memset(&row, 0, sizeof row);
        if (getenv("OSTREL_BENCH_WINDOW"))
        {
            FormatText(row.Name, sizeof row.Name, "%s, real X window", p.Name);
        }
        else
        {
            CopyText(row.Name, sizeof row.Name, p.Name);
        }
        FormatTime(row.Measured, sizeof row.Measured, r.Subject);
        FormatTime(row.Floor, sizeof row.Floor, r.Floor);
        FormatText(row.Ratio, sizeof row.Ratio, "%.2fx", r.Ratio);
        if (p.WindowOnly && !getenv("OSTREL_BENCH_WINDOW"))
        {
            FormatText(row.Budget, sizeof row.Budget, "<= %gx in the real X window", p.Budget);
            row.Verdict = -1;
        }
        else if (p.Budget > 0 && p.Seconds > 0)
        {
            FormatText(row.Budget, sizeof row.Budget, "<= %.0fx and <= %.0f ms", p.Budget,
                       p.Seconds * 1e3);
            row.Verdict = r.Ratio <= p.Budget && r.Subject <= p.Seconds;
        }
        else if (p.Seconds > 0)
        {
            FormatText(row.Budget, sizeof row.Budget, "<= %g ms", p.Seconds * 1e3);
            row.Verdict = r.Subject <= p.Seconds;
        }
        else if (p.Budget > 0)
        {
            FormatText(row.Budget, sizeof row.Budget, "<= %gx", p.Budget);
            row.Verdict = r.Ratio <= p.Budget;
        }
        else
        {
            CopyText(row.Budget, sizeof row.Budget, "-");
            row.Verdict = -1;
        }
        pairs.push_back(row);
    }
    Rows.insert(Rows.begin(), pairs.begin(), pairs.end());
}

static void PrintRows(FILE *f)
{
    for (const FigureRow &r : Rows)
    {
        const char *verdict = r.Verdict < 0 ? "-" : (r.Verdict ? "PASS" : "MISS");
        fprintf(f, "%s\t%s\t%s\t%s\t%s\t%s\n", r.Name, r.Measured, r.Floor, r.Ratio, r.Budget,
                verdict);
    }
}

int main(int argc, char **argv)
{
    const char *rowsFile = nullptr;
    std::vector<char *> args;
    for (int i = 0; i < argc; i++)
    {
        if (strncmp(argv[i], "--ostrel_rows=", 14) == 0)
        {
            rowsFile = argv[i] + 14;
        }
        else
        {
            args.push_back(argv[i]);
        }
    }
    int count = (int)args.size();
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
    {
        return 2;
    }
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    AddPairRows();
    PrintRows(stdout);
    if (rowsFile)
    {
        FILE *f = fopen(rowsFile, "a");
        if (!f)
        {
            fprintf(stderr, "cannot append to %s\n", rowsFile);
            return 1;
        }
        PrintRows(f);
        fclose(f);
    }
    return 0;
}
