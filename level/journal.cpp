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
#include <time.h>
#include <unistd.h>

#include "level/files.h"
#include "level/history.h"
#include "level/journalfile.h"

/*==== Globals: set by JournalOpen, cleared by JournalClose ====*/

int JournalOn = 0;
static char LockFile[JOURNAL_PATH_SIZE];
static int LockFd = -1;

static LvlRec Staged[LEVEL_COUNT]; // the set read back from a journal
static int StagedLevel = 0;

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
    ForgetJournalWriter();
    JournalOn = 0;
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
    ChangeHook = JournalFollow;
    JournalClose();
    char recovery[JOURNAL_PATH_SIZE];
    if (!gameHome[0] || !FormatText(recovery, sizeof recovery, "%s/recovery", gameHome) ||
        !MakePrivateFolder(gameHome) || !MakePrivateFolder(recovery))
    {
        return JOURNAL_NO_HOME;
    }
    if (!AbsolutePath(levelFile, JournalLevelPath, sizeof JournalLevelPath) ||
        !UserFileName(JournalLevelPath, recovery, ".journal", JournalFile, sizeof JournalFile) ||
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
    if (!StartJournalWriter())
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
    if (strcmp(path, JournalLevelPath) != 0)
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
    JournalOn = 0;
}

const char *JournalName()
{
    return JournalFile;
}
