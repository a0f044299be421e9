// Fuzz target: the JSON form's reader on any bytes at all.
//
// Besides staying inside its buffers (the sanitizers watch that) and never
// ending the process on a document of the wrong shape (the JSON library
// aborts where it would throw), a document the reader accepts must make a
// set that Save writes whole, and that reads back as the reader made it.
#include "fuzz/fuzz.h"
#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"

static LvlRec Taken[LEVEL_COUNT];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!ReadJsonSet((const char *)data, size, "in.json"))
    {
        return 0;
    }
    const char *out = ScratchPath("out.lvl");
    if (!out)
    {
        return 0;
    }
    int last = LastWrittenLevel();
    for (int i = 0; i <= last; i++)
    {
        Taken[i] = *WrittenLevel(i);
    }
    if (!Save(out))
    {
        FuzzFail("an accepted document makes a set that Save refuses");
    }
    OpenSet(out);
    CheckLoadedSet();
    for (int i = 0; i <= last; i++)
    {
        if (memcmp(Taken[i].Cells, Lvl[i].Cells, sizeof Taken[i].Cells) != 0 ||
            strcmp(Taken[i].Name, Lvl[i].Name) != 0 || Taken[i].Deadline != Lvl[i].Deadline ||
            strcmp(Taken[i].Password, Lvl[i].Password) != 0 ||
            strcmp(Taken[i].Background, Lvl[i].Background) != 0 ||
            memcmp(Taken[i].Msg, Lvl[i].Msg, sizeof Taken[i].Msg) != 0)
        {
            FuzzFail("an accepted level does not read back as it was taken");
        }
    }
    return 0;
}
