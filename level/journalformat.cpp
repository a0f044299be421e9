// The journal's record format: building the records of a change, sealing
// them with their checksums, and reading a journal file back.
//
// A journal file is a short magic line followed by records, each framed by
// its body's length and a CRC-32 of its body:
//   'S' the whole set, with the level file's path: the first record;
//   'F' the version of the level file the set was read from or saved to
//       (its size, modification time and a CRC-32 of its bytes), so that a
//       restore can tell that the file was changed since: right after 'S';
//   'L' one level as it stands after a change (a history step, an undo).
// A record whose frame or checksum does not hold ends the journal there, so
// a record torn by a kill in the middle of a write is simply not restored.
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "level/history.h"
#include "level/journalfile.h"
#include "level/levelfile.h"

const char JOURNAL_MAGIC[8] = {'O', 'S', 'T', 'R', 'J', 'N', '1', '\n'};
constexpr uint8_t REC_SET = 'S';
constexpr uint8_t REC_LEVEL = 'L';
constexpr uint8_t REC_FILE = 'F';
constexpr size_t FRAME_SIZE = 8; // the body's length and its checksum
constexpr size_t LEVEL_BODY = 1 + 4 + 4 + sizeof(LvlRec);
constexpr size_t SET_HEAD = 1 + 4 + 4;
constexpr size_t FILE_BODY = SET_HEAD + 8 + 8 + 8 + 4; // size, mtime (s, ns), CRC
constexpr size_t SET_BODY_MAX =
    SET_HEAD + JOURNAL_PATH_SIZE + 4 + LEVEL_COUNT * (4 + sizeof(LvlRec));

/*==== Checksum ====*/

uint32_t JournalCrc(const void *data, size_t len)
{
    return Crc32(0, data, len);
}

/*==== Building records ====*/

static int Reserve(ByteBuffer *b, size_t more)
{
    if (b->Len + more <= b->Cap)
    {
        return 1;
    }
    size_t cap = b->Cap ? b->Cap : 64 * 1024;
    while (cap < b->Len + more)
    {
        cap *= 2;
    }
    uint8_t *grown = (uint8_t *)realloc(b->Data, cap);
    if (!grown)
    {
        return 0;
    }
    b->Data = grown;
    b->Cap = cap;
    return 1;
}

static void Put(ByteBuffer *b, const void *data, size_t len)
{
    memcpy(b->Data + b->Len, data, len);
    b->Len += len;
}

static void PutU32(ByteBuffer *b, uint32_t v)
{
    uint8_t bytes[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    Put(b, bytes, 4);
}

static void PutU64(ByteBuffer *b, uint64_t v)
{
    PutU32(b, (uint32_t)v);
    PutU32(b, (uint32_t)(v >> 32));
}

// Level index as the journal keeps it. The surface pointer means nothing
// in another run, so it is written as null. A level that only looking made
// but that has been changed since is written as a level made on purpose:
// the restored set starts new histories, which could no longer tell that
// it was changed.
static void PutRecord(ByteBuffer *b, int index)
{
    const LvlRec *rec = &Lvl[index];
    size_t at = b->Len;
    Put(b, rec, sizeof *rec);
    memset(b->Data + at + offsetof(LvlRec, BgSurf), 0, sizeof(void *));
    if (rec->Defined == DEFINED_BY_LOOKING && HasContent(index))
    {
        b->Data[at + offsetof(LvlRec, Defined)] = DEFINED;
    }
}

// Frames a body of len bytes; the checksum is filled in by the writer.
static void PutFrame(ByteBuffer *b, size_t len, uint8_t type)
{
    PutU32(b, (uint32_t)len);
    PutU32(b, 0);
    Put(b, &type, 1);
}

// The set record holds the defined levels only: a level never defined is
// blank, whatever its bytes, so a small set makes a small journal.
int PutSetRecord(ByteBuffer *b, const char *levelPath)
{
    size_t pathLen = strlen(levelPath);
    uint32_t defined = 0;
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        defined += Lvl[i].Defined != 0;
    }
    size_t body = SET_HEAD + pathLen + 4 + defined * (4 + sizeof(LvlRec));
    if (!Reserve(b, FRAME_SIZE + body))
    {
        return 0;
    }
    // A new journal replaces whatever was pending for the old one.
    b->Len = 0;
    PutFrame(b, body, REC_SET);
    PutU32(b, (uint32_t)Level);
    PutU32(b, (uint32_t)pathLen);
    Put(b, levelPath, pathLen);
    PutU32(b, defined);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        if (Lvl[i].Defined)
        {
            PutU32(b, (uint32_t)i);
            PutRecord(b, i);
        }
    }
    return 1;
}

