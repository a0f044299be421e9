// Backups of replaced level files: before a save replaces a file, the old
// file's bytes are kept in the per-user backup folder, the last five
// versions of each file.
//
// A backup is named from the file's absolute path, a number that grows by
// one with each backup of that file, and the time of the save in UTC
// (NAME-KEY-NUMBER-YYYYMMDDTHHMMSSZ.lvl). The versions are ordered by the
// number alone: the clock may go back (a change of summer time, a clock
// set by hand) without the newest backup ever passing for the oldest.
// Names of the older form (NAME-KEY-YYYYMMDD-HHMMSS-mmm.lvl, local time)
// count as older than every numbered one, in the order of their names.
//
// A save whose old bytes are those of the newest backup keeps no copy of
// them again: backups keep versions, and five saves without a change in
// between must not push out the one real older version.
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "level/files.h"
#include "level/journal.h"
#include "level/records.h"

constexpr int BACKUP_NAME_SIZE = 512;
constexpr size_t COPY_BLOCK = 64 * 1024;
constexpr int BACKUP_TABLE = 64; // backups of one file looked at in one listing

// One backup of the file: its number (0 for a name of the older form).
struct BackupEntry
{
    unsigned long Number;
    char Name[BACKUP_NAME_SIZE];
};

/*==== Globals: filled by each listing of the backup folder ====*/

static BackupEntry Found[BACKUP_TABLE];
static int FoundCount;

/*==== Names ====*/

// The number in a backup's name after its prefix, when the rest is of the
// form NUMBER-YYYYMMDDTHHMMSSZ.lvl; 0 for any other name.
static unsigned long NumberOf(const char *rest)
{
    const char *p = rest;
    unsigned long number = 0;
    while (*p >= '0' && *p <= '9' && p - rest < 18)
    {
        number = number * 10 + (unsigned long)(*p++ - '0');
    }
    if (p == rest || *p++ != '-')
    {
        return 0;
    }
    static const char FORM[] = "ddddddddTddddddZ.lvl"; // d for a digit
    for (const char *f = FORM; *f; f++, p++)
    {
        int digit = *p >= '0' && *p <= '9';
        if (*f == 'd' ? !digit : *p != *f)
        {
            return 0;
        }
    }
    return *p == '\0' ? number : 0;
}

// 1 when backup a is older than backup b.
static int Older(const BackupEntry *a, const BackupEntry *b)
{
    if (a->Number != b->Number)
    {
        return a->Number < b->Number;
    }
    return strcmp(a->Name, b->Name) < 0;
}

static int OldestFound()
{
    int oldest = 0;
    for (int i = 1; i < FoundCount; i++)
    {
        oldest = Older(&Found[i], &Found[oldest]) ? i : oldest;
    }
    return oldest;
}

static int NewestFound()
{
    int newest = 0;
    for (int i = 1; i < FoundCount; i++)
    {
        newest = Older(&Found[newest], &Found[i]) ? i : newest;
    }
    return newest;
}

static void RemoveFound(const char *folder, int index)
{
    char path[BACKUP_NAME_SIZE * 2];
    if (FormatText(path, sizeof path, "%s/%s", folder, Found[index].Name))
    {
        unlink(path);
    }
    Found[index] = Found[--FoundCount];
}

// Lists the backups of one file (names beginning with prefix) into Found.
// More than the table holds cannot all be among the newest: the oldest of
// them are removed on the way.
static void ListBackups(const char *folder, const char *prefix)
{
    FoundCount = 0;
    DIR *dir = opendir(folder);
    if (!dir)
    {
        return;
    }
    size_t prefixLen = strlen(prefix);
    const struct dirent *entry;
    while ((entry = readdir(dir)) != nullptr)
    {
        if (strncmp(entry->d_name, prefix, prefixLen) != 0)
        {
            continue;
        }
        if (FoundCount == BACKUP_TABLE)
        {
            RemoveFound(folder, OldestFound());
        }
        BackupEntry *e = &Found[FoundCount++];
        e->Number = NumberOf(entry->d_name + prefixLen);
        CopyText(e->Name, sizeof e->Name, entry->d_name);
    }
    closedir(dir);
}

// Removes the oldest of the listed backups until keep are left.
static void DropOldBackups(const char *folder, int keep)
{
    while (FoundCount > keep)
    {
        RemoveFound(folder, OldestFound());
    }
}

/*==== Bytes ====*/

// Reads up to size bytes; fewer only at the end of the file. Returns the
// count, or -1 on a read error.
static ssize_t ReadBlock(int fd, char *block, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = read(fd, block + done, size - done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            return -1;
        }
        if (n == 0)
        {
            break;
        }
        done += (size_t)n;
    }
    return (ssize_t)done;
}

