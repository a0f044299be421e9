// Input latency in a real X window: events sent through the X server by a
// second connection, as another program's input would come.
//
// Runs only with OSTREL_BENCH_WINDOW set, under an X display (tools/bench.sh
// starts Xvfb for it). A sender thread with its own connection sends a
// press to the editor's window at a random moment, and notes when. The
// editor's loop waits on its X connection as it always does; the pump that
// hands the press to the filter is seen by the observation hook (the
// button held, or a character taken), and the next pump, after the pass
// that showed it, stops the clock. Two figures: from the filter to the end
// of the pass, as on the dummy display, and from the send to the end of
// the pass, which adds the server and the wake-up of the wait.
//
// The same driver moves the pointer from cell to cell over the board while
// a stamp is the brush: the clock starts at the pump that hands the motion
// to the filter and stops at the pump after the pass that drew the preview
// at its new place.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <SDL_syswm.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "bench/bench.h"
#include "render/render.h"
#include "ui/ui.h"

constexpr int WINDOW_SAMPLES = 300;
constexpr int WINDOW_WARMUP = 10;
constexpr int MAX_LOOKS = 2000000;

enum SendState
{
    WANT_PRESS, // the sender sends the next press at Due
    SENT,       // the press is on its way
    WANT_RELEASE,
    FINISHED
};

enum WindowInput
{
    KEY_IN_ENTRY,
    CLICK_ON_CELL,
    MOVE_OVER_BOARD // with a stamp held
};

struct WindowRun
{
    std::atomic<int> State;
    std::atomic<double> SentAt;
    std::atomic<int> TargetX, TargetY; // the cell a motion goes to
    int Click;                         // a WindowInput
    int Scale;                         // window pixels per picture pixel
    int Sample;
    int Pending; // the press reached the filter; the pass has not ended
    int Looks;
    double FilterAt;
    double FromFilter[WINDOW_SAMPLES];
    double FromSend[WINDOW_SAMPLES];
    Window Board, Keys; // where SDL listens for buttons and for keys
};

static WindowRun W;

// The sender thread: its own connection, so it never touches the editor's.
static void SendLoop()
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
    {
        W.State = FINISHED;
        return;
    }
    unsigned seed = 777;
    KeyCode a = XKeysymToKeycode(d, XK_a);
    KeyCode backspace = XKeysymToKeycode(d, XK_BackSpace);
    int k = 0;
    while (W.State != FINISHED)
    {
        if (W.State == WANT_PRESS)
        {
            usleep((useconds_t)(2000 + rand_r(&seed) % 20000)); // arrives at a random moment
            XEvent e;
            memset(&e, 0, sizeof e);
            if (W.Click == MOVE_OVER_BOARD)
            {
                e.type = MotionNotify;
                e.xmotion.window = W.Board;
                W.TargetX = k % BOARD_W;
                W.TargetY = (k / BOARD_W) % BOARD_H;
                e.xmotion.x = W.Scale * (20 * W.TargetX + 10);
                e.xmotion.y = W.Scale * (20 * W.TargetY + 10);
                XSendEvent(d, W.Board, False, PointerMotionMask, &e);
            }
            else if (W.Click)
            {
                e.type = MotionNotify;
                e.xmotion.window = W.Board;
                e.xmotion.x = W.Scale * (20 * (k % BOARD_W) + 10);
                e.xmotion.y = W.Scale * (20 * ((k / BOARD_W) % (BOARD_H - 1)) + 10);
                XSendEvent(d, W.Board, False, PointerMotionMask, &e);
                memset(&e, 0, sizeof e);
                e.type = ButtonPress;
                e.xbutton.window = W.Board;
                e.xbutton.button = Button1;
                XSendEvent(d, W.Board, False, ButtonPressMask, &e);
            }
            else
            {
                e.type = KeyPress;
                e.xkey.window = W.Keys;
                e.xkey.keycode = k % 2 == 0 ? a : backspace;
                e.xkey.same_screen = True;
                XSendEvent(d, W.Keys, False, KeyPressMask, &e);
            }
            W.SentAt = NowSeconds();
            W.State = SENT;
            XFlush(d);
        }
        else if (W.State == WANT_RELEASE)
        {
            XEvent e;
            memset(&e, 0, sizeof e);
            if (W.Click == MOVE_OVER_BOARD)
            {
                k++;
                W.State = WANT_PRESS;
                continue; // a motion has nothing to release
            }
            if (W.Click)
            {
                e.type = ButtonRelease;
                e.xbutton.window = W.Board;
                e.xbutton.button = Button1;
                XSendEvent(d, W.Board, False, ButtonReleaseMask, &e);
            }
            else
            {
                e.type = KeyRelease;
                e.xkey.window = W.Keys;
                e.xkey.keycode = k % 2 == 0 ? a : backspace;
                e.xkey.same_screen = True;
                XSendEvent(d, W.Keys, False, KeyReleaseMask, &e);
            }
            XFlush(d);
            k++;
            W.State = WANT_PRESS;
        }
        else
        {
            usleep(200);
        }
    }
    XCloseDisplay(d);
}

