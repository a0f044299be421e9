// What the forms for other tools share: the one-line refusal of an import,
// the texts of a level as they travel, and the set an import builds and
// saves.
//
// An import is all or nothing: every map or level object is read and
// checked into the set first, and only a set that holds nothing the level
// file cannot keep reaches Save. So a refused import leaves its output file
// exactly as it was.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <unistd.h>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"

/*==== Globals: set by each refused import ====*/

static char ImportError[IMPORT_ERROR_SIZE] = ""; // "FILE: what is wrong" of the last refused import

int ImportFail(const char *file, const char *fmt, ...)
{
    char what[IMPORT_ERROR_SIZE];
    va_list args;
    va_start(args, fmt);
    vsnprintf(what, sizeof what, fmt, args);
    va_end(args);
    FormatText(ImportError, sizeof ImportError, "%s: %s", file, what);
    return 0;
}

int RefuseImport(const char *program)
{
    fprintf(stderr, "%s: %s\n", program, ImportError);
    return 2;
}

/*==== Texts as they travel ====*/

// Length of the UTF-8 sequence at s (1..4), or 0 when none starts there.
// Overlong forms, surrogates and code points past U+10FFFF are refused, as
// the XML and JSON libraries refuse them.
static int Utf8Length(const unsigned char *s)
{
    unsigned c = s[0];
    if (c < 0x80)
    {
        return 1;
    }
    int n = c >= 0xc2 && c <= 0xdf   ? 2
            : c >= 0xe0 && c <= 0xef ? 3
            : c >= 0xf0 && c <= 0xf4 ? 4
                                     : 0;
    for (int k = 1; k < n; k++)
    {
        if ((s[k] & 0xc0) != 0x80)
        {
            return 0;
        }
    }
    if ((c == 0xe0 && s[1] < 0xa0) || (c == 0xed && s[1] >= 0xa0) || (c == 0xf0 && s[1] < 0x90) ||
        (c == 0xf4 && s[1] >= 0x90))
    {
        return 0;
    }
    return n;
}

int IsPlainText(const char *text)
{
    const unsigned char *s = (const unsigned char *)text;
    while (*s)
    {
        int n = Utf8Length(s);
        if (n == 0 || *s < 32 || *s == 127)
        {
            return 0;
        }
        s += n;
    }
    return 1;
}

int IsUtf8(const char *text)
{
    for (const unsigned char *s = (const unsigned char *)text; *s;)
    {
        int n = Utf8Length(s);
        if (n == 0)
        {
            return 0;
        }
        s += n;
    }
    return 1;
}

void TextAsShown(const char *text, char *out, size_t size)
{
    const unsigned char *s = (const unsigned char *)text;
    size_t o = 0;
    while (*s && o + 4 < size)
    {
        int n = Utf8Length(s);
        if (n == 0 || *s < 32 || *s == 127)
        {
            out[o++] = (char)0xef;
            out[o++] = (char)0xbf;
            out[o++] = (char)0xbd;
            s++;
            continue;
        }
        memcpy(out + o, s, (size_t)n);
        o += (size_t)n;
        s += n;
    }
    out[o] = '\0';
}

