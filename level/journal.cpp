// The recovery journal: every change of the set reaches the disk within a
// second, so that a crash, a kill or a power cut loses at most that second.
//
// The journal of a level file lives in the per-user recovery folder, named
// from the file's absolute path. It is a short magic line followed by
// records, each framed by its length and a CRC-32 of its body:
//   'S' the whole set, with the level file's path: the first record;
//   'L' one level as it stands after a change (a history step, an undo).
// A set operation (a level moved, inserted, duplicated or deleted) starts
// the journal afresh with the whole set as it then stands.
// A record whose frame or checksum does not hold ends the journal there, so
// a record torn by a kill in the middle of a write is simply not restored.
//
// The editor never waits for the disk. A change is copied into a pending
// buffer (a memory copy of one record); a writer thread of its own writes
// the buffer out and syncs it, at most once a second. Starting a journal
// afresh (the first change after a load or a save, a restore, a journal
// grown large) writes the whole set into a new file that is renamed into
// place, so a journal on disk is always whole up to its last record.
//
// A lock file beside the journal, held for as long as the editor works on
// the level file, keeps a second editor on the same file from writing into
// the first one's journal or restoring it from under it.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "level/level.h"

static const char JOURNAL_MAGIC[8] = {'O', 'S', 'T', 'R', 'J', 'N', '1', '\n'};
constexpr uint8_t REC_SET = 'S';
constexpr uint8_t REC_LEVEL = 'L';
constexpr size_t FRAME_SIZE = 8; // the body's length and its checksum
constexpr size_t LEVEL_BODY = 1 + 4 + 4 + sizeof(LvlRec);
constexpr size_t SET_HEAD = 1 + 4 + 4;
constexpr size_t SET_BODY_MAX =
    SET_HEAD + JOURNAL_PATH_SIZE + 4 + LEVEL_COUNT * (4 + sizeof(LvlRec));
// Past this size the next change starts the journal afresh with the set.
constexpr long COMPACT_BYTES = 8L * 1024 * 1024;
constexpr long SYNC_SPACING_NS = 1000L * 1000 * 1000; // at most one fsync a second

/*==== Globals: set by JournalOpen, cleared by JournalClose ====*/

int JournalOn = 0;
uint32_t JournalSyncs = 0;
volatile sig_atomic_t JournalCrashed = 0;
static char LevelPath[JOURNAL_PATH_SIZE]; // the level file's absolute path
static char JournalFile[JOURNAL_PATH_SIZE];
static char LockFile[JOURNAL_PATH_SIZE];
static int LockFd = -1;

/*==== The pending buffer and the writer: shared under Mutex ====*/

struct ByteBuffer
{
    uint8_t *Data;
    size_t Len;
    size_t Cap;
};

static pthread_mutex_t Mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t Wake; // the writer has work or must stop
static pthread_cond_t Done; // the writer finished a write
static pthread_t Writer;
static int WriterRunning = 0;
static int StopWriter = 0;
static int SyncNow = 0;      // write without waiting for the spacing
static int Busy = 0;         // the writer is writing (outside the mutex)
static ByteBuffer Pending;   // records not yet handed to the writer
static int PendingFresh = 0; // Pending begins a new journal file
static int NeedSet = 1;      // no journal on disk: the next change writes the set
static int WriteFailed = 0;  // the last write failed: start afresh next time
static int FileFd = -1;      // the journal on disk, owned by the writer while Busy
static long FileBytes = 0;
static struct timespec LastSync; // when the writer last synced

static LvlRec Staged[LEVEL_COUNT]; // the set read back from a journal
static int StagedLevel = 0;

/*==== Names ====*/

uint64_t PathKey(const char *text)
{
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++)
    {
        h = (h ^ *p) * 1099511628211ull;
    }
    return h;
}

int AbsolutePath(const char *path, char *out, size_t size)
{
    char real[PATH_MAX];
    if (realpath(path, real))
    {
        return CopyText(out, size, real);
    }
    // A file not written yet: its folder is real, its name is as given.
    const char *slash = strrchr(path, '/');
    char dir[PATH_MAX];
    if (!slash)
    {
        CopyText(dir, sizeof dir, ".");
    }
    else if (!CopyTextN(dir, sizeof dir, path, slash == path ? 1 : (size_t)(slash - path)))
    {
        return 0;
    }
    const char *base = slash ? slash + 1 : path;
    if (!realpath(dir, real))
    {
        return 0;
    }
    return FormatText(out, size, "%s%s%s", real, strcmp(real, "/") == 0 ? "" : "/", base);
}

