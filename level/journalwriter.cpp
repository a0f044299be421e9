// The journal's writer: the records of changes wait in a pending buffer
// (a memory copy of one record each), and a thread of its own writes them
// out and syncs them, at most once a second, so the editor never waits for
// the disk. Starting a journal afresh (the first change after a load or a
// save, a restore, a journal grown large) writes the whole set into a new
// file that is renamed into place, so a journal on disk is always whole up
// to its last record.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include "level/files.h"
#include "level/journalfile.h"

// Past this size the next change starts the journal afresh with the set.
constexpr long COMPACT_BYTES = 8L * 1024 * 1024;
constexpr long SYNC_SPACING_NS = 1000L * 1000 * 1000; // at most one fsync a second

/*==== Globals: the names set by JournalOpen; what the writer did ====*/

char JournalLevelPath[JOURNAL_PATH_SIZE];
char JournalFile[JOURNAL_PATH_SIZE];
uint32_t JournalSyncs = 0;
volatile sig_atomic_t JournalCrashed = 0;

/*==== The pending buffer and the writer: shared under Mutex ====*/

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

/*==== The writer thread ====*/

static long NsSince(const struct timespec *then)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then->tv_sec) * 1000000000L + (now.tv_nsec - then->tv_nsec);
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
    // A new file of our own: whatever stands under the name (one left by a
    // crash, or a link) goes first, and nothing is opened through a link.
    unlink(temp);
    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        return 0;
    }
    int ok = WriteAll(fd, (const uint8_t *)JOURNAL_MAGIC, sizeof JOURNAL_MAGIC) &&
             WriteAll(fd, b->Data, b->Len) && fsync(fd) == 0 && rename(temp, JournalFile) == 0;
    if (!ok)
    {
        int err = errno;
        close(fd);
        unlink(temp);
        errno = err;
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

        int err = errno;
        pthread_mutex_lock(&Mutex);
        Busy = 0;
        JournalSyncs += ok && !JournalCrashed;
        clock_gettime(CLOCK_MONOTONIC, &LastSync);
        if (!ok && !WriteFailed)
        {
            fprintf(stderr, "Ostrel: can't write the recovery journal %s: %s\n", JournalFile,
                    strerror(err));
        }
        WriteFailed = !ok;
        if (!ok && !PendingFresh)
        {
            // Records queued behind a failed write belong after it: after a
            // failed new journal they number levels in an order the old one
            // never had. They go, and the next change writes the whole set.
            Pending.Len = 0;
        }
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

/*==== What the journal's interface asks of the writer ====*/

int StartJournalWriter()
{
    NeedSet = 1;
    WriteFailed = 0;
    FileBytes = 0;
    return StartWriter();
}

// Under Mutex: the whole set as it stands, and the version of the file it
// belongs to, as a new journal.
static void AppendSet()
{
    // A version whose CRC cannot be taken (the file changed since it was
    // read) is kept with a CRC of 0: it reads back as changed.
    CompleteOwnVersion();
    if (!PutSetRecord(&Pending, JournalLevelPath) || !PutFileRecord(&Pending, &OwnFile.Stamp))
    {
        Pending.Len = 0;
        PendingFresh = 0;
        NeedSet = 1;
        return;
    }
    PendingFresh = 1;
    NeedSet = 0;
}

void QueueLevel(int index)
{
    pthread_mutex_lock(&Mutex);
    if (NeedSet)
    {
        AppendSet(); // the set as it stands holds this change too
    }
    else if (!PutLevelRecord(&Pending, index))
    {
        NeedSet = 1; // the change is not kept: the next one writes the whole set
    }
    pthread_cond_signal(&Wake);
    pthread_mutex_unlock(&Mutex);
}

void QueueSet()
{
    pthread_mutex_lock(&Mutex);
    AppendSet();
    pthread_cond_signal(&Wake);
    pthread_mutex_unlock(&Mutex);
}

int JournalFailing()
{
    pthread_mutex_lock(&Mutex);
    int failing = WriteFailed;
    pthread_mutex_unlock(&Mutex);
    return failing;
}

void NoteJournalFault()
{
    pthread_mutex_lock(&Mutex);
    WriteFailed = 1;
    NeedSet = 1;
    pthread_mutex_unlock(&Mutex);
}

void SyncJournalWriter()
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

void DiscardJournal()
{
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

void StopJournalWriter()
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
}

void ForgetJournalWriter()
{
    pthread_mutex_init(&Mutex, nullptr);
    WriterRunning = 0;
    Busy = 0;
    Pending = {nullptr, 0, 0}; // the parent's memory; the child's copy is left alone
    PendingFresh = 0;
    if (FileFd >= 0)
    {
        close(FileFd);
        FileFd = -1;
    }
}