void TextToHex(const char *text, char *out, size_t size)
{
    static const char DIGITS[] = "0123456789abcdef";
    size_t o = 0;
    for (const unsigned char *s = (const unsigned char *)text; *s && o + 2 < size; s++)
    {
        out[o++] = DIGITS[*s >> 4];
        out[o++] = DIGITS[*s & 15];
    }
    out[o] = '\0';
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

int HexToText(const char *hex, char *out, size_t size)
{
    size_t len = strlen(hex);
    if (len % 2 != 0 || len / 2 >= size)
    {
        return 0;
    }
    for (size_t k = 0; k < len; k += 2)
    {
        int hi = HexDigit(hex[k]);
        int lo = HexDigit(hex[k + 1]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
        {
            return 0;
        }
        out[k / 2] = (char)(hi * 16 + lo);
    }
    out[len / 2] = '\0';
    return 1;
}

/*==== Checking what an import stores ====*/

// Where each kind of text goes, how a refusal names it, and how much of it
// a "key=value" line of the level file keeps.
static char *FieldOf(LvlRec *rec, TextField field, int m, size_t *size, int *most,
                     const char **what)
{
    switch (field)
    {
    case FIELD_NAME:
        *size = sizeof rec->Name;
        *most = NAME_SIZE - 1;
        *what = "name";
        return rec->Name;
    case FIELD_PASSWORD:
        *size = sizeof rec->Password;
        *most = PASSWORD_SIZE - 1;
        *what = "password";
        return rec->Password;
    case FIELD_BACKGROUND:
        *size = sizeof rec->Background;
        *most = BACKGROUND_NAME_MAX;
        *what = "background";
        return rec->Background;
    default:
        *size = sizeof rec->Msg[0];
        *most = MSG_SIZE - 1;
        *what = "message";
        return rec->Msg[m];
    }
}

int TakeText(LvlRec *rec, TextField field, int m, const char *text, size_t len, const char *file)
{
    size_t size = 0;
    int most = 0;
    const char *what = "";
    char *dst = FieldOf(rec, field, m, &size, &most, &what);
    char name[16];
    if (field == FIELD_MESSAGE)
    {
        FormatText(name, sizeof name, "message %d", m);
        what = name;
    }
    if (len > (size_t)most)
    {
        return ImportFail(file, "%s longer than %d characters, the most the level file holds", what,
                          most);
    }
    if (memchr(text, '\0', len) || memchr(text, '\n', len))
    {
        return ImportFail(file, "%s holds a zero byte or a line feed", what);
    }
    if (len > 0 && (signed char)text[len - 1] < 32)
    {
        // The reader drops such bytes from the end of every line.
        return ImportFail(file, "%s ends in a control character or a byte the level file drops",
                          what);
    }
    CopyTextN(dst, size, text, len);
    return 1;
}

int TakeTime(LvlRec *rec, long long seconds, const char *file)
{
    // The reader keeps the last five digits of a number.
    if (seconds < -99999 || seconds > 99999)
    {
        return ImportFail(file, "time %lld outside -99999..99999", seconds);
    }
    rec->Deadline = (int32_t)seconds;
    return 1;
}

int CellCodeFits(int code)
{
    return code > 0 && code < 256 && code != '\n';
}

/*==== The imported set ====*/

void BeginImport()
{
    ClearHistory();
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        ReaderReset(&Lvl[i]);
        Lvl[i].Defined = UNDEFINED;
    }
}

LvlRec *ImportLevel(int slot)
{
    LvlRec *rec = &Lvl[slot];
    ReaderReset(rec);
    rec->Defined = DEFINED;
    return rec;
}

const LvlRec *WrittenLevel(int slot)
{
    if (Lvl[slot].Defined)
    {
        return &Lvl[slot];
    }
    static LvlRec blank;
    blank = Lvl[slot];
    ActivationReset(&blank, slot);
    return &blank;
}

int FinishImport(const char *program, const char *out)
{
    if (!Save(out))
    {
        fprintf(stderr, "%s: %s: cannot write it (%s: %s)\n", program, out,
                SaveError.Step ? SaveError.Step : "saving", strerror(SaveError.Errno));
        return 2;
    }
    return 0;
}

/*==== Files ====*/

char *ReadWholeFile(const char *path, size_t limit, size_t *size)
{
    ImportError[0] = '\0';
    int why = 0;
    int stdinput = strcmp(path, "-") == 0;
    FILE *f = stdinput ? stdin : OpenPlainFile(path, &why);
    if (!f)
    {
        ImportFail(path, "cannot be read: %s", OpenFailureText(why));
        return nullptr;
    }
    size_t cap = 64 * 1024;
    size_t len = 0;
    char *data = (char *)malloc(cap + 1);
    while (data)
    {
        size_t got = fread(data + len, 1, cap - len, f);
        len += got;
        if (len < cap)
        {
            break;
        }
        if (cap >= limit)
        {
            free(data);
            data = nullptr;
            ImportFail(path, "larger than %zu bytes", limit);
            break;
        }
        char *more = (char *)realloc(data, cap * 2 + 1);
        if (!more)
        {
            free(data);
            data = nullptr;
        }
        data = more;
        cap *= 2;
    }
    int failed = ferror(f);
    if (!stdinput)
    {
        fclose(f);
    }
    if (data && failed)
    {
        free(data);
        ImportFail(path, "cannot be read: %s", strerror(errno ? errno : EIO));
        return nullptr;
    }
    if (!data)
    {
        if (!ImportError[0])
        {
            ImportFail(path, "cannot be read: out of memory");
        }
        return nullptr;
    }
    data[len] = '\0';
    *size = len;
    return data;
}

int WriteOutFile(const char *path, const char *data, size_t len, int flags)
{
    if (strcmp(path, "-") == 0)
    {
        if (fwrite(data, 1, len, stdout) != len || fflush(stdout) != 0)
        {
            return ImportFail("standard output", "cannot be written: %s", strerror(errno));
        }
        return 1;
    }
    if (!WriteFileSafely(path, data, len, flags | WRITE_DEVICES))
    {
        return ImportFail(path, "cannot be written (%s: %s)", WriteStep ? WriteStep : "writing",
                          strerror(errno));
    }
    return 1;
}
