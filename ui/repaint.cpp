// The whole picture drawn again. After a resize from outside the library
// sets the video mode afresh and the window surface starts blank; nothing
// else would draw the palettes, the bar or the status line until they
// change. Every loop polls through here, so the picture comes back at once:
// the board, both palettes, the bar and status text drawn last, then the
// modal screens that are open, oldest first, each drawing its own part.
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== The open modal screens: pushed when one opens, popped when it ends ====*/

constexpr int OVERLAY_MAX = 8;
static void (*Overlays[OVERLAY_MAX])();
static int OverlayCount = 0; // may pass OVERLAY_MAX; only the first are drawn

// Past the eighth screen nothing more is drawn, but the count stays true.
void PushOverlay(void (*draw)())
{
    if (OverlayCount < OVERLAY_MAX)
    {
        Overlays[OverlayCount] = draw;
    }
    OverlayCount++;
}

// Ends the screen pushed last.
void PopOverlay()
{
    if (OverlayCount > 0)
    {
        OverlayCount--;
    }
}

// The whole window, in the order the screens were opened.
void RepaintScreen()
{
    if (!screen)
    {
        return;
    }
    // Beyond the picture, in a window made larger, the window stays black.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    MarkBoardForeign(0, 0, BOARD_PIXELS, BOARD_PIXELS);
    DrawGame();
    DrawMenu(&M_Fg);
    DrawMenu(&M_Bg);
    RedrawStrip();
    int shown = OverlayCount < OVERLAY_MAX ? OverlayCount : OVERLAY_MAX;
    for (int i = 0; i < shown; i++)
    {
        Overlays[i]();
    }
    PushPicture(0, 0, 0, 0);
}

// Called after every poll; a resize set the flag in the filter.
void RepaintIfLost()
{
    if (ScreenLost)
    {
        ScreenLost = 0;
        RepaintScreen();
    }
}

// What every modal loop polls with instead of PollModal.
void PollScreen()
{
    PollModal();
    RepaintIfLost();
}
