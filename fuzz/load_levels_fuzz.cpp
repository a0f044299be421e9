// Fuzz target: the level file reader on any bytes at all.
//
// Besides staying inside its buffers (the sanitizers watch that), the reader
// must leave the set in a state the rest of the editor can trust: every text
// terminated inside its field, the defined levels a run from level 0, and
// every cell holding only what a file can give it. The file is read twice,
// once with a report listener and once without: what the reader tells a
// checker must never change what it reads.
#include "fuzz/fuzz.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"

static LvlRec Quiet[LEVEL_COUNT];
static LvlSource QuietLines[LEVEL_COUNT];
static size_t InputSize;

// Every finding names a line of the file and says something.
static void Listen(int line, const char *message)
{
    if (line < 1 || (size_t)line > InputSize + 1)
    {
        FuzzFail("a report names a line the file does not have");
    }
    size_t len = strnlen(message, 400);
    if (len == 0 || len == 400)
    {
        FuzzFail("an empty or unterminated report");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = WriteScratch("in.lvl", data, size);
    if (!path)
    {
        return 0;
    }
    InputSize = size;
    ReadReport = nullptr;
    if (OpenSet(path) != 1)
    {
        FuzzFail("LoadLevels failed on a readable file");
    }
    CheckLoadedSet();
    memcpy(Quiet, Lvl, sizeof Lvl);
    memcpy(QuietLines, LvlLines, sizeof LvlLines);

    ReadReport = Listen;
    int result = OpenSet(path);
    ReadReport = nullptr;
    if (result != 1)
    {
        FuzzFail("LoadLevels failed with a listener");
    }
    if (memcmp(Quiet, Lvl, sizeof Lvl) != 0 || memcmp(QuietLines, LvlLines, sizeof LvlLines) != 0)
    {
        FuzzFail("the listener changed what was read");
    }
    return 0;
}
