/* Preloaded into a program under test (LD_PRELOAD): ends the process at the
 * program's own first look for input, SDL_PumpEvents or SDL_PollEvent,
 * which the editor makes only once its first screen is complete. The
 * library calls them itself too (SDL_SetEventFilter empties the queue with
 * SDL_PollEvent): such calls go on to the library's own function. The exit
 * status is 0, so a run that never gets there (a crash, a refused display)
 * shows as a failure. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <dlfcn.h>
#include <string.h>
#include <unistd.h>

/* Whether the call came from inside the media library. */
static int FromLibrary(void *caller)
{
    Dl_info info;
    return dladdr(caller, &info) && info.dli_fname && strstr(info.dli_fname, "libSDL");
}

void SDL_PumpEvents(void)
{
    if (!FromLibrary(__builtin_return_address(0)))
    {
        _exit(0);
    }
    void (*real)(void) = (void (*)(void))dlsym(RTLD_NEXT, "SDL_PumpEvents");
    real();
}

int SDL_PollEvent(SDL_Event *event)
{
    if (!FromLibrary(__builtin_return_address(0)))
    {
        _exit(0);
    }
    int (*real)(SDL_Event *) = (int (*)(SDL_Event *))dlsym(RTLD_NEXT, "SDL_PollEvent");
    return real(event);
}
