// The level file writer.
//
// Saving never destroys the previous file: the set is written into a new
// file beside the target, flushed and synced, and only then renamed over the
// target. Any failure on the way removes the new file and reports 0.
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "level/level.h"

// The header comment, byte for byte as the game's own files begin.
static const char *const HEADER[] = {
    "#\tLevel Definition File for Tavrik (tavrik.ldx)",
    "#",
    "#\tLevel record:",
    "#\t>---------\t\t- level begin (/^>-+$/)",
    "#\tname=Name\t\t- level name (max 100 chars)\t\t(optional)",
    "#\tpassword=psw\t- level password (max 10 chars)\t\t(optional)",
    "#\tdeadline=X\t\t- level deadline (in secs 0-999)\t(optional)",
    "#\tbackground=file\t- level background (would be tiled)\t(optional)",
    "#\tX=some text\t\t- text message definition (X-text ID (0-9), Text length must by less "
    "than 50 chars.)",
    "#\t- Follows 20 lines consisting of 20 chunks ',FfBbXT' (level matrix 20x20) "
    "(F-foreground type, f-foreground sprite, B-background type, b-background sprite, "
    "X-effector, T-message ID).",
    "#\t- Unrecognized and empty lines or lines beginning with # are ignored.",
    "#",
    "#\tLevel elems:",
    "#\t*...Start position",
    "#\t+...Exit position",
    "#\tc...Crate",
    "#\to...Barrel",
    "#\tO...HiExplosive",
    "#\tX...Wall",
    "#\tx...Tiny wall",
    "#\tB...BEM",
    "#\t%...Retarder",
    "#\t&...Flamable",
    "#\t@...Hot",
    "#\t#...Ice",
    "#\tT...Teleport",
};

// The effector place holds one character: a digit, or "-" for the -1 the
// reader gives a non-digit (it reads back as -1).
static char EffectorChar(int8_t effector)
{
    return (effector >= 0 && effector <= 9) ? (char)('0' + effector) : '-';
}

static char MessageChar(int8_t msgId)
{
    return (msgId >= 0 && msgId <= 9) ? (char)('0' + msgId) : ' ';
}

static void WriteRecord(FILE *f, const LvlRec *rec)
{
    fprintf(f, ">--------------------\n");
    fprintf(f, "name=%s\n", rec->Name);
    if (rec->Password[0])
    {
        fprintf(f, "password=%s\n", rec->Password);
    }
    if (rec->Background[0])
    {
        fprintf(f, "background=%s\n", rec->Background);
    }
    if (rec->Deadline != 0)
    {
        fprintf(f, "deadline=%d\n", (int)rec->Deadline);
    }
    char row[7 * BOARD_W + 2];
    for (int y = 0; y < BOARD_H; y++)
    {
        char *p = row;
        for (int x = 0; x < BOARD_W; x++)
        {
            const LvlCell *c = &rec->Cells[x][y];
            *p++ = ',';
            *p++ = c->FgType;
            *p++ = (char)c->FgSprite;
            *p++ = c->BgType;
            *p++ = (char)c->BgSprite;
            *p++ = EffectorChar(c->Effector);
            *p++ = MessageChar(c->MsgId);
        }
        *p++ = '\n';
        fwrite(row, 1, (size_t)(p - row), f);
    }
    for (int m = 0; m < MSG_COUNT; m++)
    {
        if (rec->Msg[m][0])
        {
            fprintf(f, "%d=%s\n", m, rec->Msg[m]);
        }
    }
}

int WriteLevels(FILE *f)
{
    for (const char *line : HEADER)
    {
        fprintf(f, "%s\n", line);
    }
    fprintf(f, "\n\n");
    // The file numbers levels by their order, so every record up to the last
    // one with content is written; a gap is written as the blank level that
    // activating it would make. Levels above that, which only looking made,
    // add nothing.
    int last = LastWrittenLevel();
    for (int i = 0; i <= last; i++)
    {
        if (Lvl[i].Defined)
        {
            WriteRecord(f, &Lvl[i]);
        }
        else
        {
            static LvlRec blank;
            blank = Lvl[i];
            ActivationReset(&blank, i);
            WriteRecord(f, &blank);
        }
    }
    return !ferror(f);
}

/*==== The safe route to the disk ====*/

// Stream buffer of a save: large enough that a full set leaves in a few writes.
constexpr size_t SAVE_BUFFER_SIZE = 256 * 1024;

// Follows symbolic links from path to the file they finally name, so that
// saving through a link replaces the file and keeps the link. A name that
// does not exist yet is its own target. Returns 0 when a name is too long
// or links loop.
static int ResolveTarget(const char *path, char *out, size_t size)
{
    if (!CopyText(out, size, path))
    {
        return 0;
    }
    for (int hops = 0; hops < 40; hops++)
    {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
        {
            return 1;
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
            return 0;
        }
    }
    return 0;
}

// Builds the name of the new file: a hidden name in the target's folder.
// Only the start of a long target name goes into it, so that the new name
// stays within the 255 bytes a folder entry may have.
static int TempName(const char *target, char *out, size_t size)
{
    const char *slash = strrchr(target, '/');
    int dirLen = slash ? (int)(slash - target) + 1 : 0;
    return FormatText(out, size, "%.*s.%.200s.save-XXXXXX", dirLen, target, target + dirLen);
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

// Makes the rename itself durable; failing to is no reason to report a
// failure, since the data already reached the new file.
static void SyncFolder(const char *target)
{
    char dir[PATH_MAX];
    const char *slash = strrchr(target, '/');
    if (!slash)
    {
        CopyText(dir, sizeof dir, ".");
    }
    else if (!CopyTextN(dir, sizeof dir, target, (size_t)(slash - target) + 1))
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

int Save(const char *path)
{
    char target[PATH_MAX];
    char temp[PATH_MAX];
    if (!path[0] || !ResolveTarget(path, target, sizeof target) ||
        !TempName(target, temp, sizeof temp))
    {
        return 0;
    }
    struct stat old;
    int existed = stat(target, &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
    {
        return 0; // a folder or a device is never replaced by a level file
    }
    // The rename needs only the folder's permission; a file its owner made
    // read-only must not be replaced behind their back all the same.
    if (existed && faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0)
    {
        return 0;
    }
    int fd = mkstemp(temp);
    if (fd < 0)
    {
        return 0;
    }
    CopyMode(fd, &old, existed);
    FILE *f = fdopen(fd, "w");
    if (!f)
    {
        close(fd);
        unlink(temp);
        return 0;
    }
    // A full set is about 300 KB. With the stream's default 4 KB buffer it
    // would leave in some 80 write calls, which cost as much as the sync;
    // one large buffer sends it in a few. Without the memory, the default
    // buffer does the same job more slowly.
    char *buffer = (char *)malloc(SAVE_BUFFER_SIZE);
    if (buffer)
    {
        setvbuf(f, buffer, _IOFBF, SAVE_BUFFER_SIZE);
    }
    int ok = WriteLevels(f);
    ok = ok && fflush(f) == 0 && fsync(fd) == 0;
    ok = (fclose(f) == 0) && ok;
    free(buffer);
    ok = ok && rename(temp, target) == 0;
    if (!ok)
    {
        unlink(temp);
        return 0;
    }
    SyncFolder(target);
    return 1;
}
