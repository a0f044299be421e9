// Support of the fuzz targets: scratch files (one folder per process, so
// parallel fuzzing jobs never share a file) and the checks on a loaded set.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

#include "fuzz/fuzz.h"
#include "level/records.h"

// An empty ScratchDir means that no folder has been made yet. Entries in Names are never moved or
// dropped, so a pointer handed out by ScratchPath stays good until the process ends.
static char ScratchDir[256];
static char Names[8][300];
static int NameCount;

// Runs through atexit. The files go first because rmdir removes only an empty folder; a name that
// was handed out but never written just makes unlink fail, which is ignored. abort does not run
// atexit handlers, so after FuzzFail the scratch files stay on disk.
static void RemoveScratch()
{
    for (int i = 0; i < NameCount; i++)
    {
        unlink(Names[i]);
    }
    if (ScratchDir[0])
    {
        rmdir(ScratchDir);
    }
}

// Makes the folder once: in /dev/shm when it exists, else in TMPDIR or /tmp.
static int MakeScratchDir()
{
    if (ScratchDir[0])
    {
        return 1;
    }
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
    if (!base || !base[0])
    {
        base = "/tmp";
    }
    if (!FormatText(ScratchDir, sizeof ScratchDir, "%s/ostrel-fuzz-XXXXXX", base) ||
        !mkdtemp(ScratchDir))
    {
        // mkdtemp fills in the X's in place, so after a failure the array may still hold a
        // template. Clearing it keeps the next call from taking that for a finished folder.
        ScratchDir[0] = '\0';
        return 0;
    }
    atexit(RemoveScratch);
    return 1;
}

// Only registers a path and creates no file. Asking again for a name gives back the same pointer
// without using another slot, so a target can run any number of times on its one or two names; a
// ninth different name gets null.
const char *ScratchPath(const char *name)
{
    if (!MakeScratchDir())
    {
        return nullptr;
    }
    char path[300];
    if (!FormatText(path, sizeof path, "%s/%s", ScratchDir, name))
    {
        return nullptr;
    }
    for (int i = 0; i < NameCount; i++)
    {
        if (strcmp(Names[i], path) == 0)
        {
            return Names[i];
        }
    }
    if (NameCount == (int)(sizeof Names / sizeof Names[0]))
    {
        return nullptr;
    }
    CopyText(Names[NameCount], sizeof Names[0], path);
    return Names[NameCount++];
}

const char *WriteScratch(const char *name, const uint8_t *data, size_t size)
{
    const char *path = ScratchPath(name);
    if (!path)
    {
        return nullptr;
    }
    FILE *f = fopen(path, "wb");
    if (!f)
    {
        return nullptr;
    }
    // An empty input skips fwrite, as data may then be null, but fopen has already created or
    // emptied the file.
    size_t written = size ? fwrite(data, 1, size, f) : 0;
    // fclose comes first in the test so that the stream is closed even after a short write. It
    // also flushes, so a full disk may show only here.
    if (fclose(f) != 0 || written != size)
    {
        return nullptr;
    }
    return path;
}

int ScratchEntries()
{
    DIR *d = opendir(ScratchDir);
    if (!d)
    {
        return -1;
    }
    int n = 0;
    while (struct dirent *e = readdir(d))
    {
        // Counts whatever stands in the folder, not just the paths in Names, so a leftover
        // temporary file shows up: in.lvl and out.lvl alone give 2.
        n += strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
    }
    closedir(d);
    return n;
}

// A result equal to size means the buffer was filled and the file may be longer, so callers must
// treat it as too big. No terminator is added.
long ReadScratch(const char *path, char *buf, size_t size)
{
    FILE *f = fopen(path, "rb");
    if (!f)
    {
        return -1;
    }
    size_t n = fread(buf, 1, size, f);
    fclose(f);
    return (long)n;
}

void FuzzFail(const char *what)
{
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

/*==== Checks on the level set after reading ====*/

static int Terminated(const char *text, size_t size)
{
    return memchr(text, '\0', size) != nullptr;
}

void CheckLoadedSet()
{
    int defined = 0;
    while (defined < LEVEL_COUNT && Lvl[defined].Defined)
    {
        defined++;
    }
    // With levels 0, 1 and 3 defined, the run above stops at 2 and this loop fails at 3. An
    // undefined record that carries a name fails too.
    for (int i = defined; i < LEVEL_COUNT; i++)
    {
        if (Lvl[i].Defined || Lvl[i].Name[0])
        {
            FuzzFail("a defined level after an undefined one");
        }
    }
    for (int i = 0; i < defined; i++)
    {
        const LvlRec *rec = &Lvl[i];
        if (!Terminated(rec->Name, sizeof rec->Name) ||
            !Terminated(rec->Password, sizeof rec->Password) ||
            !Terminated(rec->Background, sizeof rec->Background))
        {
            FuzzFail("a text runs past its field");
        }
        for (int m = 0; m < MSG_COUNT; m++)
        {
            if (!Terminated(rec->Msg[m], sizeof rec->Msg[m]))
            {
                FuzzFail("a message runs past its field");
            }
        }
        if (rec->BgSurf)
        {
            FuzzFail("the reader left a surface in a record");
        }
        if (rec->Deadline < -99999 || rec->Deadline > 99999)
        {
            FuzzFail("a deadline of more than five digits");
        }
        for (int x = 0; x < BOARD_W; x++)
        {
            for (int y = 0; y < BOARD_H; y++)
            {
                const LvlCell *c = &rec->Cells[x][y];
                if (c->OffX || c->OffY || c->State6 || c->State7)
                {
                    FuzzFail("a memory-only cell byte is not 0");
                }
                if (c->Effector < -1 || c->Effector > 9 || c->MsgId < -1 || c->MsgId > 9)
                {
                    FuzzFail("an effector or message id out of range");
                }
                // A line piece never holds a line feed or a terminator before
                // its 140th character, so neither can reach a cell.
                if (c->FgType == '\n' || c->FgType == '\0' || c->FgSprite == '\n' ||
                    c->FgSprite == '\0' || c->BgType == '\n' || c->BgType == '\0' ||
                    c->BgSprite == '\n' || c->BgSprite == '\0')
                {
                    FuzzFail("a cell code no line can carry");
                }
            }
        }
    }
}