static void HandToFilter(Uint8 type, SDLKey sym, Uint16 unicode)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.unicode = unicode;
    if (E_FILTER(&e))
    {
        SDL_PushEvent(&e);
    }
}

// Ends the loop once every sample is in: a close request for the editor
// (the unsaved guard takes the second), Escape for the text entry.
static void FinishLoop()
{
    if (W.Click)
    {
        HandToFilter(SDL_QUIT, SDLK_UNKNOWN, 0);
    }
    else
    {
        HandToFilter(SDL_KEYDOWN, SDLK_ESCAPE, 27);
    }
}

static void OnWindowPump()
{
    double now = NowSeconds();
    if (W.State == FINISHED)
    {
        if (++W.Looks > MAX_LOOKS)
        {
            fprintf(stderr, "the loop did not end after the last sample\n");
            abort();
        }
        FinishLoop();
        return;
    }
    if (W.Pending)
    {
        int k = W.Sample - WINDOW_WARMUP;
        if (k >= 0)
        {
            W.FromFilter[k] = now - W.FilterAt;
            W.FromSend[k] = now - W.SentAt;
        }
        W.Pending = 0;
        W.Sample++;
        W.State = W.Sample == WINDOW_SAMPLES + WINDOW_WARMUP ? FINISHED : WANT_RELEASE;
        return;
    }
    if (W.Click == MOVE_OVER_BOARD && !StampHeld())
    {
        // The editing loop starts with the single-cell brush: the stamp is
        // captured once it runs, 6 x 4 cells of the dense level.
        CaptureStamp(2, 2, 7, 5);
    }
    // This pump handed the press to the filter when its mark is on the state.
    int arrived = W.Click == MOVE_OVER_BOARD ? MX / 20 == W.TargetX && MY / 20 == W.TargetY
                                             : (W.Click ? MB != 0 : UC != 0);
    if (W.State == SENT && arrived)
    {
        W.FilterAt = now;
        W.Pending = 1;
    }
}

static int StartWindowRun(int click)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11)
    {
        return 0;
    }
    W.State = WANT_PRESS;
    W.SentAt = 0;
    W.TargetX = W.TargetY = -1;
    W.Click = click;
    W.Scale = Scale;
    W.Sample = W.Pending = W.Looks = 0;
    W.Board = info.info.x11.window;
    W.Keys = info.info.x11.wmwindow;
    PumpHook = OnWindowPump;
    return 1;
}

