// Files on disk: opening a file for reading only when it is a plain file,
// and writing a file so that the old one is never lost.
//
// Every file the editor reads (level file, settings, background list,
// images) comes through OpenPlainFile: a folder, a device or a named pipe
// would hang the editor or feed it endless junk, so it is refused before
// a byte is read. Every file it writes (level files, pictures) goes through
// WriteFileSafely: a new file beside the target, synced, then renamed over
// it. Where the folder refuses the rename but the file itself may be
// written, the target is rewritten in place, with both versions kept in a
// recovery folder until the new one is on the disk and read back whole.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "level/files.h"

/*==== Globals: RecoveryDir set once at start-up, WriteStep by every write,
  UnsafeFolder by every look at a per-user folder ====*/

char RecoveryDir[RECOVERY_DIR_SIZE] = "";
const char *WriteStep = "";
char UnsafeFolder[UNSAFE_FOLDER_SIZE] = "";

/*==== Reading ====*/

const char *OpenFailureText(int why)
{
    return why == NOT_PLAIN_FILE ? "not a plain file" : strerror(why);
}

int OpenPlainFd(const char *path, int *why)
{
    struct stat st;
    // Looked at before opening: opening a pipe or a device can block or
    // act on the device.
    if (stat(path, &st) != 0)
    {
        *why = errno;
        return -1;
    }
    if (!S_ISREG(st.st_mode))
    {
        *why = S_ISDIR(st.st_mode) ? EISDIR : NOT_PLAIN_FILE;
        return -1;
    }
    // Non-blocking, so that a file swapped for a pipe since the look cannot
    // stall the open; the look after opening then refuses it.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        *why = errno;
        return -1;
    }
    if (fstat(fd, &st) != 0)
    {
        *why = errno;
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode))
    {
        *why = S_ISDIR(st.st_mode) ? EISDIR : NOT_PLAIN_FILE;
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *why = 0;
    return fd;
}

FILE *OpenPlainFile(const char *path, int *why)
{
    int fd = OpenPlainFd(path, why);
    if (fd < 0)
    {
        return nullptr;
    }
    FILE *f = fdopen(fd, "r");
    if (!f)
    {
        *why = errno;
        close(fd);
    }
    return f;
}

/*==== Where a save writes ====*/

// 1 when the kernel's own link guard (fs.protected_symlinks) would let us
// follow the link lst, which lies in the folder of path: in a sticky folder
// that everyone may write, only a link of our own or of the folder's owner
// is followed. Following links ourselves must not be a way around that.
static int MayFollowLink(const char *path, const struct stat *lst)
{
    char dir[PATH_MAX];
    const char *slash = strrchr(path, '/');
    if (!slash)
    {
        CopyText(dir, sizeof dir, ".");
    }
    else if (!CopyTextN(dir, sizeof dir, path, (size_t)(slash - path) + 1))
    {
        return 0;
    }
    struct stat folder;
    if (stat(dir, &folder) != 0)
    {
        return 0;
    }
    if (!(folder.st_mode & S_ISVTX) || !(folder.st_mode & S_IWOTH))
    {
        return 1;
    }
    return lst->st_uid == geteuid() || lst->st_uid == folder.st_uid;
}

// Follows symbolic links from path to the file they finally name, so that
// saving through a link replaces the file and keeps the link. A name that
// does not exist yet is its own target. Returns 0 (errno set) when a name is
// too long, links loop, or a link may not be followed.
static int ResolveTarget(const char *path, char *out, size_t size)
{
    if (!CopyText(out, size, path))
    {
        errno = ENAMETOOLONG;
        return 0;
    }
    for (int hops = 0; hops < 40; hops++)
    {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
        {
            return 1;
        }
        if (!MayFollowLink(out, &st))
        {
            errno = EACCES;
            return 0;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(out, link, sizeof link - 1);
        if (n < 0)
        {
            return 0;
        }
        link[n] = '\0';
        if (link[0] == '/')
        {
            if (!CopyText(out, size, link))
            {
                errno = ENAMETOOLONG;
                return 0;
            }
            continue;
        }
        // A relative link resolves against the folder that holds the link.
        char joined[PATH_MAX];
        const char *slash = strrchr(out, '/');
        int dirLen = slash ? (int)(slash - out) + 1 : 0;
        if (!FormatText(joined, sizeof joined, "%.*s%s", dirLen, out, link) ||
            !CopyText(out, size, joined))
        {
            errno = ENAMETOOLONG;
            return 0;
        }
    }
    errno = ELOOP;
    return 0;
}

int ResolveSaveTarget(const char *path, char *out, size_t size)
{
    return path[0] != '\0' && ResolveTarget(path, out, size);
}

/*==== Small steps ====*/

int WriteAll(int fd, const void *bytes, size_t size)
{
    const char *data = (const char *)bytes;
    while (size > 0)
    {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            if (n == 0)
            {
                errno = EIO;
            }
            return 0;
        }
        data += n;
        size -= (size_t)n;
    }
    return 1;
}

