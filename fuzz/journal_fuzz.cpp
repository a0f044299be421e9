// Fuzz target: the recovery journal reader, on whatever a crash, a full
// disk, a bad sector or a hand can leave in a journal file.
//
// The first byte of an input says how the rest is read. With its low bit
// set, every whole frame after the magic line is given the checksum of its
// body before the file is written, so that changes reach the bodies of the
// records and are parsed there; with it clear, the bytes are read as they
// stand, so that cut frames, flipped bits and wrong checksums are met as a
// crash or a disk would leave them. The seeds are the journals the tests
// write, each once either way.
//
// What must hold of any journal, and why:
// - the reader gives -1 or a count of records, and a path that ends inside
//   its buffer;
// - every level read back holds only what a level file can hold: texts end
//   inside their fields, message ids and effectors in range, a deadline the
//   file gives back as written, no surface, offsets and state bytes 0, and
//   cell codes a line can carry;
// - the set, written as a level file (when every line of it reads back as
//   written), reads back as the very same levels: a restored set that is
//   saved loses nothing and gains nothing.
#include "fuzz/fuzz.h"
#include "level/history.h"
#include "level/journalfile.h"
#include "level/levelfile.h"
#include "level/records.h"

static LvlRec Read[LEVEL_COUNT];

static uint32_t GetU32(const uint8_t *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

// Gives every whole frame of a journal the checksum of its body.
static void SealFrames(uint8_t *data, size_t size)
{
    constexpr size_t MAGIC = 8;
    constexpr size_t FRAME = 8;
    size_t at = MAGIC;
    while (at + FRAME <= size)
    {
        uint32_t len = GetU32(data + at);
        if (len > size - at - FRAME)
        {
            return;
        }
        uint32_t sum = JournalCrc(data + at + FRAME, len);
        for (int i = 0; i < 4; i++)
        {
            data[at + 4 + i] = (uint8_t)(sum >> (8 * i));
        }
        at += FRAME + len;
    }
}

static int Terminated(const char *text, size_t size)
{
    return memchr(text, '\0', size) != nullptr;
}

// A code a level file line can carry: neither its end nor a terminator.
static int LineCode(uint8_t code)
{
    return code != '\n' && code != '\0';
}

static void CheckCell(const LvlCell *c)
{
    if (c->OffX || c->OffY || c->State6 || c->State7)
    {
        FuzzFail("a restored cell has offsets or state bytes");
    }
    if (c->Effector < -1 || c->Effector > 9 || c->MsgId < -1 || c->MsgId > 9)
    {
        FuzzFail("a restored effector or message id is out of range");
    }
    if (!LineCode(c->FgSprite) || !LineCode((uint8_t)c->FgType) || !LineCode(c->BgSprite) ||
        !LineCode((uint8_t)c->BgType))
    {
        FuzzFail("a restored cell code no line can carry");
    }
}

static void CheckRecord(const LvlRec *rec)
{
    if (rec->Defined != UNDEFINED && rec->Defined != DEFINED && rec->Defined != DEFINED_BY_LOOKING)
    {
        FuzzFail("a restored level is defined in no known way");
    }
    if (rec->BgSurf)
    {
        FuzzFail("a restored level holds a surface");
    }
    if (!Terminated(rec->Name, sizeof rec->Name) ||
        !Terminated(rec->Password, sizeof rec->Password) ||
        !Terminated(rec->Background, sizeof rec->Background))
    {
        FuzzFail("a restored text runs past its field");
    }
    for (int m = 0; m < MSG_COUNT; m++)
    {
        if (!Terminated(rec->Msg[m], sizeof rec->Msg[m]))
        {
            FuzzFail("a restored message runs past its field");
        }
    }
    if (rec->Defined == UNDEFINED)
    {
        return; // activation blanks all but the texts
    }
    if (rec->Deadline < -99999 || rec->Deadline > 99999)
    {
        FuzzFail("a restored deadline that the file would not give back");
    }
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            CheckCell(&rec->Cells[x][y]);
        }
    }
}

// 1 when two levels hold the same: texts up to their ends, the rest whole.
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

// Writes the set read back as a level file and reads that again.
static void SaveAndCompare()
{
    memcpy(Lvl, Read, sizeof Lvl);
    ClearHistory();
    int last = LastWrittenLevel();
    // The writer's own bytes, as Save formats them before its safe route
    // (which the round-trip target takes): a scratch file needs no sync.
    static char written[1 << 20];
    FILE *mem = fmemopen(written, sizeof written, "w");
    if (!mem)
    {
        FuzzFail("no memory stream");
    }
    int ok = WriteLevels(mem);
    long size = ftell(mem);
    fclose(mem);
    if (!ok)
    {
        return; // a line would not read back as written: nothing is saved
    }
    if (size <= 0 || size >= (long)sizeof written)
    {
        FuzzFail("a set of a hundred levels does not fit a megabyte");
    }
    const char *out = WriteScratch("restored.lvl", (const uint8_t *)written, (size_t)size);
    if (!out || LoadLevels(out) != 1)
    {
        FuzzFail("the saved set could not be read");
    }
    CheckLoadedSet();
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        if ((i <= last) != (Lvl[i].Defined != UNDEFINED))
        {
            FuzzFail("the saved set holds another number of levels");
        }
        if (i > last)
        {
            continue;
        }
        LvlRec want = Read[i];
        if (!want.Defined)
        {
            ActivationReset(&want, i); // a gap is saved as the level activating it makes
        }
        if (!SameLevel(&want, &Lvl[i]))
        {
            FuzzFail("a restored level came back different from its file");
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 1 << 20)
    {
        return 0;
    }
    static uint8_t bytes[1 << 20];
    memcpy(bytes, data + 1, size - 1);
    if (data[0] & 1)
    {
        SealFrames(bytes, size - 1);
    }
    const char *file = WriteScratch("in.journal", bytes, size - 1);
    if (!file)
    {
        return 0;
    }
    static JournalRead journal;
    memset(journal.Path, 'x', sizeof journal.Path);
    int records = ReadJournal(file, &journal);
    if (records == 0 || records < -1)
    {
        FuzzFail("the reader gave neither -1 nor a count of records");
    }
    if (!Terminated(journal.Path, sizeof journal.Path))
    {
        FuzzFail("the journal's path runs past its buffer");
    }
    if (records < 0)
    {
        return 0;
    }
    if (!ValidLevel(journal.Level))
    {
        FuzzFail("the current level of a journal is no level");
    }
    memcpy(Read, journal.Set, sizeof Read);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        CheckRecord(&Read[i]);
    }
    SaveAndCompare();
    return 0;
}
