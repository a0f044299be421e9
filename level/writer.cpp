// The level file writer.
//
// The set is formatted in memory and written by the safe route of
// files.cpp, so saving never destroys the previous file. Every line written
// must read back as written: a line the reader would cut, or whose last
// byte it would trim, stops the save before anything reaches the disk.
#include <cerrno>
#include <cstdlib>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"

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

// 1 when the line key followed by value reads back as exactly that: it
// fits one reader's piece, holds no line feed, and does not end in a byte
// that the reader trims from a line's end.
static int ReadsBack(const char *key, const char *value)
{
    size_t keyLen = strlen(key);
    size_t len = strlen(value);
    if (keyLen + len > (size_t)LINE_MAX_READ || memchr(value, '\n', len))
    {
        return 0;
    }
    char last = len > 0 ? value[len - 1] : key[keyLen - 1];
    return (signed char)last >= 32;
}

// Writes "key value" as one line. Returns 0, writing nothing, when the
// line would not read back as written.
static int WriteKeyLine(FILE *f, const char *key, const char *value)
{
    if (!ReadsBack(key, value))
    {
        return 0;
    }
    fprintf(f, "%s%s\n", key, value);
    return 1;
}

// Writes one level. Returns 0 when one of its lines would not read back.
static int WriteRecord(FILE *f, const LvlRec *rec)
{
    fprintf(f, ">--------------------\n");
    int ok = WriteKeyLine(f, "name=", rec->Name);
    if (rec->Password[0])
    {
        ok = WriteKeyLine(f, "password=", rec->Password) && ok;
    }
    if (rec->Background[0])
    {
        ok = WriteKeyLine(f, "background=", rec->Background) && ok;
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
    static const char *const MESSAGE_KEYS[MSG_COUNT] = {
        "0=", "1=", "2=", "3=", "4=", "5=", "6=", "7=", "8=", "9="};
    for (int m = 0; m < MSG_COUNT; m++)
    {
        if (rec->Msg[m][0])
        {
            ok = WriteKeyLine(f, MESSAGE_KEYS[m], rec->Msg[m]) && ok;
        }
    }
    return ok;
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
    int ok = 1;
    for (int i = 0; i <= last; i++)
    {
        if (Lvl[i].Defined)
        {
            ok = WriteRecord(f, &Lvl[i]) && ok;
        }
        else
        {
            static LvlRec blank;
            blank = Lvl[i];
            ActivationReset(&blank, i);
            ok = WriteRecord(f, &blank) && ok;
        }
    }
    if (!ok)
    {
        errno = EINVAL;
    }
    return ok && !ferror(f);
}

/*==== Save ====*/

SaveFailure SaveError = {nullptr, 0};

// Notes why the save failed, for the caller, and leaves errno as it was.
static int SaveFailed(const char *step, int err)
{
    SaveError.Step = step;
    SaveError.Errno = err;
    errno = err;
    return 0;
}

int Save(const char *path)
{
    SaveError.Step = nullptr;
    SaveError.Errno = 0;
    // The set is formatted in memory first: a set that cannot be written
    // whole never reaches the disk, and the safe route gets one block.
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    if (!f)
    {
        return SaveFailed("formatting the set in memory", errno);
    }
    int ok = WriteLevels(f);
    int err = errno;
    ok = (fclose(f) == 0) && ok;
    if (!ok)
    {
        free(data);
        return SaveFailed("formatting the set", err ? err : EINVAL);
    }
    ok = WriteFileSafely(path, data, size, 0);
    err = errno;
    if (ok)
    {
        NoteFileSaved(path, data, size);
    }
    free(data);
    if (!ok)
    {
        return SaveFailed(WriteStep, err);
    }
    errno = err;
    return 1;
}
