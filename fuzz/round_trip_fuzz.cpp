// Fuzz target: whatever the reader makes of a file, saving it and reading
// the saved file back gives the same defined levels.
//
// What is compared, and why:
// - the number of defined levels, and of each: every cell code, effector and
//   message id, the name, password, background, deadline and ten messages;
// - texts after trimming: a value longer than its field is cut to the field,
//   and the cut may end in bytes the reader trims from a line's end (a tab,
//   a byte of 128 or more); written out, those bytes sit at the end of their
//   line and are trimmed on the way back in. Every other text comes back
//   byte for byte. Cells need no such rule: no cell can hold a line feed or
//   a terminator (a piece of 140 characters has neither), and the last place
//   of every row is a digit or a space, which is never trimmed;
// - the second generation exactly: saving what was read back and reading it
//   again changes nothing at all, and the set read the second time writes
//   the very same bytes as the one saved;
// - a save leaves nothing behind but its target.
// Offsets and state bytes are 0 in memory and have no place in the file.
#include "fuzz/fuzz.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"

static LvlRec First[LEVEL_COUNT];
static LvlRec Second[LEVEL_COUNT];
static char Saved[1 << 20];
static char Written[1 << 20];

static int DefinedCount()
{
    int n = 0;
    while (n < LEVEL_COUNT && Lvl[n].Defined)
    {
        n++;
    }
    return n;
}

// What the reader makes of text standing at the end of a line.
static void TrimLikeReader(char *text)
{
    size_t len = strlen(text);
    while (len > 0 && (signed char)text[len - 1] < 32)
    {
        text[--len] = '\0';
    }
}

static void TrimTexts(LvlRec *rec)
{
    TrimLikeReader(rec->Name);
    TrimLikeReader(rec->Password);
    TrimLikeReader(rec->Background);
    for (int m = 0; m < MSG_COUNT; m++)
    {
        TrimLikeReader(rec->Msg[m]);
    }
}

// Compares two records field by field (texts up to their terminators).
static int SameLevel(const LvlRec *a, const LvlRec *b)
{
    if (strcmp(a->Name, b->Name) != 0 || strcmp(a->Password, b->Password) != 0 ||
        strcmp(a->Background, b->Background) != 0 || a->Deadline != b->Deadline)
    {
        return 0;
    }
    for (int m = 0; m < MSG_COUNT; m++)
    {
        if (strcmp(a->Msg[m], b->Msg[m]) != 0)
        {
            return 0;
        }
    }
    return memcmp(a->Cells, b->Cells, sizeof a->Cells) == 0;
}

// Saves the set, reads it back and returns the number of defined levels.
static int SaveAndReload(const char *path)
{
    if (Save(path) != 1)
    {
        FuzzFail("Save failed on a writable scratch file");
    }
    if (OpenSet(path) != 1)
    {
        FuzzFail("the saved file could not be read");
    }
    CheckLoadedSet();
    return DefinedCount();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *in = WriteScratch("in.lvl", data, size);
    const char *out = ScratchPath("out.lvl");
    if (!in || !out || OpenSet(in) != 1)
    {
        return 0;
    }
    int count = DefinedCount();
    memcpy(First, Lvl, sizeof Lvl);

    if (SaveAndReload(out) != count)
    {
        FuzzFail("the saved file holds another number of levels");
    }
    for (int i = 0; i < count; i++)
    {
        TrimTexts(&First[i]);
        if (!SameLevel(&First[i], &Lvl[i]))
        {
            FuzzFail("a level came back different");
        }
    }
    memcpy(Second, Lvl, sizeof Lvl);

    if (SaveAndReload(out) != count)
    {
        FuzzFail("the second save holds another number of levels");
    }
    for (int i = 0; i < count; i++)
    {
        if (!SameLevel(&Second[i], &Lvl[i]))
        {
            FuzzFail("the second save changed a level");
        }
    }
    // What was read back writes the same bytes as the set it came from.
    long saved = ReadScratch(out, Saved, sizeof Saved);
    FILE *mem = fmemopen(Written, sizeof Written, "w");
    if (!mem || !WriteLevels(mem))
    {
        FuzzFail("WriteLevels failed on a memory stream");
    }
    long written = ftell(mem);
    fclose(mem);
    if (saved < 0 || saved == (long)sizeof Saved || saved != written ||
        memcmp(Saved, Written, (size_t)saved) != 0)
    {
        FuzzFail("saving the same set twice wrote different files");
    }
    if (ScratchEntries() != 2)
    {
        FuzzFail("a save left a file behind besides its target");
    }
    return 0;
}
