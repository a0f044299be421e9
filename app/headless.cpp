// The start-up of the modes that draw without a window: --render's
// pictures and the tile sheet of --export-tmx.
#include <cstdlib>

#include "app/app.h"
#include "render/render.h"

int StartHeadless(const char *program, const Uint8 *sprites)
{
    (void)program; // the library's own words are the message, as the editor gives them
    Scale = 1;
    // The picture is drawn off any display: the dummy driver gives a real
    // software screen, and VIDEO_INIT asks it for 32 bits per pixel.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
    {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 0;
    }
    atexit(SDL_Quit);
    FULLSCR = 0;
    VIDEO_INIT();
    LoadSomeSprites(sprites);
    return 1;
}