int UserFileName(const char *absolute, const char *folder, const char *suffix, char *out,
                 size_t size)
{
    const char *slash = strrchr(absolute, '/');
    const char *base = slash ? slash + 1 : absolute;
    // The file's own name makes the folder readable; the key of the whole
    // path keeps two files of one name apart.
    char shown[65];
    size_t n = 0;
    for (const char *p = base; *p && n < sizeof shown - 1; p++)
    {
        char c = *p;
        int plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
        shown[n++] = plain ? c : '_';
    }
    shown[n] = '\0';
    return FormatText(out, size, "%s/%s-%016llx%s", folder, shown,
                      (unsigned long long)PathKey(absolute), suffix);
}

int MakePrivateFolder(const char *path)
{
    if (mkdir(path, 0700) != 0 && errno != EEXIST)
    {
        return 0;
    }
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISDIR(st.st_mode))
    {
        return 0;
    }
    if (st.st_uid == getuid() && (st.st_mode & 077) != 0)
    {
        chmod(path, 0700);
    }
    return 1;
}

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

/*==== Building records (main thread, under Mutex) ====*/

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
static void AppendSet()
{
    size_t pathLen = strlen(LevelPath);
    uint32_t defined = 0;
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        defined += Lvl[i].Defined != 0;
    }
    size_t body = SET_HEAD + pathLen + 4 + defined * (4 + sizeof(LvlRec));
    if (!Reserve(&Pending, FRAME_SIZE + body))
    {
        NeedSet = 1;
        return;
    }
    // A new journal replaces whatever was pending for the old one.
    Pending.Len = 0;
    PutFrame(&Pending, body, REC_SET);
    PutU32(&Pending, (uint32_t)Level);
    PutU32(&Pending, (uint32_t)pathLen);
    Put(&Pending, LevelPath, pathLen);
    PutU32(&Pending, defined);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        if (Lvl[i].Defined)
        {
            PutU32(&Pending, (uint32_t)i);
            PutRecord(&Pending, i);
        }
    }
    PendingFresh = 1;
    NeedSet = 0;
}

static void AppendLevel(int index)
{
    if (!Reserve(&Pending, FRAME_SIZE + LEVEL_BODY))
    {
        NeedSet = 1; // the change is not kept: the next one writes the whole set
        return;
    }
    PutFrame(&Pending, LEVEL_BODY, REC_LEVEL);
    PutU32(&Pending, (uint32_t)Level);
    PutU32(&Pending, (uint32_t)index);
    PutRecord(&Pending, index);
}

/*==== The writer thread ====*/

static long NsSince(const struct timespec *then)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then->tv_sec) * 1000000000L + (now.tv_nsec - then->tv_nsec);
}

static int WriteAll(int fd, const uint8_t *data, size_t len)
{
    while (len > 0)
    {
        ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return 0;
        }
        data += n;
        len -= (size_t)n;
    }
    return 1;
}

// Fills in the checksum of every record of a buffer.
static void SealRecords(ByteBuffer *b)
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

