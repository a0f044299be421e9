// What the recovery journal costs a change, and how often it syncs.
//
// A change is timed as the editor makes it, bracketed by BeginChange and
// EndChange: a paint stroke over 20 cells of a dense level, and a name
// typed into a level. Each is timed with the journal on and, in the same
// round, with it off (the floor), so the difference is what the journal
// adds to the editor's own thread: copying the changed level into the
// pending buffer. The first change after a load or a save copies the whole
// set as well, timed on its own; after a load it also takes the CRC of the
// file's bytes, the version the journal is made against. The writing and syncing happen on the
// journal's thread and are never in these figures.
//
// The sync count runs a change every 5 ms for three seconds and counts
// the writer's syncs: one for the first change, then at most one a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "level/files.h"
#include "level/history.h"
#include "level/journal.h"
#include "bench/bench.h"

constexpr int STROKE_CELLS = 20;
constexpr double EXTRA_BUDGET_S = 1e-3;

static char Home[512];
static char JournalLevelFile[512];

// The dense set, with a journal of its own in the scratch folder.
static void OpenJournal()
{
    OpenSet(DenseFile());
    MarkSaved();
    ScratchPath(Home, sizeof Home, "home-tavrik");
    ScratchPath(JournalLevelFile, sizeof JournalLevelFile, "journalled.lvl");
    JournalOpen(Home, JournalLevelFile);
}

static int StrokeRound = 0;

static void PaintStroke()
{
    BeginChange(0);
    // Every round paints other codes, so every stroke really changes cells.
    char code = (char)('a' + StrokeRound++ % 20);
    for (int i = 0; i < STROKE_CELLS; i++)
    {
        Lvl[0].Cells[i][i % BOARD_H].FgSprite = (uint8_t)code;
        Lvl[0].Cells[i][i % BOARD_H].FgType = code;
    }
    EndChange();
}

static void TypeName()
{
    BeginChange(1);
    FormatText(Lvl[1].Name, sizeof Lvl[1].Name, "Renamed level %d", StrokeRound++);
    EndChange();
}

// A timed figure's row: what the journal adds to the change, with the
// change itself (journal off, same round) as the floor.
static void AddJournalRow(const char *name, benchmark::State &state)
{
    double on = state.counters["subject_s"];
    double off = state.counters["floor_s"];
    FigureRow row;
    memset(&row, 0, sizeof row);
    CopyText(row.Name, sizeof row.Name, name);
    FormatText(row.Measured, sizeof row.Measured, "%.1f us with the journal", on * 1e6);
    FormatText(row.Floor, sizeof row.Floor, "%.1f us without", off * 1e6);
    FormatText(row.Ratio, sizeof row.Ratio, "+%.1f us", (on - off) * 1e6);
    CopyText(row.Budget, sizeof row.Budget, "extra <= 1 ms");
    row.Verdict = on - off <= EXTRA_BUDGET_S;
    AddRow(&row);
}

// Times one change with the journal on against the same change with it off.
template <typename Change>
static void RunOnAndOff(benchmark::State &state, const char *name, Change change)
{
    OpenJournal();
    PaintStroke(); // the whole set goes in with the first change
    RunPaired(
        state, [&] { change(); },
        [&]
        {
            JournalOn = 0;
            change();
            JournalOn = 1;
        });
    JournalClose();
    AddJournalRow(name, state);
}

static void BM_JournalStroke(benchmark::State &state)
{
    RunOnAndOff(state, "Journal: a paint stroke of 20 cells", PaintStroke);
}
BENCHMARK(BM_JournalStroke)->UseManualTime()->Iterations(2000);

static void BM_JournalName(benchmark::State &state)
{
    RunOnAndOff(state, "Journal: a name typed", TypeName);
}
BENCHMARK(BM_JournalName)->UseManualTime()->Iterations(2000);

// The first change of a journal: after a save the next one writes the set.
static void BM_JournalFirstChange(benchmark::State &state)
{
    OpenJournal();
    RunPaired(
        state,
        [&]
        {
            JournalRemove();
            PaintStroke();
        },
        [&]
        {
            JournalRemove();
            JournalOn = 0;
            PaintStroke();
            JournalOn = 1;
        });
    JournalClose();
    AddJournalRow("Journal: the first change after a save (the whole set)", state);
}
BENCHMARK(BM_JournalFirstChange)->UseManualTime()->Iterations(300);

// The first change after a load: the set as above, and the CRC of the
// file's bytes, which a load does not take (the file is read again for it).
static void BM_JournalFirstChangeAfterLoad(benchmark::State &state)
{
    OpenJournal();
    RunPaired(
        state,
        [&]
        {
            JournalRemove();
            OwnFile.Stamp.HasCrc = 0; // as the load left it
            PaintStroke();
        },
        [&]
        {
            JournalRemove();
            JournalOn = 0;
            OwnFile.Stamp.HasCrc = 0;
            PaintStroke();
            JournalOn = 1;
        });
    JournalClose();
    AddJournalRow("Journal: the first change after a load (the set, the file's CRC)", state);
}
BENCHMARK(BM_JournalFirstChangeAfterLoad)->UseManualTime()->Iterations(300);

// The syncs of three seconds of steady changes.
static void BM_JournalSyncs(benchmark::State &state)
{
    for (auto _ : state)
    {
        OpenJournal();
        uint32_t before = JournalSyncs;
        double start = NowSeconds();
        while (NowSeconds() - start < 3.0)
        {
            PaintStroke();
            usleep(5000);
        }
        uint32_t syncs = JournalSyncs - before;
        JournalClose(); // writes the last second's changes: not counted
        FigureRow row;
        memset(&row, 0, sizeof row);
        CopyText(row.Name, sizeof row.Name, "Journal syncs in 3 s of a change every 5 ms");
        FormatText(row.Measured, sizeof row.Measured, "%u", (unsigned)syncs);
        CopyText(row.Floor, sizeof row.Floor, "-");
        CopyText(row.Ratio, sizeof row.Ratio, "-");
        CopyText(row.Budget, sizeof row.Budget, "<= 4 (one a second)");
        row.Verdict = syncs <= 4;
        AddRow(&row);
        state.counters["syncs"] = syncs;
    }
}
BENCHMARK(BM_JournalSyncs)->Iterations(1)->Unit(benchmark::kMillisecond);
