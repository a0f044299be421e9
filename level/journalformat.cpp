// The journal's record format: building the records of a change, sealing
// them with their checksums, and reading a journal file back.
//
// A journal file is a short magic line followed by records, each framed by
// its body's length and a CRC-32 of its body:
//   'S' the whole set, with the level file's path: the first record;
//   'L' one level as it stands after a change (a history step, an undo).
// A record whose frame or checksum does not hold ends the journal there, so
// a record torn by a kill in the middle of a write is simply not restored.
#include <cstdlib>
#include <pthread.h>

#include "level/history.h"
#include "level/journalfile.h"

const char JOURNAL_MAGIC[8] = {'O', 'S', 'T', 'R', 'J', 'N', '1', '\n'};
constexpr uint8_t REC_SET = 'S';
constexpr uint8_t REC_LEVEL = 'L';
constexpr size_t FRAME_SIZE = 8; // the body's length and its checksum
constexpr size_t LEVEL_BODY = 1 + 4 + 4 + sizeof(LvlRec);
constexpr size_t SET_HEAD = 1 + 4 + 4;
constexpr size_t SET_BODY_MAX =
    SET_HEAD + JOURNAL_PATH_SIZE + 4 + LEVEL_COUNT * (4 + sizeof(LvlRec));

/*==== Checksum ====*/

static uint32_t CrcTable[256];

static void MakeCrcTable()
{
    for (uint32_t i = 0; i < 256; i++)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
        {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        CrcTable[i] = c;
    }
}

uint32_t JournalCrc(const void *data, size_t len)
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, MakeCrcTable);
    const uint8_t *p = (const uint8_t *)data;
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; i++)
    {
        c = CrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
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

// A record read back is made safe to use whatever its bytes: every text
// ends inside its field, every message id is one the board can show.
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
            int8_t *id = &rec->Cells[x][y].MsgId;
            if (*id < -1 || *id > 9)
            {
                *id = -1;
            }
        }
    }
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

// Applies one record body to set. Returns 0 when the body is no record, or
// a set record anywhere but first (or a level record first).
static int ApplyBody(const uint8_t *body, size_t len, int first, LvlRec *set, int *level,
                     char *path, size_t pathSize)
{
    if (len < SET_HEAD || (body[0] == REC_SET) != first)
    {
        return 0;
    }
    int shown = (int)GetU32(body + 1);
    if (body[0] == REC_SET)
    {
        if (!ApplySet(body, len, set, path, pathSize))
        {
            return 0;
        }
    }
    else
    {
        int index = (int)GetU32(body + 5);
        if (body[0] != REC_LEVEL || len != LEVEL_BODY || !ValidLevel(index))
        {
            return 0;
        }
        memcpy(&set[index], body + SET_HEAD, sizeof(LvlRec));
        MendRecord(&set[index]);
    }
    *level = ValidLevel(shown) ? shown : 0;
    return 1;
}

int ReadJournal(const char *file, LvlRec *set, int *level, char *path, size_t pathSize)
{
    FILE *f = fopen(file, "rb");
    if (!f)
    {
        return -1;
    }
    char magic[sizeof JOURNAL_MAGIC];
    int records = -1;
    uint8_t *body = (uint8_t *)malloc(SET_BODY_MAX);
    if (body && fread(magic, 1, sizeof magic, f) == sizeof magic &&
        memcmp(magic, JOURNAL_MAGIC, sizeof magic) == 0)
    {
        records = 0;
        uint8_t frame[FRAME_SIZE];
        while (fread(frame, 1, sizeof frame, f) == sizeof frame)
        {
            uint32_t len = GetU32(frame);
            if (len > SET_BODY_MAX || fread(body, 1, len, f) != len ||
                JournalCrc(body, len) != GetU32(frame + 4) ||
                !ApplyBody(body, len, records == 0, set, level, path, pathSize))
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
