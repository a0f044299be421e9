// Fuzz target: the map reader on any bytes at all, as level-00.tmx beside
// the tileset of an export.
//
// Besides staying inside its buffers (the sanitizers watch that), a map the
// reader accepts must make a set that Save writes whole.
#include <cstdio>

#include "fuzz/fuzz.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"

// The tileset every input map names, copied into the scratch folder once.
static int CopyTileset()
{
    static int copied = 0;
    if (copied)
    {
        return 1;
    }
    static char tsx[64 * 1024];
    FILE *f = fopen(INTERCHANGE_FIXTURES "/ostrel.tsx", "rb");
    size_t n = f ? fread(tsx, 1, sizeof tsx, f) : 0;
    if (f)
    {
        fclose(f);
    }
    copied = n > 0 && WriteScratch(TILESET_FILE, (const uint8_t *)tsx, n) != nullptr;
    return copied;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *map = WriteScratch("level-00.tmx", data, size);
    const char *out = ScratchPath("out.lvl");
    if (!CopyTileset() || !map || !out)
    {
        return 0;
    }
    char dir[512];
    CopyText(dir, sizeof dir, map);
    *strrchr(dir, '/') = '\0';
    if (ReadMapFolder(dir) && !Save(out))
    {
        FuzzFail("an accepted map makes a set that Save refuses");
    }
    return 0;
}