static void EndWindowRun(benchmark::State &state, const char *name)
{
    PumpHook = nullptr;
    ResetInput();
    int n = W.Sample - WINDOW_WARMUP;
    FigureRow row;
    memset(&row, 0, sizeof row);
    CopyText(row.Name, sizeof row.Name, name);
    CopyText(row.Ratio, sizeof row.Ratio, "-");
    CopyText(row.Budget, sizeof row.Budget, "median <= 10 ms");
    if (n < WINDOW_SAMPLES)
    {
        state.SkipWithError("the loop ended before every sample was taken");
        FormatText(row.Measured, sizeof row.Measured, "loop ended after %d of %d samples",
                   n < 0 ? 0 : n, WINDOW_SAMPLES);
        CopyText(row.Floor, sizeof row.Floor, "-");
        row.Verdict = 0;
        AddRow(&row);
        return;
    }
    double med = Percentile(W.FromFilter, n, 0.5) * 1e3;
    double p99 = Percentile(W.FromFilter, n, 0.99) * 1e3;
    double smed = Percentile(W.FromSend, n, 0.5) * 1e3;
    double sp99 = Percentile(W.FromSend, n, 0.99) * 1e3;
    state.counters["median_ms"] = med;
    state.counters["p99_ms"] = p99;
    state.counters["send_median_ms"] = smed;
    state.counters["send_p99_ms"] = sp99;
    FormatText(row.Measured, sizeof row.Measured, "median %.2f ms, p99 %.2f ms", med, p99);
    FormatText(row.Floor, sizeof row.Floor, "from the send: %.2f / %.2f ms", smed, sp99);
    row.Verdict = med <= 10.0 && smed <= 10.0;
    AddRow(&row);
}

static int NeedWindow(benchmark::State &state)
{
    if (!getenv("OSTREL_BENCH_WINDOW"))
    {
        state.SkipWithError("needs OSTREL_BENCH_WINDOW and an X display");
        return 0;
    }
    return 1;
}

static void BM_WindowLatency_BoardClick(benchmark::State &state)
{
    if (!NeedWindow(state))
    {
        return;
    }
    for (auto _ : state)
    {
        OpenEditorScreen(DenseFile());
        SelectDensePaint();
        if (!StartWindowRun(1))
        {
            state.SkipWithError("no X window");
            return;
        }
        std::thread sender(SendLoop);
        Edit();
        W.State = FINISHED;
        sender.join();
    }
    EndWindowRun(state, "Latency: click on a board cell, real X window");
}
BENCHMARK(BM_WindowLatency_BoardClick)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same at scale 3: the window is 1320x1230, and every push of the board
// is enlarged into it before it goes to the server.
static void BM_WindowLatency_BoardClickScale3(benchmark::State &state)
{
    if (!NeedWindow(state))
    {
        return;
    }
    for (auto _ : state)
    {
        Scale = 3;
        OpenEditorScreen(DenseFile());
        SelectDensePaint();
        if (!StartWindowRun(CLICK_ON_CELL))
        {
            Scale = 1;
            state.SkipWithError("no X window");
            return;
        }
        std::thread sender(SendLoop);
        Edit();
        W.State = FINISHED;
        sender.join();
        Scale = 1;
    }
    EndWindowRun(state, "Latency: click on a board cell, real X window, scale 3");
}
BENCHMARK(BM_WindowLatency_BoardClickScale3)->Iterations(1)->Unit(benchmark::kMillisecond);

/*==== A click against its floor, at each scale ====*/

// The floor of a click: a loop that waits on the X connection as the
// editor does and, for each press, blits that one cell from an opaque tile
// and pushes it alone. Measured by the same sender and hook as the editor.
static void CellFloorLoop()
{
    const SDL_PixelFormat *f = screen->format;
    SDL_Surface *tile = SDL_CreateRGBSurface(SDL_SWSURFACE, CELL, CELL, f->BitsPerPixel, f->Rmask,
                                             f->Gmask, f->Bmask, 0);
    SDL_FillRect(tile, nullptr, SDL_MapRGB(tile->format, 90, 120, 60));
    int held = 0;
    while (W.State != FINISHED)
    {
        WaitInput(200);
        PollInput();
        if (MB && !held && OnBoard(MX, MY))
        {
            SDL_Rect at = {(Sint16)(MX / CELL * CELL), (Sint16)(MY / CELL * CELL), 0, 0};
            SDL_BlitSurface(tile, nullptr, screen, &at);
            PushPicture(at.x, at.y, CELL, CELL);
        }
        held = MB != 0;
    }
    SDL_FreeSurface(tile);
}