static void SyncFolderOf(const char *file)
{
    char dir[JOURNAL_PATH_SIZE];
    const char *slash = strrchr(file, '/');
    if (!slash || !CopyTextN(dir, sizeof dir, file, (size_t)(slash - file)))
    {
        return;
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

// A new journal: the set and what followed it go into a new file, which
// replaces the old journal only once it is on the disk.
static int WriteFresh(const ByteBuffer *b)
{
    char temp[JOURNAL_PATH_SIZE];
    if (!FormatText(temp, sizeof temp, "%s.new", JournalFile))
    {
        return 0;
    }
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        return 0;
    }
    int ok = WriteAll(fd, (const uint8_t *)JOURNAL_MAGIC, sizeof JOURNAL_MAGIC) &&
             WriteAll(fd, b->Data, b->Len) && fsync(fd) == 0 && rename(temp, JournalFile) == 0;
    if (!ok)
    {
        close(fd);
        unlink(temp);
        return 0;
    }
    SyncFolderOf(JournalFile);
    if (FileFd >= 0)
    {
        close(FileFd);
    }
    FileFd = fd;
    FileBytes = (long)(sizeof JOURNAL_MAGIC + b->Len);
    return 1;
}

static int WriteMore(const ByteBuffer *b)
{
    if (FileFd < 0 || !WriteAll(FileFd, b->Data, b->Len) || fsync(FileFd) != 0)
    {
        return 0;
    }
    FileBytes += (long)b->Len;
    return 1;
}

// Waits under Mutex until there is something to write and the last sync
// is a second old (or a sync is asked for). Returns 0 when told to stop.
static int WaitForWork()
{
    for (;;)
    {
        if (Pending.Len == 0)
        {
            if (StopWriter)
            {
                return 0;
            }
            pthread_cond_wait(&Wake, &Mutex);
            continue;
        }
        long waited = NsSince(&LastSync);
        if (SyncNow || StopWriter || waited >= SYNC_SPACING_NS)
        {
            return 1;
        }
        struct timespec until = LastSync;
        until.tv_sec += 1;
        pthread_cond_timedwait(&Wake, &Mutex, &until);
    }
}

static void *WriterMain(void *)
{
    ByteBuffer work = {nullptr, 0, 0};
    pthread_mutex_lock(&Mutex);
    while (WaitForWork())
    {
        ByteBuffer swap = work;
        work = Pending;
        Pending = swap;
        Pending.Len = 0;
        int fresh = PendingFresh;
        PendingFresh = 0;
        Busy = 1;
        pthread_mutex_unlock(&Mutex);

        int ok = 1;
        // After a crash signal nothing more is written: what is on the disk
        // stays as it was.
        if (!JournalCrashed)
        {
            SealRecords(&work);
            ok = fresh ? WriteFresh(&work) : WriteMore(&work);
        }

        pthread_mutex_lock(&Mutex);
        Busy = 0;
        JournalSyncs += ok && !JournalCrashed;
        clock_gettime(CLOCK_MONOTONIC, &LastSync);
        if (!ok && !WriteFailed)
        {
            fprintf(stderr, "Ostrel: can't write the recovery journal %s: %s\n", JournalFile,
                    strerror(errno));
        }
        WriteFailed = !ok;
        if (!ok || FileBytes > COMPACT_BYTES)
        {
            NeedSet = 1; // the next change starts a whole journal again
        }
        pthread_cond_broadcast(&Done);
    }
    pthread_mutex_unlock(&Mutex);
    free(work.Data);
    return nullptr;
}

static int StartWriter()
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&Wake, &attr);
    pthread_condattr_destroy(&attr);
    pthread_cond_init(&Done, nullptr);
    StopWriter = SyncNow = Busy = 0;
    LastSync.tv_sec = LastSync.tv_nsec = 0;
    WriterRunning = pthread_create(&Writer, nullptr, WriterMain, nullptr) == 0;
    return WriterRunning;
}

static void StopWriterThread()
{
    if (!WriterRunning)
    {
        return;
    }
    pthread_mutex_lock(&Mutex);
    StopWriter = 1;
    pthread_cond_signal(&Wake);
    pthread_mutex_unlock(&Mutex);
    pthread_join(Writer, nullptr);
    WriterRunning = 0;
    pthread_cond_destroy(&Wake);
    pthread_cond_destroy(&Done);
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

/*==== The journal of the level file ====*/

static void CloseLock()
{
    if (LockFd >= 0)
    {
        close(LockFd); // closing drops the lock
        LockFd = -1;
    }
}

// A child of the editor has no writer thread and must not write into the
// parent's journal or hold its lock: it starts with no journal at all.
static void ForgetInChild()
{
    pthread_mutex_init(&Mutex, nullptr);
    WriterRunning = 0;
    JournalOn = 0;
    Busy = 0;
    Pending = {nullptr, 0, 0}; // the parent's memory; the child's copy is left alone
    PendingFresh = 0;
    if (FileFd >= 0)
    {
        close(FileFd);
        FileFd = -1;
    }
    if (LockFd >= 0)
    {
        close(LockFd); // the parent's lock stays: it holds its own descriptor
        LockFd = -1;
    }
}

int JournalOpen(const char *gameHome, const char *levelFile)
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, [] { pthread_atfork(nullptr, nullptr, ForgetInChild); });
    JournalClose();
    char recovery[JOURNAL_PATH_SIZE];
    if (!gameHome[0] || !FormatText(recovery, sizeof recovery, "%s/recovery", gameHome) ||
        !MakePrivateFolder(gameHome) || !MakePrivateFolder(recovery))
    {
        return JOURNAL_NO_HOME;
    }
    if (!AbsolutePath(levelFile, LevelPath, sizeof LevelPath) ||
        !UserFileName(LevelPath, recovery, ".journal", JournalFile, sizeof JournalFile) ||
        !FormatText(LockFile, sizeof LockFile, "%s.lock", JournalFile))
    {
        return JOURNAL_NO_HOME;
    }
    LockFd = open(LockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (LockFd < 0)
    {
        return JOURNAL_NO_HOME;
    }
    if (flock(LockFd, LOCK_EX | LOCK_NB) != 0)
    {
        CloseLock();
        return JOURNAL_ELSEWHERE;
    }
    NeedSet = 1;
    WriteFailed = 0;
    FileBytes = 0;
    if (!StartWriter())
    {
        CloseLock();
        return JOURNAL_NO_HOME;
    }
    JournalOn = 1;
    return JOURNAL_READY;
}

