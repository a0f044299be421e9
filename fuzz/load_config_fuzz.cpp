// Fuzz target: the settings file reader on any bytes at all. Whatever the
// file holds, the two settings end up with values the display code knows.
#include "app/app.h"
#include "fuzz/fuzz.h"

// Values no settings line produces, to tell "unchanged" from a result.
constexpr Uint8 UNSET = 77;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = WriteScratch("tavrik.cfg", data, size);
    if (!path)
    {
        return 0;
    }
    Shades = UNSET;
    FULLSCR = UNSET;
    if (LoadConfig(path) != 1)
    {
        FuzzFail("LoadConfig failed on a readable file");
    }
    if (Shades != UNSET && Shades != 0 && Shades != 128 && Shades != 255)
    {
        FuzzFail("a shade value no line gives");
    }
    if (FULLSCR != UNSET && FULLSCR > 9 && FULLSCR != 255)
    {
        FuzzFail("a full-screen value no line gives");
    }
    return 0;
}