// 1 when the open file in holds exactly the bytes of the file at path (a
// backup, opened without following a link). Leaves in at its start.
static int SameBytes(int in, const char *path)
{
    int other = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat a, b;
    if (other < 0)
    {
        return 0;
    }
    int same =
        fstat(in, &a) == 0 && fstat(other, &b) == 0 && S_ISREG(b.st_mode) && a.st_size == b.st_size;
    char *blocks = same ? (char *)malloc(2 * COPY_BLOCK) : nullptr;
    same = same && blocks;
    while (same)
    {
        ssize_t n = ReadBlock(in, blocks, COPY_BLOCK);
        ssize_t m = ReadBlock(other, blocks + COPY_BLOCK, COPY_BLOCK);
        same = n >= 0 && n == m && memcmp(blocks, blocks + COPY_BLOCK, (size_t)n) == 0;
        if (n <= 0)
        {
            break;
        }
    }
    free(blocks);
    close(other);
    lseek(in, 0, SEEK_SET);
    return same;
}

// Copies the bytes of the open file in into a new file at path, synced.
// Returns 1 when every byte reached it; otherwise removes it and returns 0
// (errno EEXIST when something already stands under that name).
static int CopyInto(int in, const char *path)
{
    int out = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
    {
        return 0;
    }
    char *block = (char *)malloc(COPY_BLOCK);
    int ok = block != nullptr;
    ssize_t n = 0;
    while (ok && (n = read(in, block, COPY_BLOCK)) != 0)
    {
        if (n < 0)
        {
            ok = errno == EINTR;
            continue;
        }
        for (ssize_t done = 0; ok && done < n;)
        {
            ssize_t w = write(out, block + done, (size_t)(n - done));
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    free(block);
    int err = errno;
    ok = ok && fsync(out) == 0;
    err = ok ? err : errno;
    ok = (close(out) == 0) && ok;
    if (!ok)
    {
        unlink(path);
        errno = err == EEXIST ? EIO : err;
    }
    return ok;
}

// Copies in as the backup numbered number; a number that another editor
// has just taken moves on to the next. Returns 1 with the entry in Found.
static int KeepAs(int in, const char *prefix, unsigned long number)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm utc;
    gmtime_r(&now.tv_sec, &utc);
    char stamp[40];
    strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    for (int tries = 0; tries < 100; tries++, number++)
    {
        char path[BACKUP_NAME_SIZE];
        if (!FormatText(path, sizeof path, "%s%06lu-%s.lvl", prefix, number, stamp))
        {
            errno = ENAMETOOLONG;
            return 0;
        }
        if (CopyInto(in, path))
        {
            const char *slash = strrchr(path, '/');
            BackupEntry *e = &Found[FoundCount < BACKUP_TABLE ? FoundCount++ : OldestFound()];
            e->Number = number;
            CopyText(e->Name, sizeof e->Name, slash ? slash + 1 : path);
            return 1;
        }
        if (errno != EEXIST || lseek(in, 0, SEEK_SET) != 0)
        {
            return 0;
        }
    }
    return 0;
}

int BackupLevelFile(const char *gameHome, const char *levelFile)
{
    struct stat st;
    if (stat(levelFile, &st) != 0 || !S_ISREG(st.st_mode))
    {
        return 1; // nothing there to replace
    }
    char folder[BACKUP_NAME_SIZE];
    char absolute[JOURNAL_PATH_SIZE];
    char prefix[BACKUP_NAME_SIZE];
    if (!gameHome[0] || !FormatText(folder, sizeof folder, "%s/backup", gameHome) ||
        !UsePrivateFolder(gameHome) || !UsePrivateFolder(folder) ||
        !AbsolutePath(levelFile, absolute, sizeof absolute) ||
        !UserFileName(absolute, folder, "-", prefix, sizeof prefix))
    {
        return 0;
    }
    int in = open(levelFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
    {
        return 0;
    }
    const char *slash = strrchr(prefix, '/');
    ListBackups(folder, slash ? slash + 1 : prefix);
    unsigned long number = 1;
    int same = 0; // the newest backup holds these bytes already: nothing new to keep
    if (FoundCount > 0)
    {
        const BackupEntry *newest = &Found[NewestFound()];
        char path[BACKUP_NAME_SIZE * 2];
        same = FormatText(path, sizeof path, "%s/%s", folder, newest->Name) && SameBytes(in, path);
        number = newest->Number + 1;
    }
    int ok = same || KeepAs(in, prefix, number);
    int err = errno;
    close(in);
    if (ok)
    {
        DropOldBackups(folder, BACKUP_KEEP);
    }
    errno = err;
    return ok;
}
