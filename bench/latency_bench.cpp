// Input latency: from an event handed to the filter to the end of the pass
// that shows it.
//
// The real loops run on the dummy driver with their real waits: no sleep is
// replaced. An observation hook runs right after each event pump of
// WaitInput, which is where the library hands new events to the filter. At
// a pump past the event's (random) arrival time the hook hands the event to
// E_FILTER and starts the clock; the loop then sees the input, runs its
// pass (painting and DrawGame for a click, the field's redraw for a key)
// and goes back to waiting, and its first pump there stops the clock. The
// time from arrival to that pump is kept too: it adds the pump's own
// granularity, which is what a user feels on top.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "bench/bench.h"
#include "render/render.h"
#include "ui/ui.h"

constexpr int SAMPLES = 600;
constexpr int WARMUP = 20;
// Looks at the loop after the last sample before the run counts as stuck.
constexpr int MAX_LOOKS_AFTER_END = 100000;

struct LatencyRun
{
    void (*Press)(int k);   // hands sample k's event to the filter
    void (*Release)(int k); // and its release, after the pass showed it
    void (*Finish)();       // ends the loop after the last sample
    int Sample;             // samples taken so far (warm-up included)
    int Pending;            // 1 between handing an event and its pass's end
    int Finished;
    int LooksAfterEnd;
    unsigned Seed;
    double Arrival, Handed;
    double FilterToShown[SAMPLES];
    double ArrivalToShown[SAMPLES];
};

static LatencyRun Run;

static void Hand(SDL_Event e)
{
    if (E_FILTER(&e))
    {
        SDL_PushEvent(&e);
    }
}

static void HandKey(SDLKey sym, Uint16 unicode, int down)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.unicode = down ? unicode : 0;
    Hand(e);
}

static void ScheduleNext(double now)
{
    // Arrives 1 to 12 ms into the loop's next wait.
    Run.Arrival = now + (1 + rand_r(&Run.Seed) % 12) * 1e-3;
}

static void OnPump()
{
    double now = NowSeconds();
    if (Run.Finished)
    {
        if (++Run.LooksAfterEnd > MAX_LOOKS_AFTER_END)
        {
            fprintf(stderr, "the loop did not end after the last sample\n");
            abort();
        }
        Run.Finish();
        return;
    }
    if (Run.Pending)
    {
        int k = Run.Sample - WARMUP;
        if (k >= 0)
        {
            Run.FilterToShown[k] = now - Run.Handed;
            Run.ArrivalToShown[k] = now - Run.Arrival;
        }
        Run.Pending = 0;
        Run.Release(Run.Sample);
        Run.Sample++;
        ScheduleNext(now);
        return;
    }
    if (now < Run.Arrival)
    {
        return;
    }
    if (Run.Sample == SAMPLES + WARMUP)
    {
        Run.Finished = 1;
        Run.Finish();
        return;
    }
    Run.Handed = NowSeconds();
    Run.Press(Run.Sample);
    Run.Pending = 1;
}

// Polls only finish the run: events are handed over at pumps.
static void OnPoll()
{
    if (Run.Finished)
    {
        Run.Finish();
    }
}

static void StartRun(void (*press)(int), void (*release)(int), void (*finish)())
{
    memset(&Run, 0, sizeof Run);
    Run.Press = press;
    Run.Release = release;
    Run.Finish = finish;
    Run.Seed = 12345;
    ScheduleNext(NowSeconds());
    PumpHook = OnPump;
    PollHook = OnPoll;
}

static void EndRun(benchmark::State &state, const char *name)
{
    PumpHook = nullptr;
    PollHook = nullptr;
    ResetInput();
    int n = Run.Sample - WARMUP;
    FigureRow row;
    memset(&row, 0, sizeof row);
    CopyText(row.Name, sizeof row.Name, name);
    CopyText(row.Ratio, sizeof row.Ratio, "-");
    CopyText(row.Budget, sizeof row.Budget, "median <= 10 ms");
    if (n < SAMPLES)
    {
        state.SkipWithError("the loop ended before every sample was taken");
        FormatText(row.Measured, sizeof row.Measured, "loop ended after %d of %d samples",
                   n < 0 ? 0 : n, SAMPLES);
        CopyText(row.Floor, sizeof row.Floor, "-");
        row.Verdict = 0;
        AddRow(&row);
        return;
    }
    double med = Percentile(Run.FilterToShown, n, 0.5) * 1e3;
    double p99 = Percentile(Run.FilterToShown, n, 0.99) * 1e3;
    double amed = Percentile(Run.ArrivalToShown, n, 0.5) * 1e3;
    double ap99 = Percentile(Run.ArrivalToShown, n, 0.99) * 1e3;
    state.counters["median_ms"] = med;
    state.counters["p99_ms"] = p99;
    state.counters["arrival_median_ms"] = amed;
    state.counters["arrival_p99_ms"] = ap99;
    FormatText(row.Measured, sizeof row.Measured, "median %.2f ms, p99 %.2f ms", med, p99);
    FormatText(row.Floor, sizeof row.Floor, "from arrival: %.2f / %.2f ms", amed, ap99);
    row.Verdict = med <= 10.0;
    AddRow(&row);
}

/*==== A click on a board cell in the editing loop ====*/

static void PressCell(int k)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = (Uint16)(20 * (k % BOARD_W) + 10);
    e.motion.y = (Uint16)(20 * ((k / BOARD_W) % (BOARD_H - 1)) + 10);
    Hand(e);
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    Hand(e);
}

static void ReleaseCell(int)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_RELEASED;
    Hand(e);
}

// A close request at every look: the unsaved guard takes the second one.
static void CloseEditor()
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    Hand(e);
}

static void BM_Latency_BoardClick(benchmark::State &state)
{
    EnterDataDir();
    for (auto _ : state)
    {
        OpenEditorScreen(DenseFile());
        SelectDensePaint();
        StartRun(PressCell, ReleaseCell, CloseEditor);
        Edit();
    }
    EndRun(state, "Latency: click on a board cell (dense level)");
}
BENCHMARK(BM_Latency_BoardClick)->Iterations(1)->Unit(benchmark::kMillisecond);

/*==== A key in a text entry ====*/

// Types a letter and deletes it again, so the text stays the same length.
static void PressKey(int k)
{
    if (k % 2 == 0)
    {
        HandKey(SDLK_a, 'a', 1);
    }
    else
    {
        HandKey(SDLK_BACKSPACE, 8, 1);
    }
}

static void ReleaseKey(int k)
{
    HandKey(k % 2 == 0 ? SDLK_a : SDLK_BACKSPACE, 0, 0);
}

static void CancelEntry()
{
    HandKey(SDLK_ESCAPE, 27, 1);
}

static void BM_Latency_TextKey(benchmark::State &state)
{
    EnterDataDir();
    for (auto _ : state)
    {
        OpenEditorScreen(DenseFile());
        SetLevel(0);
        DrawGame();
        InputScr("Enter level name:");
        char text[NAME_SIZE] = "Benchmark level name";
        StartRun(PressKey, ReleaseKey, CancelEntry);
        GetString(text, 50, 1, 195);
    }
    EndRun(state, "Latency: key in a text entry");
}
BENCHMARK(BM_Latency_TextKey)->Iterations(1)->Unit(benchmark::kMillisecond);
