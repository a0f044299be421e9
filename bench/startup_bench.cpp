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
static void StartEditor(int scale)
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
            StartEditor(1);
            ta = StartupSeconds;
            OpenWindowOnly();
            tb = StartupSeconds;
        }
        else
        {
            OpenWindowOnly();
            tb = StartupSeconds;
            StartEditor(1);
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

// The library alone: its start, a window of scale times the picture's size
// and one push of all of it, the least any editor could do for its first
// screen at that scale.
static void OpenBareWindow(int scale)
{
    double start = NowSeconds();
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Surface *s = SDL_SetVideoMode(440 * scale, 410 * scale, 32,
                                      SDL_HWSURFACE | SDL_HWPALETTE | SDL_SRCALPHA);
    if (s)
    {
        SDL_UpdateRect(s, 0, 0, 0, 0);
    }
    StartupSeconds = NowSeconds() - start;
    SDL_Quit();
}

// Start-up with a window three times as large, against start-up at scale 1,
// side by side: what the larger window and the enlarged first screen cost.
// With bare 1, the library alone on both sides instead of the editor.
static void RunScalePair(benchmark::State &state, int bare = 0)
{
    EnterDataDir();
    setenv("HOME", ScratchDir(), 1);
    std::vector<double> a, b, ratio;
    int round = 0;
    for (auto _ : state)
    {
        double ta, tb;
        void (*start)(int) = bare ? OpenBareWindow : StartEditor;
        if (round++ % 2 == 0)
        {
            start(3);
            ta = StartupSeconds;
            start(1);
            tb = StartupSeconds;
        }
        else
        {
            start(1);
            tb = StartupSeconds;
            start(3);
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

// On the dummy display there is no display work at all: the figure is the
// cost of a surface nine times as large (the library clears it, the first
// screen writes it), shown for reference.
static void BM_StartupScale3(benchmark::State &state)
{
    if (getenv("OSTREL_BENCH_WINDOW"))
    {
        state.SkipWithError("runs on the dummy display");
        return;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RunScalePair(state);
}
BENCHMARK(BM_StartupScale3)->UseManualTime()->Unit(benchmark::kMillisecond);

// In a real X window, as the user starts it: connection, window, first
// screen pushed to the server.
static void BM_WindowStartupScale3(benchmark::State &state)
{
    if (!getenv("OSTREL_BENCH_WINDOW"))
    {
        state.SkipWithError("needs OSTREL_BENCH_WINDOW and an X display");
        return;
    }
    unsetenv("SDL_VIDEODRIVER");
    RunScalePair(state);
}
BENCHMARK(BM_WindowStartupScale3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same pair for the library alone, in the real X window: how much of
// the editor's difference the library's own mode and push already take.
static void BM_WindowStartupBareScale3(benchmark::State &state)
{
    if (!getenv("OSTREL_BENCH_WINDOW"))
    {
        state.SkipWithError("needs OSTREL_BENCH_WINDOW and an X display");
        return;
    }
    unsetenv("SDL_VIDEODRIVER");
    RunScalePair(state, 1);
}
BENCHMARK(BM_WindowStartupBareScale3)->UseManualTime()->Unit(benchmark::kMillisecond);
