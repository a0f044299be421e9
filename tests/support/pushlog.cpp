// What reached the window, in order: the editor's pushes pass through
// these wrappers of the library's own (an executable's definitions come
// first), so a test sees which parts of the window reach the screen, in
// which order and in how many calls. The dummy display cannot show that:
// it has no screen beyond the surface.
#include <dlfcn.h>

#include "platform/layout.h"
#include "support/support.h"

static std::string Log;
static int Logging = 0;

static void Note(int n, const SDL_Rect *rects)
{
    if (!Logging)
    {
        return;
    }
    if (!Log.empty())
    {
        Log += '|';
    }
    for (int i = 0; i < n; i++)
    {
        const SDL_Rect &r = rects[i];
        int board = r.x < BOARD_PIXELS && r.y < BOARD_PIXELS;
        int status = r.x + r.w > STATUS_X && r.y + r.h > BAR_Y;
        Log += board ? 'b' : (status ? 's' : '-');
    }
}

extern "C" void SDL_UpdateRects(SDL_Surface *surface, int n, SDL_Rect *rects)
{
    using Next = void (*)(SDL_Surface *, int, SDL_Rect *);
    static Next next = (Next)dlsym(RTLD_NEXT, "SDL_UpdateRects");
    Note(n, rects);
    next(surface, n, rects);
}

extern "C" void SDL_UpdateRect(SDL_Surface *surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    using Next = void (*)(SDL_Surface *, Sint32, Sint32, Uint32, Uint32);
    static Next next = (Next)dlsym(RTLD_NEXT, "SDL_UpdateRect");
    SDL_Rect r = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
    if (w == 0 && h == 0 && surface)
    {
        r.w = (Uint16)surface->w; // the library's "all of it"
        r.h = (Uint16)surface->h;
    }
    Note(1, &r);
    next(surface, x, y, w, h);
}

void PushLogStart()
{
    Log.clear();
    Logging = 1;
}

std::string PushLogStop()
{
    Logging = 0;
    return Log;
}
