// Backups of replaced level files: before a save replaces a file, the old
// file's bytes are kept in the per-user backup folder, the last five
// versions of each file.
//
// A backup is named from the file's absolute path and the time of the save
// (NAME-KEY-YYYYMMDD-HHMMSS-mmm.lvl), so the versions of one file sort by
// age and the oldest can be found and dropped by name alone.
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "level/files.h"
#include "level/journal.h"
#include "level/records.h"

constexpr int BACKUP_NAME_SIZE = 512;
constexpr size_t COPY_BLOCK = 64 * 1024;

// Copies the bytes of the open file in into a new file at path, synced.
// Returns 1 when every byte reached it; otherwise removes it and returns 0.
static int CopyInto(int in, const char *path)
{
    int out = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
    ok = ok && fsync(out) == 0;
    ok = (close(out) == 0) && ok;
    if (!ok)
    {
        unlink(path);
    }
    return ok;
}

static int CompareNames(const void *a, const void *b)
{
    return strcmp((const char *)a, (const char *)b);
}

// Removes the oldest backups of one file (names beginning with prefix)
// until keep are left.
static void DropOldBackups(const char *folder, const char *prefix, int keep)
{
    DIR *dir = opendir(folder);
    if (!dir)
    {
        return;
    }
    static char names[64][BACKUP_NAME_SIZE];
    int count = 0;
    size_t prefixLen = strlen(prefix);
    const struct dirent *entry;
    while ((entry = readdir(dir)) != nullptr)
    {
        if (strncmp(entry->d_name, prefix, prefixLen) != 0)
        {
            continue;
        }
        if (count == 64)
        {
            // More than the table holds: drop its oldest to make room.
            qsort(names, (size_t)count, sizeof names[0], CompareNames);
            char path[BACKUP_NAME_SIZE * 2];
            if (FormatText(path, sizeof path, "%s/%s", folder, names[0]))
            {
                unlink(path);
            }
            memmove(names[0], names[1], sizeof names[0] * (size_t)(count - 1));
            count--;
        }
        CopyText(names[count++], sizeof names[0], entry->d_name);
    }
    closedir(dir);
    qsort(names, (size_t)count, sizeof names[0], CompareNames);
    for (int i = 0; i < count - keep; i++)
    {
        char path[BACKUP_NAME_SIZE * 2];
        if (FormatText(path, sizeof path, "%s/%s", folder, names[i]))
        {
            unlink(path);
        }
    }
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
        !MakePrivateFolder(gameHome) || !MakePrivateFolder(folder) ||
        !AbsolutePath(levelFile, absolute, sizeof absolute) ||
        !UserFileName(absolute, folder, "-", prefix, sizeof prefix))
    {
        return 0;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[40];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char path[BACKUP_NAME_SIZE];
    if (!FormatText(path, sizeof path, "%s%s-%03d.lvl", prefix, stamp, (int)(now.tv_usec / 1000)))
    {
        return 0;
    }
    int in = open(levelFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
    {
        return 0;
    }
    int ok = CopyInto(in, path);
    close(in);
    if (ok)
    {
        const char *slash = strrchr(prefix, '/');
        DropOldBackups(folder, slash ? slash + 1 : prefix, BACKUP_KEEP);
    }
    return ok;
}
