// Shared pieces of the benchmark suite: the figures table that the custom
// main prints, the synthetic level sets, scratch files and clocks.
#pragma once

#include <SDL.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "app/app.h"

/*==== main.cpp: the figures ====*/

// A measured figure that is no plain pair of timings (latency, memory):
// the benchmark that measured it fills one of these, main prints it.
struct FigureRow
{
    char Name[96];
    char Measured[64];
    char Floor[64];
    char Ratio[32];
    char Budget[48];
    int Verdict; // 1 pass, 0 miss, -1 no budget
};

// Adds a finished row to the table printed at the end of the run.
void AddRow(const FigureRow *row);

/*==== sets.cpp: level sets and scratch files ====*/

// Fills all 100 records densely: every cell with a foreground and a
// background element from the palettes (or fixed codes before they exist),
// a message id on every seventh cell, names, passwords, time limits,
// backgrounds from the shipped list and all ten messages.
void FillDenseSet();

// A scratch folder for this run (removed at exit) and a path inside it.
const char *ScratchDir();
void ScratchPath(char *out, size_t size, const char *name);

// Writes the dense set to the scratch folder once and returns its path.
const char *DenseFile();

// Enters the shipped data folder, as the editor runs in it.
void EnterDataDir();

// Opens the headless 32-bit screen (a real X window instead when
// OSTREL_BENCH_WINDOW is set) and loads what the editor loads at start:
// sprites, the given level file, shade layer, palettes and bars.
void OpenEditorScreen(const char *levelFile);

// Selects a wall in the foreground palette and the first element past
// "None" in the background one, so that clicks paint and the level stays
// dense (with "None" selected every click would empty a cell).
void SelectDensePaint();

// Monotonic clock in seconds.
double NowSeconds();

// Median and 99th percentile of n samples (sorted in place).
double Percentile(double *samples, int n, double p);

/*==== Paired timing ====*/

// Times one call of fn in seconds.
template <typename Fn> double TimeOnce(Fn fn)
{
    double start = NowSeconds();
    fn();
    return NowSeconds() - start;
}

// Runs a figure and its floor side by side: every iteration times one call
// of each, in alternating order, so that a slow moment of the machine hits
// both. The iteration time is the subject's; the counters carry the medians
// of both and the median of the per-round ratios, which main turns into the
// figure's row. Before each timed run of either, untimed, prepare puts back
// what the subject needs (a board drawn over, a change to take back) and
// costs neither figure anything.
template <typename Prepare, typename Subject, typename Floor>
void RunPreparedPair(benchmark::State &state, Prepare prepare, Subject subject, Floor floor)
{
    std::vector<double> a, b, ratio;
    int round = 0;
    for (auto _ : state)
    {
        double ta, tb;
        if (round++ % 2 == 0)
        {
            prepare();
            ta = TimeOnce(subject);
            prepare();
            tb = TimeOnce(floor);
        }
        else
        {
            prepare();
            tb = TimeOnce(floor);
            prepare();
            ta = TimeOnce(subject);
        }
        state.SetIterationTime(ta);
        a.push_back(ta);
        b.push_back(tb);
        ratio.push_back(tb > 0 ? ta / tb : 0);
    }
    int n = (int)a.size();
    state.counters["subject_s"] = Percentile(a.data(), n, 0.5);
    state.counters["floor_s"] = Percentile(b.data(), n, 0.5);
    state.counters["ratio"] = Percentile(ratio.data(), n, 0.5);
}

// RunPreparedPair with nothing to put back between runs.
template <typename Subject, typename Floor>
void RunPaired(benchmark::State &state, Subject subject, Floor floor)
{
    RunPreparedPair(
        state, [] {}, subject, floor);
}
