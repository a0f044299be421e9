// The board view on the densest level against its floor.
//
// DrawGame redraws the whole board from the record on every change. Its
// floor is what no redraw of the whole board can avoid: one blit of the
// composed background, one blit of the shade layer and one update of the
// 400x400 board. Everything above that is the cost of the 1,200 sprite
// blits, the shade fills and the labels.
#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "render/render.h"

// Opens the screen with the dense set once per process; level 0 current.
static void SetUpBoard()
{
    static int ready = 0;
    if (!ready)
    {
        EnterDataDir();
        OpenEditorScreen(DenseFile());
        ready = 1;
    }
    SetLevel(0);
    DrawGame();
}

static void DrawFloor()
{
    SDL_Rect at = {0, 0, 0, 0};
    SDL_BlitSurface(Lvl[Level].BgSurf, nullptr, screen, &at);
    at.x = at.y = 0;
    SDL_BlitSurface(Sh, nullptr, screen, &at);
    PushPicture(0, 0, 400, 400);
}

static void BM_DrawGame(benchmark::State &state)
{
    SetUpBoard();
    if (!Lvl[Level].BgSurf || !Sh)
    {
        state.SkipWithError("no background surface or shade layer");
        return;
    }
    RunPaired(state, DrawGame, DrawFloor);
}
BENCHMARK(BM_DrawGame)->UseManualTime();
