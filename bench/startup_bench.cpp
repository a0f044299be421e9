// Start-up to the first complete screen, against opening the window alone.
//
// The editor runs in-process on the dummy driver with the shipped data:
// paths, settings, command line, the library and the window, sprites, the
// level file, the shade layer, the palettes, and the editing loop's start,
// which draws the board, both palettes, the command bar and the status
// line. The first time the loop looks for input, the screen is complete:
// the clock stops there and the run is told to quit. The floor is SDL_Init
// and SDL_SetVideoMode alone. Each repetition is its own library session.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

#include "bench/bench.h"

static double FirstScreen = 0;
static double StartupSeconds = 0;

static void DeliverClose()
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    if (E_FILTER(&e))
    {
        SDL_PushEvent(&e);
    }
}

// Runs at the first pump or poll of the editing loop, and at every one
// after it: asks to quit (twice, should the unsaved guard ask).
static void AtFirstLook()
{
    if (FirstScreen == 0)
    {
        FirstScreen = NowSeconds();
    }
    DeliverClose();
}

// One start of the editor to its first complete screen, and its shutdown;
// with a scale above 1 the window is that many times as large.
static void StartEditor(int scale = 1)
{
    static char name[] = "ostrel";
    static char option[] = "--scale";
    static char value[2] = "1";
    static char *argv[] = {name, option, value, nullptr};
    value[0] = (char)('0' + scale);
    Scale = 1;
    CommandScale = -1;
    ResetInput();
    PumpHook = AtFirstLook;
    PollHook = AtFirstLook;
    FirstScreen = 0;
    double start = NowSeconds();
    RunEditor(3, argv);
    PumpHook = nullptr;
    PollHook = nullptr;
    StartupSeconds = FirstScreen - start;
    SDL_Quit();
}

static void OpenWindowOnly()
{
    double start = NowSeconds();
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Surface *s = SDL_SetVideoMode(440, 410, 32, SDL_HWSURFACE | SDL_HWPALETTE | SDL_SRCALPHA);
    benchmark::DoNotOptimize(s);
    StartupSeconds = NowSeconds() - start;
    SDL_Quit();
}

// The pair is timed by hand: each side stops its clock before the shutdown.
static void BM_Startup(benchmark::State &state)
{
    EnterDataDir();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("HOME", ScratchDir(), 1); // no personal settings in the figure
    std::vector<double> a, b, ratio;
    int round = 0;
    for (auto _ : state)
    {
        double ta, tb;
        if (round++ % 2 == 0)
        {
            StartEditor();
            ta = StartupSeconds;
            OpenWindowOnly();
            tb = StartupSeconds;
        }
        else
        {
            OpenWindowOnly();
            tb = StartupSeconds;
            StartEditor();
            ta = StartupSeconds;
        }
        state.SetIterationTime(ta);
        a.push_back(ta);
        b.push_back(tb);
        ratio.push_back(ta / tb);
    }
    int n = (int)a.size();
    state.counters["subject_s"] = Percentile(a.data(), n, 0.5);
    state.counters["floor_s"] = Percentile(b.data(), n, 0.5);
    state.counters["ratio"] = Percentile(ratio.data(), n, 0.5);
}
BENCHMARK(BM_Startup)->UseManualTime()->Unit(benchmark::kMillisecond);

// Start-up with a window three times as large, against start-up at scale 1,
// side by side: what the larger window and the enlarged first screen cost.
static void BM_StartupScale3(benchmark::State &state)
{
    EnterDataDir();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("HOME", ScratchDir(), 1);
    std::vector<double> a, b, ratio;
    int round = 0;
    for (auto _ : state)
    {
        double ta, tb;
        if (round++ % 2 == 0)
        {
            StartEditor(3);
            ta = StartupSeconds;
            StartEditor(1);
            tb = StartupSeconds;
        }
        else
        {
            StartEditor(1);
            tb = StartupSeconds;
            StartEditor(3);
            ta = StartupSeconds;
        }
        state.SetIterationTime(ta);
        a.push_back(ta);
        b.push_back(tb);
        ratio.push_back(ta / tb);
    }
    Scale = 1;
    int n = (int)a.size();
    state.counters["subject_s"] = Percentile(a.data(), n, 0.5);
    state.counters["floor_s"] = Percentile(b.data(), n, 0.5);
    state.counters["ratio"] = Percentile(ratio.data(), n, 0.5);
}
BENCHMARK(BM_StartupScale3)->UseManualTime()->Unit(benchmark::kMillisecond);
