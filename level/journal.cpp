// The recovery journal: every change of the set reaches the disk within a
// second, so that a crash, a kill or a power cut loses at most that second.
//
// The journal of a level file lives in the per-user recovery folder, named
// from the file's absolute path: a set record with the whole set, then a
// record of each level as a change left it (journalformat.cpp). A set
// operation (a level moved, inserted, duplicated or deleted) starts the
// journal afresh with the whole set as it then stands. The editor never
// waits for the disk: a thread of its own writes the records
// (journalwriter.cpp).
//
// A lock file beside the journal, held for as long as the editor works on
// the level file, keeps a second editor on the same file from writing into
// the first one's journal or restoring it from under it.
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "level/files.h"
#include "level/history.h"
#include "level/journalfile.h"

/*==== Globals: set by JournalOpen, cleared by JournalClose ====*/

int JournalOn = 0;
static char LockFile[JOURNAL_PATH_SIZE];
static int LockFd = -1;
static char SameFileLock[JOURNAL_PATH_SIZE]; // the lock of the level file's inode, "" when none
static int SameFileFd = -1;

static JournalRead Staged; // what JournalFound read back

/*==== Locks ====*/

// The names a level file's journal and locks take in the recovery folder.
struct JournalNames
{
    char LevelPath[JOURNAL_PATH_SIZE];
    char Journal[JOURNAL_PATH_SIZE];
    char Lock[JOURNAL_PATH_SIZE];
    char Folder[JOURNAL_PATH_SIZE];
};

// Builds the names for levelFile, making the per-user folders when they
// are missing. Returns 0 when there is no usable folder or a name is too
// long.
static int NamesFor(const char *gameHome, const char *levelFile, JournalNames *names)
{
    return gameHome[0] &&
           FormatText(names->Folder, sizeof names->Folder, "%s/recovery", gameHome) &&
           UsePrivateFolder(gameHome) && UsePrivateFolder(names->Folder) &&
           AbsolutePath(levelFile, names->LevelPath, sizeof names->LevelPath) &&
           UserFileName(names->LevelPath, names->Folder, ".journal", names->Journal,
                        sizeof names->Journal) &&
           FormatText(names->Lock, sizeof names->Lock, "%s.lock", names->Journal);
}