// Reads exactly size bytes from offset 0. Returns 1, or 0 with errno set.
static int ReadAllAt(int fd, char *data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = pread(fd, data + done, size - done, (off_t)done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            if (n == 0)
            {
                errno = EIO; // shorter than it was a moment ago
            }
            return 0;
        }
        done += (size_t)n;
    }
    return 1;
}

// The folder part of path ("." for a bare name) into dir.
static int FolderOf(const char *path, char *dir, size_t size)
{
    const char *slash = strrchr(path, '/');
    if (!slash)
    {
        return CopyText(dir, size, ".");
    }
    return CopyTextN(dir, size, path, (size_t)(slash - path) + 1);
}

// Makes a rename or a new name durable; failing to is no reason to report
// a failure, since the data already reached the file.
static void SyncFolder(const char *path)
{
    char dir[PATH_MAX];
    if (!FolderOf(path, dir, sizeof dir))
    {
        return;
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

// The new file takes the old one's permissions and owner, or the usual
// permissions of a new file when there was none.
static void CopyMode(int fd, const struct stat *old, int existed)
{
    if (existed)
    {
        fchmod(fd, old->st_mode & 07777);
        if (fchown(fd, old->st_uid, old->st_gid) != 0)
        {
            // Not the owner: the file keeps ours, as any editor's new file would.
        }
        return;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

/*==== The usual route: a new file, renamed over the old one ====*/

// The name of the new file: a hidden name beside the target, made from the
// start of the target's own name (at most 200 bytes of it, so that the new
// name stays within the 255 bytes a folder entry may have) and six random
// letters. It is named relative to the target's folder, which is opened on
// its own: a target whose whole path is close to the longest path the
// system takes still gets a new file beside it.
static void TempName(const char *base, char *out, size_t size)
{
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint32_t counter = 0;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = ((uint64_t)now.tv_nsec << 16) ^ ((uint64_t)getpid() << 40) ^ ++counter;
    char tail[7];
    for (int i = 0; i < 6; i++)
    {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        tail[i] = LETTERS[(mix >> 33) % (sizeof LETTERS - 1)];
    }
    tail[6] = '\0';
    FormatText(out, size, ".%.200s.save-%s", base, tail);
}

// Creates a new file of our own beside the target, in the folder open as
// dir, refusing to open anything that already stands under its name.
// Returns the descriptor with its name in out, or -1 (errno set).
static int CreateTempIn(int dir, const char *base, char *out, size_t size)
{
    for (int tries = 0; tries < 100; tries++)
    {
        TempName(base, out, size);
        int fd = openat(dir, out, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
        {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Results of the rename route.
constexpr int ROUTE_DONE = 1;
constexpr int ROUTE_FAILED = 0;
constexpr int ROUTE_NO_RENAME = -1; // the folder refuses a new name or the rename

// 1 for the errors by which a folder refuses a new file or a rename while
// the target itself may still be writable: a read-only folder, another
// user's file in a sticky folder, a file that is a mount point.
static int RenameRefused(int err)
{
    return err == EACCES || err == EPERM || err == EBUSY || err == EXDEV;
}

// Writes the new file in the folder open as dir and renames it over base.
static int WriteByRenameIn(int dir, const char *base, const struct stat *old, int existed,
                           const char *data, size_t size, int sync)
{
    char temp[NAME_MAX + 1];
    WriteStep = "creating the new file";
    int fd = CreateTempIn(dir, base, temp, sizeof temp);
    if (fd < 0)
    {
        return RenameRefused(errno) ? ROUTE_NO_RENAME : ROUTE_FAILED;
    }
    CopyMode(fd, old, existed);
    WriteStep = "writing the new file";
    int ok = WriteAll(fd, data, size) && (!sync || fsync(fd) == 0);
    int err = errno;
    ok = (close(fd) == 0) && ok;
    if (ok)
    {
        WriteStep = "renaming the new file over the old one";
    }
    if (ok && renameat(dir, temp, dir, base) == 0)
    {
        return ROUTE_DONE;
    }
    if (ok)
    {
        err = errno;
    }
    unlinkat(dir, temp, 0);
    errno = err;
    if (ok && RenameRefused(err))
    {
        return ROUTE_NO_RENAME;
    }
    return ROUTE_FAILED;
}

// sync 0 leaves the new file's bytes to the kernel: the rename still
// replaces the old file whole for every reader, but a crash soon after may
// lose both. For files made again from others (the maps of an export).
static int WriteByRename(const char *target, const struct stat *old, int existed, const char *data,
                         size_t size, int sync)
{
    char folder[PATH_MAX];
    const char *slash = strrchr(target, '/');
    const char *base = slash ? slash + 1 : target;
    WriteStep = "creating the new file";
    if (!FolderOf(target, folder, sizeof folder) || strlen(base) > NAME_MAX)
    {
        errno = ENAMETOOLONG;
        return ROUTE_FAILED;
    }
    // Only a way to name the folder: it needs no read permission of its own.
    int dir = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
    {
        return ROUTE_FAILED;
    }
    int route = WriteByRenameIn(dir, base, old, existed, data, size, sync);
    int err = errno;
    close(dir);
    if (route == ROUTE_DONE && sync)
    {
        SyncFolder(target);
    }
    errno = err;
    return route;
}

/*==== The other route: rewriting the target in place ====*/

// Makes the recovery folder (and the per-user folder above it) when it is
// missing. Returns 1 when both are folders of this user alone.
static int MakeRecoveryDir()
{
    if (RecoveryDir[0] == '\0')
    {
        errno = EACCES;
        return 0;
    }
    char parent[RECOVERY_DIR_SIZE];
    const char *slash = strrchr(RecoveryDir, '/');
    if (slash && slash != RecoveryDir &&
        CopyTextN(parent, sizeof parent, RecoveryDir, (size_t)(slash - RecoveryDir)) &&
        !UsePrivateFolder(parent))
    {
        return 0;
    }
    return UsePrivateFolder(RecoveryDir);
}

// Writes a copy named after the target into the recovery folder and syncs
// it. Returns 1 with its name in out, or 0 (no copy left behind).
static int WriteRecoveryCopy(const char *target, const char *kind, const char *data, size_t size,
                             char *out, size_t outSize)
{
    const char *slash = strrchr(target, '/');
    const char *base = slash ? slash + 1 : target;
    if (!FormatText(out, outSize, "%s/%.200s.%s-XXXXXX", RecoveryDir, base, kind))
    {
        errno = ENAMETOOLONG;
        return 0;
    }
    int fd = mkstemp(out);
    if (fd < 0)
    {
        return 0;
    }
    int ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    int err = errno;
    ok = (close(fd) == 0) && ok;
    if (!ok)
    {
        unlink(out);
        errno = err;
    }
    return ok;
}

// Puts size bytes at the start of the open file, cuts it to that length,
// syncs it and reads it back. Returns 1 when the file now holds exactly
// the bytes, 0 (errno set) otherwise.
static int RewriteWhole(int fd, const char *data, size_t size, char *check)
{
    if (lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, data, size) ||
        ftruncate(fd, (off_t)size) != 0 || fsync(fd) != 0)
    {
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || (size_t)st.st_size != size || !ReadAllAt(fd, check, size))
    {
        return 0;
    }
    if (memcmp(check, data, size) != 0)
    {
        errno = EIO;
        return 0;
    }
    return 1;
}

// Both copies are made and synced, then the target is rewritten; on any
// failure the old bytes go back. The copies go only when the target holds
// a whole version, so a crash at any point leaves one on the disk.
static int RewriteWithCopies(int fd, const char *target, const char *old, size_t oldSize,
                             const char *data, size_t size)
{
    char oldCopy[PATH_MAX];
    char newCopy[PATH_MAX];
    WriteStep = "keeping copies in the recovery folder";
    if (!MakeRecoveryDir() ||
        !WriteRecoveryCopy(target, "old", old, oldSize, oldCopy, sizeof oldCopy))
    {
        return 0;
    }
    if (!WriteRecoveryCopy(target, "new", data, size, newCopy, sizeof newCopy))
    {
        int err = errno;
        unlink(oldCopy);
        errno = err;
        return 0;
    }
    SyncFolder(oldCopy);
    WriteStep = "rewriting the file in place";
    char *check = (char *)malloc(size > oldSize ? size + 1 : oldSize + 1);
    int ok = check && RewriteWhole(fd, data, size, check);
    int err = errno;
    int whole = ok || (check && RewriteWhole(fd, old, oldSize, check));
    free(check);
    if (whole)
    {
        unlink(oldCopy);
        unlink(newCopy);
    }
    errno = ok ? 0 : err;
    return ok;
}

// The target may be written but not replaced: it is rewritten in place,
// its old bytes kept aside until the new ones are safely in it.
static int WriteInPlace(const char *target, const char *data, size_t size)
{
    int fd = open(target, O_RDWR | O_CLOEXEC);
    if (fd < 0)
    {
        return 0;
    }
    struct stat st;
    char *old = nullptr;
    int ok = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        size_t oldSize = (size_t)st.st_size;
        old = (char *)malloc(oldSize + 1);
        ok = old && ReadAllAt(fd, old, oldSize) &&
             RewriteWithCopies(fd, target, old, oldSize, data, size);
    }
    else
    {
        errno = EINVAL;
    }
    int err = errno;
    free(old);
    close(fd);
    errno = err;
    return ok;
}

/*==== Devices and pipes ====*/

// A device or a pipe is written as given: it has no old content to keep.
static int WriteDirectly(const char *target, const char *data, size_t size)
{
    int fd = open(target, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return 0;
    }
    int ok = WriteAll(fd, data, size);
    int err = errno;
    ok = (close(fd) == 0) && ok;
    errno = ok ? 0 : err;
    return ok;
}

/*==== The whole write ====*/

int WriteFileSafely(const char *path, const char *data, size_t size, int flags)
{
    char target[PATH_MAX];
    WriteStep = "following the file name's links";
    if (!ResolveSaveTarget(path, target, sizeof target))
    {
        return 0;
    }
    WriteStep = "looking at the file";
    struct stat old;
    int existed = stat(target, &old) == 0;
    if (existed && S_ISDIR(old.st_mode))
    {
        errno = EISDIR;
        return 0;
    }
    if (existed && !S_ISREG(old.st_mode))
    {
        if (flags & WRITE_DEVICES)
        {
            WriteStep = "writing the device or pipe";
            return WriteDirectly(target, data, size);
        }
        errno = EINVAL;
        return 0; // a device or a pipe is never replaced by a level file
    }
    // The rename needs only the folder's permission; a file its owner made
    // read-only must not be replaced behind their back all the same.
    if (existed && faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0)
    {
        return 0;
    }
    int route = WriteByRename(target, &old, existed, data, size, !(flags & WRITE_NO_SYNC));
    if (route == ROUTE_NO_RENAME && existed)
    {
        WriteStep = "opening the file to rewrite it";
        return WriteInPlace(target, data, size);
    }
    return route == ROUTE_DONE;
}

/*==== The file the set belongs to ====*/

OwnFileRec OwnFile;

// The stamp of what stands at path now (links followed), or of the open fd.
static void TakeStamp(const char *path, int fd, FileStamp *stamp)
{
    struct stat st;
    memset(stamp, 0, sizeof *stamp);
    if ((fd >= 0 ? fstat(fd, &st) : stat(path, &st)) != 0)
    {
        return;
    }
    stamp->Known = 1;
    stamp->Dev = (uint64_t)st.st_dev;
    stamp->Ino = (uint64_t)st.st_ino;
    stamp->Size = (uint64_t)st.st_size;
    stamp->MtimeSec = (int64_t)st.st_mtim.tv_sec;
    stamp->MtimeNsec = (int64_t)st.st_mtim.tv_nsec;
}

static int SameStamp(const FileStamp *a, const FileStamp *b)
{
    return a->Known == b->Known && a->Dev == b->Dev && a->Ino == b->Ino && a->Size == b->Size &&
           a->MtimeSec == b->MtimeSec && a->MtimeNsec == b->MtimeNsec;
}

// The file a save of path would write, as one name for every way of
// writing it: links followed, the folder made absolute. Returns 0 when the
// name does not fit.
static int CanonicalName(const char *path, char *out, size_t size)
{
    char target[PATH_MAX];
    if (!ResolveSaveTarget(path, target, sizeof target))
    {
        return CopyText(out, size, path);
    }
    char dir[PATH_MAX];
    char real[PATH_MAX];
    const char *slash = strrchr(target, '/');
    const char *base = slash ? slash + 1 : target;
    if (!FolderOf(target, dir, sizeof dir) || !realpath(dir, real))
    {
        return CopyText(out, size, target);
    }
    return FormatText(out, size, "%s/%s", strcmp(real, "/") == 0 ? "" : real, base);
}

void NoteFileRead(const char *path, int fd, int whole)
{
    CanonicalName(path, OwnFile.Path, sizeof OwnFile.Path);
    TakeStamp(path, fd, &OwnFile.Stamp);
    // A file that does not exist is a fresh start, and nothing of it can
    // be lost; any other failure leaves a file we have not seen whole.
    OwnFile.Whole = whole || (fd < 0 && !OwnFile.Stamp.Known);
}

// The CRC of the bytes is taken only when a journal needs it, not at every
// start: reading the file again costs about as much as reading it did. It
// is the CRC of the version read only while the file still stands as read.
void CompleteOwnVersion()
{
    FileStamp *own = &OwnFile.Stamp;
    if (!own->Known || own->HasCrc || !OwnFile.Whole)
    {
        return;
    }
    int why = 0;
    int fd = OpenPlainFd(OwnFile.Path, &why);
    FileStamp now;
    TakeStamp(OwnFile.Path, fd, &now);
    char *bytes = fd >= 0 && SameStamp(own, &now) ? (char *)malloc(own->Size + 1) : nullptr;
    if (bytes && ReadAllAt(fd, bytes, own->Size))
    {
        own->Crc = Crc32(0, bytes, own->Size);
        own->HasCrc = 1;
    }
    free(bytes);
    if (fd >= 0)
    {
        close(fd);
    }
}

void NoteFileSaved(const char *path, const char *data, size_t size)
{
    CanonicalName(path, OwnFile.Path, sizeof OwnFile.Path);
    TakeStamp(path, -1, &OwnFile.Stamp);
    OwnFile.Stamp.Crc = Crc32(0, data, size);
    OwnFile.Stamp.HasCrc = 1;
    OwnFile.Whole = 1;
}

int SameVersion(const FileStamp *a, const FileStamp *b)
{
    return a->Known == b->Known && a->Size == b->Size && a->MtimeSec == b->MtimeSec &&
           a->MtimeNsec == b->MtimeNsec && a->HasCrc == b->HasCrc && a->Crc == b->Crc;
}

int SaveQuestion(const char *path)
{
    char name[PATH_MAX];
    FileStamp now;
    CanonicalName(path, name, sizeof name);
    TakeStamp(path, -1, &now);
    if (!now.Known)
    {
        return ASK_NONE; // nothing there to lose
    }
    const FileStamp *own = &OwnFile.Stamp;
    int same = strcmp(name, OwnFile.Path) == 0 ||
               (own->Known && own->Dev == now.Dev && own->Ino == now.Ino);
    if (!same)
    {
        return ASK_REPLACE;
    }
    if (!OwnFile.Whole)
    {
        return ASK_NOT_WHOLE;
    }
    return SameStamp(own, &now) ? ASK_NONE : ASK_CHANGED;
}

/*==== Per-user names and folders ====*/

// The steps of FNV-1a, from a start value that is not FNV's own offset
// basis. Journals and backups are named by this key, so it stays as it is.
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

// Says on stderr that a per-user folder is refused, once for as long as it
// stays refused for the same reason, and keeps its name.
static void RefuseFolder(const char *path, const char *why)
{
    static const char *said = nullptr; // the reason given last for UnsafeFolder
    if (strcmp(UnsafeFolder, path) != 0 || said != why)
    {
        said = why;
        fprintf(stderr,
                "Ostrel: %s %s, so nothing is kept in it (no journal, backups or rewrite "
                "copies)\n",
                path, why);
    }
    CopyText(UnsafeFolder, sizeof UnsafeFolder, path);
    errno = EPERM;
}

int UsePrivateFolder(const char *path)
{
    if (mkdir(path, 0700) != 0 && errno != EEXIST)
    {
        return 0;
    }
    // Looked at through a descriptor of the folder itself, never through a
    // link, so that what is checked is what is tightened.
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
    {
        int err = errno;
        if (fd >= 0)
        {
            close(fd);
        }
        struct stat lst;
        if (lstat(path, &lst) == 0 && !S_ISDIR(lst.st_mode))
        {
            RefuseFolder(path, S_ISLNK(lst.st_mode) ? "is a link" : "is not a folder");
            return 0;
        }
        errno = err;
        return 0;
    }
    int ok = 1;
    if (st.st_uid != geteuid())
    {
        RefuseFolder(path, "belongs to another user");
        ok = 0;
    }
    else if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0)
    {
        RefuseFolder(path, "may be written by others");
        ok = 0;
    }
    close(fd);
    if (ok && strcmp(UnsafeFolder, path) == 0)
    {
        UnsafeFolder[0] = '\0'; // mended since: the next refusal is said again
    }
    if (!ok)
    {
        errno = EPERM;
    }
    return ok;
}