// Keeps a journal that cannot be trusted under another name, for whoever
// wants to look at it, and says so once.
static void MoveAside(const char *why)
{
    char aside[JOURNAL_PATH_SIZE];
    if (FormatText(aside, sizeof aside, "%s.broken-%ld", JournalFile, (long)time(nullptr)) &&
        rename(JournalFile, aside) == 0)
    {
        fprintf(stderr, "Ostrel: recovery journal %s %s; kept as %s\n", JournalFile, why, aside);
        return;
    }
    fprintf(stderr, "Ostrel: recovery journal %s %s\n", JournalFile, why);
}

int JournalFound()
{
    if (!JournalOn || access(JournalFile, F_OK) != 0)
    {
        return 0;
    }
    char path[JOURNAL_PATH_SIZE] = "";
    StagedLevel = 0;
    if (ReadJournal(JournalFile, Staged, &StagedLevel, path, sizeof path) < 0)
    {
        MoveAside("cannot be read");
        return 0;
    }
    if (strcmp(path, LevelPath) != 0)
    {
        MoveAside("belongs to another file");
        return 0;
    }
    return 1;
}

int JournalRestore()
{
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        // Surfaces belong to this run: each record keeps the one it holds.
        SDL_Surface *surface = Lvl[i].BgSurf;
        Lvl[i] = Staged[i];
        Lvl[i].BgSurf = surface;
    }
    ClearHistory();
    RecordAllLevels(); // where the histories start from
    MarkUnsaved();
    // The restored set starts a journal of its own at once, so a second
    // crash before any change still finds it.
    JournalNoteSet();
    return StagedLevel;
}

void JournalNoteLevel(int index)
{
    if (!JournalOn || !ValidLevel(index))
    {
        return;
    }
    pthread_mutex_lock(&Mutex);
    if (NeedSet)
    {
        AppendSet(); // the set as it stands holds this change too
    }
    else
    {
        AppendLevel(index);
    }
    pthread_cond_signal(&Wake);
    pthread_mutex_unlock(&Mutex);
}

void JournalNoteSet()
{
    if (!JournalOn)
    {
        return;
    }
    pthread_mutex_lock(&Mutex);
    AppendSet();
    pthread_cond_signal(&Wake);
    pthread_mutex_unlock(&Mutex);
}

void JournalFollowSet()
{
    if (Unsaved)
    {
        JournalNoteSet();
    }
    else
    {
        JournalRemove(); // back to the order and the levels the file holds
    }
}

void JournalSync()
{
    if (!WriterRunning)
    {
        return;
    }
    pthread_mutex_lock(&Mutex);
    SyncNow = 1;
    pthread_cond_signal(&Wake);
    while (Pending.Len > 0 || Busy)
    {
        pthread_cond_wait(&Done, &Mutex);
    }
    SyncNow = 0;
    pthread_mutex_unlock(&Mutex);
}

void JournalRemove()
{
    if (!JournalOn)
    {
        return;
    }
    pthread_mutex_lock(&Mutex);
    while (Busy)
    {
        pthread_cond_wait(&Done, &Mutex);
    }
    Pending.Len = 0;
    PendingFresh = 0;
    NeedSet = 1;
    if (FileFd >= 0)
    {
        close(FileFd);
        FileFd = -1;
    }
    unlink(JournalFile);
    FileBytes = 0;
    pthread_mutex_unlock(&Mutex);
}

void JournalClose()
{
    StopWriterThread(); // writes what is pending first
    if (FileFd >= 0)
    {
        close(FileFd);
        FileFd = -1;
    }
    free(Pending.Data);
    Pending = {nullptr, 0, 0};
    PendingFresh = 0;
    CloseLock();
    JournalOn = 0;
}

const char *JournalName()
{
    return JournalFile;
}
