// The wait for input. On an X display the editor sleeps on the connection
// itself, so an idle editor costs next to nothing; the window system's own
// headers stay in this one file.
#include <poll.h>

#include <SDL_syswm.h>

#include "platform/platform.h"

// The descriptor that input arrives on, when the display is an X server;
// -1 on displays that offer none (the dummy driver). Asked afresh each time:
// the video system may have been shut down and opened again.
int InputDescriptor()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    {
        return -1;
    }
    return ConnectionNumber(info.info.x11.display);
}

// Sleeps until the display has something for us or ms milliseconds have
// passed. On an X display the wait is on the connection itself, so an idle
// editor wakes only when its own timeout runs out; elsewhere it looks every
// few milliseconds. The pump before each wait has emptied the library's
// queue, so nothing that already arrived is left waiting.
void SleepForInput(Uint32 ms)
{
    int fd = InputDescriptor();
    if (fd >= 0)
    {
        struct pollfd p;
        p.fd = fd;
        p.events = POLLIN;
        p.revents = 0;
        poll(&p, 1, (int)ms);
        return;
    }
    SDL_Delay(ms < 5 ? ms : 5);
}