// Rounds of the editor and of its floor, alternating, in one window: the
// median of every sample of each, from the send, and their ratio.
static void ClickAgainstFloor(benchmark::State &state, int scale)
{
    if (!NeedWindow(state))
    {
        return;
    }
    constexpr int ROUNDS = 3;
    static double editor[ROUNDS * WINDOW_SAMPLES], floor[ROUNDS * WINDOW_SAMPLES];
    int ne = 0, nf = 0;
    for (auto _ : state)
    {
        Scale = scale;
        for (int round = 0; round < 2 * ROUNDS; round++)
        {
            int isFloor = round % 2 == 0;
            OpenEditorScreen(DenseFile());
            SelectDensePaint();
            SetLevel(0);
            DrawGame();
            if (!StartWindowRun(CLICK_ON_CELL))
            {
                Scale = 1;
                state.SkipWithError("no X window");
                return;
            }
            std::thread sender(SendLoop);
            if (isFloor)
            {
                CellFloorLoop();
            }
            else
            {
                Edit();
            }
            W.State = FINISHED;
            sender.join();
            PumpHook = nullptr;
            ResetInput();
            int n = W.Sample - WINDOW_WARMUP;
            for (int k = 0; k < n && k < WINDOW_SAMPLES; k++)
            {
                if (isFloor)
                {
                    floor[nf++] = W.FromSend[k];
                }
                else
                {
                    editor[ne++] = W.FromSend[k];
                }
            }
        }
        Scale = 1;
    }
    FigureRow row;
    memset(&row, 0, sizeof row);
    FormatText(row.Name, sizeof row.Name,
               "Click on a cell, scale %d, real X, from the send, against the cell pushed alone",
               scale);
    CopyText(row.Budget, sizeof row.Budget, "<= 1.5x");
    if (ne == 0 || nf == 0)
    {
        state.SkipWithError("no samples");
        return;
    }
    double e = Percentile(editor, ne, 0.5) * 1e3, f = Percentile(floor, nf, 0.5) * 1e3;
    FormatText(row.Measured, sizeof row.Measured, "median %.3f ms", e);
    FormatText(row.Floor, sizeof row.Floor, "median %.3f ms", f);
    FormatText(row.Ratio, sizeof row.Ratio, "%.2fx", e / f);
    row.Verdict = e <= 1.5 * f;
    state.counters["editor_ms"] = e;
    state.counters["floor_ms"] = f;
    AddRow(&row);
}

static void BM_WindowLatency_ClickFloorScale1(benchmark::State &state)
{
    ClickAgainstFloor(state, 1);
}
static void BM_WindowLatency_ClickFloorScale2(benchmark::State &state)
{
    ClickAgainstFloor(state, 2);
}
static void BM_WindowLatency_ClickFloorScale3(benchmark::State &state)
{
    ClickAgainstFloor(state, 3);
}
BENCHMARK(BM_WindowLatency_ClickFloorScale1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowLatency_ClickFloorScale2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowLatency_ClickFloorScale3)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_WindowLatency_TextKey(benchmark::State &state)
{
    if (!NeedWindow(state))
    {
        return;
    }
    for (auto _ : state)
    {
        OpenEditorScreen(DenseFile());
        SetLevel(0);
        DrawGame();
        InputScr("Enter level name:");
        if (!StartWindowRun(0))
        {
            state.SkipWithError("no X window");
            return;
        }
        char text[NAME_SIZE] = "Benchmark level name";
        std::thread sender(SendLoop);
        GetString(text, 50, 1, 195);
        W.State = FINISHED;
        sender.join();
    }
    EndWindowRun(state, "Latency: key in a text entry, real X window");
}
BENCHMARK(BM_WindowLatency_TextKey)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_WindowLatency_StampPreview(benchmark::State &state)
{
    if (!NeedWindow(state))
    {
        return;
    }
    for (auto _ : state)
    {
        OpenEditorScreen(DenseFile());
        SelectDensePaint();
        if (!StartWindowRun(MOVE_OVER_BOARD))
        {
            state.SkipWithError("no X window");
            return;
        }
        std::thread sender(SendLoop);
        Edit();
        W.State = FINISHED;
        sender.join();
        if (!StampHeld())
        {
            state.SkipWithError("no stamp was held: nothing measured the preview");
            return;
        }
    }
    EndWindowRun(state, "Latency: pointer motion to the stamp's preview, real X window");
}
BENCHMARK(BM_WindowLatency_StampPreview)->Iterations(1)->Unit(benchmark::kMillisecond);
