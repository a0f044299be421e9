// Fuzz target: the level file reader on any bytes at all.
//
// Besides staying inside its buffers (the sanitizers watch that), the reader
// must leave the set in a state the rest of the editor can trust: every text
// terminated inside its field, the defined levels a run from level 0, and
// every cell holding only what a file can give it.
#include "fuzz/fuzz.h"
#include "level/level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = WriteScratch("in.lvl", data, size);
    if (!path)
    {
        return 0;
    }
    if (LoadLevels(path) != 1)
    {
        FuzzFail("LoadLevels failed on a readable file");
    }
    CheckLoadedSet();
    return 0;
}