// Takes the lock file at path, never through a link. Returns its
// descriptor, or -1: errno EWOULDBLOCK when another editor holds it.
static int TakeLock(const char *path)
{
    // A lock file may be unlinked by its holder as it lets go (the lock of
    // an inode that is gone): a lock taken on a file no longer at path is
    // no lock, and is taken again.
    for (int tries = 0; tries < 10; tries++)
    {
        int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            int err = errno;
            close(fd);
            errno = err;
            return -1;
        }
        struct stat held, there;
        if (fstat(fd, &held) == 0 && lstat(path, &there) == 0 && held.st_dev == there.st_dev &&
            held.st_ino == there.st_ino)
        {
            return fd;
        }
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

static void CloseLock()
{
    if (LockFd >= 0)
    {
        close(LockFd); // closing drops the lock
        LockFd = -1;
    }
}

// Two names of one file (hard links) have two journals; the lock of the
// file's device and inode keeps a second editor off it all the same. The
// lock file goes with the lock: each save by rename makes a new inode.
static void DropSameFileLock()
{
    if (SameFileFd >= 0)
    {
        unlink(SameFileLock); // while held, so that nobody takes it meanwhile
        close(SameFileFd);
        SameFileFd = -1;
    }
    SameFileLock[0] = '\0';
}

// The name of the lock of the inode levelFile names now. Returns 0 when
// there is no such file yet (or the name does not fit): nothing to lock.
static int SameFileLockName(const char *folder, const char *levelFile, char *name, size_t size)
{
    struct stat st;
    name[0] = '\0';
    if (stat(levelFile, &st) != 0 ||
        !FormatText(name, size, "%s/inode-%llx-%llx.lock", folder, (unsigned long long)st.st_dev,
                    (unsigned long long)st.st_ino))
    {
        name[0] = '\0';
        return 0;
    }
    return 1;
}

// Takes the lock of the inode levelFile names now (nothing when it does not
// exist yet). Returns 0 when another editor holds it.
static int TakeSameFileLock(const char *folder, const char *levelFile, int *fd, char *name,
                            size_t size)
{
    *fd = -1;
    if (!SameFileLockName(folder, levelFile, name, size))
    {
        return 1;
    }
    *fd = TakeLock(name);
    if (*fd < 0)
    {
        int busy = errno == EWOULDBLOCK;
        name[0] = '\0';
        return !busy;
    }
    return 1;
}

// A child of the editor has no writer thread and must not write into the
// parent's journal or hold its lock: it starts with no journal at all.
static void ForgetInChild()
{
    ForgetJournalWriter();
    JournalOn = 0;
    if (LockFd >= 0)
    {
        close(LockFd); // the parent's lock stays: it holds its own descriptor
        LockFd = -1;
    }
    if (SameFileFd >= 0)
    {
        close(SameFileFd);
        SameFileFd = -1;
    }
}

// Takes both locks of a journal by names into lock and same. Returns
// JOURNAL_READY, or JOURNAL_ELSEWHERE / JOURNAL_NO_HOME with neither held.
static int TakeLocks(const JournalNames *names, const char *levelFile, int *lock, int *same,
                     char *sameName, size_t sameSize)
{
    *lock = TakeLock(names->Lock);
    if (*lock < 0)
    {
        return errno == EWOULDBLOCK ? JOURNAL_ELSEWHERE : JOURNAL_NO_HOME;
    }
    if (!TakeSameFileLock(names->Folder, levelFile, same, sameName, sameSize))
    {
        close(*lock);
        *lock = -1;
        return JOURNAL_ELSEWHERE;
    }
    return JOURNAL_READY;
}

// Makes the journal of names the one in use, with its locks taken.
static int UseJournal(const JournalNames *names, int lock, int same, const char *sameName)
{
    CopyText(JournalLevelPath, sizeof JournalLevelPath, names->LevelPath);
    CopyText(JournalFile, sizeof JournalFile, names->Journal);
    CopyText(LockFile, sizeof LockFile, names->Lock);
    CopyText(SameFileLock, sizeof SameFileLock, sameName);
    LockFd = lock;
    SameFileFd = same;
    if (!StartJournalWriter())
    {
        CloseLock();
        DropSameFileLock();
        return JOURNAL_NO_HOME;
    }
    JournalOn = 1;
    return JOURNAL_READY;
}

/*==== The journal of the level file ====*/

int JournalOpen(const char *gameHome, const char *levelFile)
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, [] { pthread_atfork(nullptr, nullptr, ForgetInChild); });
    ChangeHook = JournalFollow;
    JournalClose();
    static JournalNames names;
    if (!NamesFor(gameHome, levelFile, &names))
    {
        return JOURNAL_NO_HOME;
    }
    int lock, same;
    char sameName[JOURNAL_PATH_SIZE];
    int got = TakeLocks(&names, levelFile, &lock, &same, sameName, sizeof sameName);
    return got == JOURNAL_READY ? UseJournal(&names, lock, same, sameName) : got;
}

int JournalMoveTo(const char *gameHome, const char *levelFile)
{
    static JournalNames names;
    if (!NamesFor(gameHome, levelFile, &names))
    {
        return JOURNAL_NO_HOME;
    }
    if (JournalOn && strcmp(names.Journal, JournalFile) == 0)
    {
        return JOURNAL_READY; // the same file by another name
    }
    int lock, same;
    char sameName[JOURNAL_PATH_SIZE];
    int got = TakeLocks(&names, levelFile, &lock, &same, sameName, sizeof sameName);
    if (got != JOURNAL_READY)
    {
        return got;
    }
    if (access(names.Journal, F_OK) == 0)
    {
        // An editor of that file ended without saving: its journal waits
        // for the next start there, and is not written over.
        close(lock);
        if (same >= 0)
        {
            close(same);
        }
        return JOURNAL_ELSEWHERE;
    }
    char old[JOURNAL_PATH_SIZE];
    CopyText(old, sizeof old, JournalOn ? JournalFile : "");
    JournalClose(); // writes what is pending into the old journal first
    ChangeHook = JournalFollow;
    got = UseJournal(&names, lock, same, sameName);
    if (got != JOURNAL_READY)
    {
        return got;
    }
    // The old journal goes once the new one holds the set.
    if (Unsaved)
    {
        JournalNoteSet();
        JournalSync();
    }
    if (old[0] && !JournalFailing())
    {
        unlink(old);
    }
    return JOURNAL_READY;
}