int PutFileRecord(ByteBuffer *b, const FileStamp *version)
{
    if (!Reserve(b, FRAME_SIZE + FILE_BODY))
    {
        return 0;
    }
    PutFrame(b, FILE_BODY, REC_FILE);
    PutU32(b, (uint32_t)Level);
    PutU32(b, version->Known);
    PutU64(b, version->Size);
    PutU64(b, (uint64_t)version->MtimeSec);
    PutU64(b, (uint64_t)version->MtimeNsec);
    PutU32(b, version->Crc);
    return 1;
}

int PutLevelRecord(ByteBuffer *b, int index)
{
    if (!Reserve(b, FRAME_SIZE + LEVEL_BODY))
    {
        return 0;
    }
    PutFrame(b, LEVEL_BODY, REC_LEVEL);
    PutU32(b, (uint32_t)Level);
    PutU32(b, (uint32_t)index);
    PutRecord(b, index);
    return 1;
}

/*==== Sealing ====*/

// Fills in the checksum of every record of a buffer.
void SealRecords(ByteBuffer *b)
{
    size_t at = 0;
    while (at + FRAME_SIZE <= b->Len)
    {
        const uint8_t *p = b->Data + at;
        uint32_t len = p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
        uint32_t sum = JournalCrc(p + FRAME_SIZE, len);
        uint8_t bytes[4] = {(uint8_t)sum, (uint8_t)(sum >> 8), (uint8_t)(sum >> 16),
                            (uint8_t)(sum >> 24)};
        memcpy(b->Data + at + 4, bytes, 4);
        at += FRAME_SIZE + len;
    }
}

/*==== Reading a journal back ====*/

static uint32_t GetU32(const uint8_t *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint64_t GetU64(const uint8_t *p)
{
    return GetU32(p) | (uint64_t)GetU32(p + 4) << 32;
}

// A cell read back holds only what a level file can give a cell: codes a
// line can carry (the blank code for a line's end or a terminator), an
// effector and a message id in range, and offsets and state bytes of 0,
// which live in memory only.
static void MendCell(LvlCell *c)
{
    uint8_t *codes[] = {&c->FgSprite, (uint8_t *)&c->FgType, &c->BgSprite, (uint8_t *)&c->BgType};
    for (uint8_t *code : codes)
    {
        if (*code == '\0' || *code == '\n')
        {
            *code = ' ';
        }
    }
    if (c->Effector < -1 || c->Effector > 9)
    {
        c->Effector = -1; // what the reader makes of a non-digit there
    }
    if (c->MsgId < -1 || c->MsgId > 9)
    {
        c->MsgId = -1;
    }
    c->OffX = 0;
    c->OffY = 0;
    c->State6 = 0;
    c->State7 = 0;
}

// A record read back is made safe to use whatever its bytes, and holds
// only what a level file can hold: every text ends inside its field, every
// cell is one a file can give, the deadline is what the file gives back.
static void MendRecord(LvlRec *rec)
{
    rec->BgSurf = nullptr;
    rec->Name[sizeof rec->Name - 1] = '\0';
    rec->Background[sizeof rec->Background - 1] = '\0';
    rec->Password[sizeof rec->Password - 1] = '\0';
    for (int m = 0; m < MSG_COUNT; m++)
    {
        rec->Msg[m][sizeof rec->Msg[m] - 1] = '\0';
    }
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            MendCell(&rec->Cells[x][y]);
        }
    }
    // The file keeps the deadline as decimal digits, of which the reader
    // takes the last five.
    char digits[16];
    FormatText(digits, sizeof digits, "%d", (int)rec->Deadline);
    rec->Deadline = myatoi(digits);
    if (rec->Defined != DEFINED && rec->Defined != DEFINED_BY_LOOKING)
    {
        rec->Defined = UNDEFINED;
    }
}

