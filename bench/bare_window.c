/* The floor of the editor's start-up: a bare SDL 1.2 program that opens the
 * same window as the editor (440 x 410, the same depth and flags), fills it
 * once, shows it and looks for input. bench/firstscreen_bench.sh times it
 * from exec to that first look, as it times the editor. */
#include <SDL.h>

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
    {
        return 1;
    }
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    int depth = info && info->vfmt->BitsPerPixel >= 15 ? info->vfmt->BitsPerPixel : 32;
    SDL_Surface *screen =
        SDL_SetVideoMode(440, 410, depth, SDL_HWSURFACE | SDL_HWPALETTE | SDL_SRCALPHA);
    if (!screen)
    {
        return 2;
    }
    SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 40, 40, 40));
    SDL_UpdateRect(screen, 0, 0, 0, 0);
    SDL_PumpEvents();
    SDL_Quit();
    return 0;
}