int JournalFileSaved(const char *levelFile)
{
    char folder[JOURNAL_PATH_SIZE];
    const char *slash = strrchr(JournalFile, '/');
    if (!JournalOn || !slash ||
        !CopyTextN(folder, sizeof folder, JournalFile, (size_t)(slash - JournalFile)))
    {
        return 1;
    }
    char name[JOURNAL_PATH_SIZE];
    if (!SameFileLockName(folder, levelFile, name, sizeof name) ||
        (SameFileFd >= 0 && strcmp(name, SameFileLock) == 0))
    {
        return 1; // rewritten in place: the inode whose lock is held already
    }
    int fd = TakeLock(name);
    if (fd < 0 && errno == EWOULDBLOCK)
    {
        return 0;
    }
    DropSameFileLock();
    CopyText(SameFileLock, sizeof SameFileLock, fd >= 0 ? name : "");
    SameFileFd = fd;
    return 1;
}

// Keeps a journal that cannot be trusted under another name, for whoever
// wants to look at it, and says so once. When it cannot be moved, the next
// write of the journal would replace it: that counts as a failed write.
static void MoveAside(const char *why)
{
    char aside[JOURNAL_PATH_SIZE];
    if (FormatText(aside, sizeof aside, "%s.broken-%ld", JournalFile, (long)time(nullptr)) &&
        rename(JournalFile, aside) == 0)
    {
        fprintf(stderr, "Ostrel: recovery journal %s %s; kept as %s\n", JournalFile, why, aside);
        return;
    }
    fprintf(stderr, "Ostrel: recovery journal %s %s, and can't be kept aside: %s\n", JournalFile,
            why, strerror(errno));
    NoteJournalFault();
}

int JournalFound()
{
    if (!JournalOn || access(JournalFile, F_OK) != 0)
    {
        return 0;
    }
    if (ReadJournal(JournalFile, &Staged) < 0)
    {
        MoveAside("cannot be read");
        return 0;
    }
    if (strcmp(Staged.Path, JournalLevelPath) != 0)
    {
        MoveAside("belongs to another file");
        return 0;
    }
    return 1;
}

int JournalFileChanged()
{
    // A journal that recorded no version cannot tell.
    if (!Staged.Version.HasCrc)
    {
        return 0;
    }
    CompleteOwnVersion();
    return !SameVersion(&Staged.Version, &OwnFile.Stamp);
}

int JournalRestore()
{
    int changed = JournalFileChanged();
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        // Surfaces belong to this run: each record keeps the one it holds.
        SDL_Surface *surface = Lvl[i].BgSurf;
        Lvl[i] = Staged.Set[i];
        Lvl[i].BgSurf = surface;
    }
    if (changed)
    {
        // The set stands on the version the journal was made against: a
        // save over the file as it is now must ask first, as over any file
        // changed on disk since it was read.
        FileStamp version = Staged.Version;
        version.Dev = OwnFile.Stamp.Dev;
        version.Ino = OwnFile.Stamp.Ino;
        OwnFile.Stamp = version;
    }
    ClearHistory();
    RecordAllLevels(); // where the histories start from
    MarkUnsaved();
    // The restored set starts a journal of its own at once, so a second
    // crash before any change still finds it.
    JournalNoteSet();
    return Staged.Level;
}

void JournalNoteLevel(int index)
{
    if (JournalOn && ValidLevel(index))
    {
        QueueLevel(index);
    }
}

void JournalNoteSet()
{
    if (JournalOn)
    {
        QueueSet();
    }
}

void JournalFollow(int index)
{
    if (!Unsaved)
    {
        JournalRemove(); // back to the order and the levels the file holds
    }
    else if (index < 0)
    {
        JournalNoteSet();
    }
    else
    {
        JournalNoteLevel(index);
    }
}

void JournalSync()
{
    SyncJournalWriter();
}

void JournalRemove()
{
    if (JournalOn)
    {
        DiscardJournal();
    }
}

void JournalClose()
{
    StopJournalWriter(); // writes what is pending first
    CloseLock();
    DropSameFileLock();
    JournalOn = 0;
}

const char *JournalName()
{
    return JournalFile;
}