// Reads the body of a set record into set: every level blank, then the
// defined ones it holds. Returns 0 when the body is no such record.
static int ApplySet(const uint8_t *body, size_t len, LvlRec *set, char *path, size_t pathSize)
{
    size_t pathLen = GetU32(body + 5);
    if (pathLen >= JOURNAL_PATH_SIZE || len < SET_HEAD + pathLen + 4)
    {
        return 0;
    }
    const uint8_t *p = body + SET_HEAD + pathLen;
    uint32_t count = GetU32(p);
    if (count > LEVEL_COUNT || len != SET_HEAD + pathLen + 4 + count * (4 + sizeof(LvlRec)))
    {
        return 0;
    }
    CopyTextN(path, pathSize, (const char *)body + SET_HEAD, pathLen);
    memset(set, 0, LEVEL_COUNT * sizeof(LvlRec));
    p += 4;
    for (uint32_t n = 0; n < count; n++, p += 4 + sizeof(LvlRec))
    {
        int index = (int)GetU32(p);
        if (!ValidLevel(index))
        {
            return 0;
        }
        memcpy(&set[index], p + 4, sizeof(LvlRec));
        MendRecord(&set[index]);
    }
    return 1;
}

// Reads the body of a file record into version.
static void ApplyFile(const uint8_t *body, FileStamp *version)
{
    memset(version, 0, sizeof *version);
    version->Known = GetU32(body + 5) != 0;
    version->Size = GetU64(body + SET_HEAD);
    version->MtimeSec = (int64_t)GetU64(body + SET_HEAD + 8);
    version->MtimeNsec = (int64_t)GetU64(body + SET_HEAD + 16);
    version->Crc = GetU32(body + SET_HEAD + 24);
    version->HasCrc = 1;
}

// Applies one record body to set. Returns 0 when the body is no record, or
// a set record anywhere but first (or another record first).
static int ApplyBody(const uint8_t *body, size_t len, int first, JournalRead *out)
{
    if (len < SET_HEAD || (body[0] == REC_SET) != first)
    {
        return 0;
    }
    int shown = (int)GetU32(body + 1);
    if (body[0] == REC_SET)
    {
        if (!ApplySet(body, len, out->Set, out->Path, sizeof out->Path))
        {
            return 0;
        }
    }
    else if (body[0] == REC_FILE)
    {
        if (len != FILE_BODY)
        {
            return 0;
        }
        ApplyFile(body, &out->Version);
    }
    else
    {
        int index = (int)GetU32(body + 5);
        if (body[0] != REC_LEVEL || len != LEVEL_BODY || !ValidLevel(index))
        {
            return 0;
        }
        memcpy(&out->Set[index], body + SET_HEAD, sizeof(LvlRec));
        MendRecord(&out->Set[index]);
    }
    out->Level = ValidLevel(shown) ? shown : 0;
    return 1;
}

// Reads the body of len bytes into *body, growing it when it is too small.
// Returns 0 when the file ends first or there is no memory.
static int ReadBody(FILE *f, uint8_t **body, size_t *cap, size_t len)
{
    if (len > *cap)
    {
        uint8_t *grown = (uint8_t *)realloc(*body, len);
        if (!grown)
        {
            return 0;
        }
        *body = grown;
        *cap = len;
    }
    return fread(*body, 1, len, f) == len;
}

// Opens a journal for reading, never through a link.
static FILE *OpenJournal(const char *file)
{
    int fd = open(file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    FILE *f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f)
    {
        close(fd);
    }
    return f;
}

int ReadJournal(const char *file, JournalRead *out)
{
    memset(&out->Version, 0, sizeof out->Version);
    out->Path[0] = '\0';
    out->Level = 0;
    FILE *f = OpenJournal(file);
    if (!f)
    {
        return -1;
    }
    char magic[sizeof JOURNAL_MAGIC];
    int records = -1;
    uint8_t *body = nullptr;
    size_t cap = 0;
    if (fread(magic, 1, sizeof magic, f) == sizeof magic &&
        memcmp(magic, JOURNAL_MAGIC, sizeof magic) == 0)
    {
        records = 0;
        uint8_t frame[FRAME_SIZE];
        while (fread(frame, 1, sizeof frame, f) == sizeof frame)
        {
            uint32_t len = GetU32(frame);
            if (len > SET_BODY_MAX || !ReadBody(f, &body, &cap, len) ||
                JournalCrc(body, len) != GetU32(frame + 4) ||
                !ApplyBody(body, len, records == 0, out))
            {
                break; // a torn or broken record ends what can be trusted
            }
            records++;
        }
    }
    free(body);
    fclose(f);
    return records > 0 ? records : -1;
}
