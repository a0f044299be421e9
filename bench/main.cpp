// The benchmark runner: Google Benchmark with a reporter that also keeps the
// median of every benchmark, so that each figure can be printed beside its
// floor as a ratio with its budget.
//
// Extra flag: --ostrel_rows=FILE appends the figures of this run to FILE as
// tab-separated rows (figure, measured, floor, ratio, budget, verdict);
// tools/bench.sh gathers the rows of its runs into one table.
#include <benchmark/benchmark.h>
#include <cmath>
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

// A figure that is one benchmark's median against another's.
struct Pair
{
    const char *Name;
    const char *Subject;
    const char *Floor;
    double Budget; // the highest ratio that passes; 0 for none
};

static const Pair PAIRS[] = {
    {"DrawGame, dense level, shades on", "BM_DrawGame", "BM_DrawGame_Floor", 4.0},
    {"LoadLevels, 100 dense levels", "BM_LoadLevels", "BM_LoadLevels_Floor", 2.0},
    {"Save, 100 dense levels (fsync)", "BM_Save", "BM_Save_Floor", 2.0},
    {"WriteLevels alone, to /dev/null", "BM_WriteLevels", "BM_WriteLevels_Floor", 0},
    {"Start-up to first complete screen", "BM_Startup", "BM_Startup_Floor", 0},
};

/*==== The reporter: the console as usual, and the medians kept ====*/

struct Median
{
    double Seconds;
    int FromAggregate;
};

static std::map<std::string, Median> Medians;

class KeepingReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
        {
            if (run.error_occurred)
            {
                continue;
            }
            double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                {
                    Medians[name] = {seconds, 1};
                }
            }
            else if (!Medians.count(name) || !Medians[name].FromAggregate)
            {
                Medians[name] = {seconds, 0};
            }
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

static void AddPairRows()
{
    for (const Pair &p : PAIRS)
    {
        if (!Medians.count(p.Subject) || !Medians.count(p.Floor))
        {
            continue;
        }
        double subject = Medians[p.Subject].Seconds;
        double floor = Medians[p.Floor].Seconds;
        FigureRow row;
        memset(&row, 0, sizeof row);
        CopyText(row.Name, sizeof row.Name, p.Name);
        FormatTime(row.Measured, sizeof row.Measured, subject);
        FormatTime(row.Floor, sizeof row.Floor, floor);
        double ratio = floor > 0 ? subject / floor : INFINITY;
        FormatText(row.Ratio, sizeof row.Ratio, "%.2fx", ratio);
        if (p.Budget > 0)
        {
            FormatText(row.Budget, sizeof row.Budget, "<= %.0fx", p.Budget);
            row.Verdict = ratio <= p.Budget;
        }
        else
        {
            CopyText(row.Budget, sizeof row.Budget, "-");
            row.Verdict = -1;
        }
        Rows.push_back(row);
    }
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
