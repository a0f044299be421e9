// The level file reader and the two number routines of the file format.
//
// The file is read in pieces of at most 254 characters, cut at each line
// feed; each piece loses the control characters (and bytes 128..255) at its
// end, then KindOf alone decides by its first characters what it is. Whatever the reader does not
// understand it skips in silence; it never writes outside a record or a field. A checker can listen
// in: with ReadReport set, every piece the reader ignores, cuts or changes is
// told to it with its line number, from the very branch that does it, so the
// report can never drift from what the editor reads.
#include <cerrno>
#include <cstdarg>
#include <unistd.h>

#include "level/files.h"
#include "level/levelfile.h"
#include "level/records.h"

// A piece holds at most 254 characters and its terminator.
constexpr int PIECE_SIZE = 255;
// A matrix row is 20 chunks of seven characters.
constexpr int ROW_LENGTH = 7 * BOARD_W;
// The level file is read in blocks of this size.
constexpr size_t READ_BLOCK_SIZE = 64 * 1024;

int chartoint(int c)
{
    c &= 0xff;
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    return -1;
}

int myatoi(const char *text)
{
    int pos = (int)strlen(text) - 1;
    // Trailing characters that are no digits carry no value.
    while (pos >= 0 && chartoint(text[pos]) < 0)
    {
        pos--;
    }
    int sum = 0;
    int weight = 1;
    int digits = 0;
    while (pos >= 0 && digits < 5 && chartoint(text[pos]) >= 0)
    {
        sum += chartoint(text[pos]) * weight;
        weight *= 10;
        digits++;
        pos--;
    }
    if (pos >= 0 && text[pos] == '-')
    {
        return -sum;
    }
    return sum;
}

/*==== Globals: set by the checker; filled by every LoadLevels ====*/

void (*ReadReport)(int line, const char *message) = nullptr;
LvlSource LvlLines[LEVEL_COUNT];
int LoadError = 0;
int LoadCut = 0;

// Passes one finding to the listener, if there is one.
static void Report(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void Report(int line, const char *fmt, ...)
{
    if (!ReadReport)
    {
        return;
    }
    char message[400];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    ReadReport(line, message);
}

// What reading one piece found beyond its text.
struct PieceInfo
{
    int Ended;     // 1 when the piece ended with its line feed
    int Nul;       // 1 when a NUL byte hid the rest of the piece
    int High;      // bytes 128..255 trimmed from its end
    int Controls;  // control characters trimmed, line feed and carriage return aside
    size_t Length; // length of the trimmed text
};

// Ends the text of a piece of n bytes (n at least 1) in buf, which has room
// for one more byte: the text stops at a NUL byte, if the piece holds one,
// and loses the control characters and bytes 128..255 at its end.
static void TrimPiece(char *buf, size_t n, PieceInfo *info)
{
    size_t len = strnlen(buf, n);
    PieceInfo seen = {buf[n - 1] == '\n', len < n, 0, 0, 0};
    while (len > 0 && (signed char)buf[len - 1] < 32)
    {
        char gone = buf[--len];
        if (gone < 0)
        {
            seen.High++;
        }
        else if (gone != '\n' && gone != '\r')
        {
            seen.Controls++;
        }
    }
    buf[len] = '\0';
    seen.Length = len;
    *info = seen;
}

// Reads the next piece of a stream into buf as fgets would: up to and with
// the line feed, at most size-1 bytes and never more than a piece. As with
// fgets, a read error loses the piece it cuts short.
static int ReadStreamPiece(FILE *f, char *buf, size_t size, PieceInfo *info)
{
    size_t limit = size < (size_t)PIECE_SIZE ? size : (size_t)PIECE_SIZE;
    if (limit < 2)
    {
        return 0;
    }
    size_t n = 0;
    int c = 0;
    while (n < limit - 1 && c != '\n' && (c = getc(f)) != EOF)
    {
        buf[n++] = (char)c;
    }
    if (n == 0 || ferror(f))
    {
        return 0;
    }
    TrimPiece(buf, n, info);
    return 1;
}

// The level file, read a block at a time; its pieces are cut from the
// block in memory. A full file is about 300 KB, so a few large reads take
// it all in.
struct BlockReader
{
    FILE *File;
    size_t Start; // where the next piece begins in Data
    size_t End;   // one past the last byte read into Data
    int AtEnd;    // the file has nothing more to give (its end, or a failed read)
    int Error;    // the errno of a failed read, 0 for none
    int Cut;      // 1 once a failed read has ended the pieces
    char Data[READ_BLOCK_SIZE];
};

static void StartReading(BlockReader *r, FILE *f)
{
    r->File = f;
    r->Start = r->End = 0;
    r->AtEnd = r->Error = r->Cut = 0;
}

// Makes sure the next piece lies whole in the block: a piece's worth of
// bytes from Start on, or all the file has left.
static void Refill(BlockReader *r)
{
    size_t left = r->End - r->Start;
    if (r->AtEnd || left >= (size_t)PIECE_SIZE - 1)
    {
        return;
    }
    memmove(r->Data, r->Data + r->Start, left);
    r->Start = 0;
    size_t room = sizeof r->Data - left;
    size_t got = fread(r->Data + left, 1, room, r->File);
    r->End = left + got;
    if (got < room)
    {
        r->AtEnd = 1;
        r->Error = ferror(r->File) ? (errno ? errno : EIO) : 0;
    }
}

// Cuts the next piece from the block into line (PIECE_SIZE bytes), exactly
// as ReadStreamPiece reads it from a stream. Returns 0 at the end of the
// file, or when a failed read left the piece short (Cut is then 1).
static int NextPiece(BlockReader *r, char *line, PieceInfo *info)
{
    Refill(r);
    size_t left = r->End - r->Start;
    const char *piece = r->Data + r->Start;
    size_t most = left < (size_t)PIECE_SIZE - 1 ? left : (size_t)PIECE_SIZE - 1;
    const char *feed = (const char *)memchr(piece, '\n', most);
    size_t n = feed ? (size_t)(feed - piece) + 1 : most;
    if (!feed && n < (size_t)PIECE_SIZE - 1 && r->Error)
    {
        r->Cut = 1;
        return 0;
    }
    if (n == 0)
    {
        return 0;
    }
    memcpy(line, piece, n);
    r->Start += n;
    TrimPiece(line, n, info);
    return 1;
}

int ReadTrimmedLine(FILE *f, char *buf, size_t size)
{
    PieceInfo info;
    return ReadStreamPiece(f, buf, size, &info);
}

int ReadListLine(FILE *f, char *buf, size_t size, int *cut)
{
    PieceInfo info;
    int got = ReadStreamPiece(f, buf, size, &info);
    // A piece that ends neither in its line feed nor at the end of the
    // file is the start of a longer line.
    *cut = got && !info.Ended && !feof(f);
    return got;
}

// The first character decides most lines without a call into the library.
static int StartsWith(const char *line, const char *key)
{
    return line[0] == key[0] && strncmp(line, key, strlen(key)) == 0;
}

// A byte of the file as a report shows it: the character, or its number.
static const char *ShowByte(char c, char *buf, size_t size)
{
    unsigned char u = (unsigned char)c;
    if (u >= 32 && u < 127)
    {
        FormatText(buf, size, "'%c'", c);
    }
    else
    {
        FormatText(buf, size, "byte %d", u);
    }
    return buf;
}

// Fills row y of rec from a matrix line of at least 140 characters. The row
// runs across the columns, so its cells lie 200 bytes apart: each cell is
// built whole and stored at once rather than field by field.
static void ReadMatrixRow(LvlRec *rec, int y, const char *line, int lineNo)
{
    char shown[16];
    for (int x = 0; x < BOARD_W; x++)
    {
        const char *chunk = line + 7 * x;
        LvlCell *cell = &rec->Cells[x][y];
        LvlCell built;
        built.FgType = chunk[1];
        built.FgSprite = (uint8_t)chunk[2];
        built.BgType = chunk[3];
        built.BgSprite = (uint8_t)chunk[4];
        built.OffX = 0;
        built.OffY = 0;
        built.State6 = 0;
        built.State7 = 0;
        built.Effector = (int8_t)chartoint(chunk[5]);
        built.MsgId = (int8_t)chartoint(chunk[6]);
        *cell = built;
        if (!ReadReport)
        {
            continue; // the slips below only matter to a listener
        }
        if (cell->Effector < 0)
        {
            Report(lineNo, "cell (%d, %d): effector place holds %s, read as -1", x, y,
                   ShowByte(chunk[5], shown, sizeof shown));
        }
        // A space is how the file says "no message"; anything else is a slip.
        if (cell->MsgId < 0 && chunk[6] != ' ')
        {
            Report(lineNo, "cell (%d, %d): message place holds %s, read as no message", x, y,
                   ShowByte(chunk[6], shown, sizeof shown));
        }
    }
}

// Copies a key's value into its field, telling the listener when it was cut.
static void CopyValue(char *field, size_t size, const char *value, int lineNo, const char *what)
{
    if (!CopyText(field, size, value))
    {
        Report(lineNo, "%s cut to %d characters", what, (int)size - 1);
        // The cut may end in what the reader trims from a line's end; trim it
        // here too, so the value kept is the one a save reads back.
        size_t len = strlen(field);
        while (len > 0 && (signed char)field[len - 1] < 32)
        {
            field[--len] = '\0';
        }
    }
}

/*==== Line kinds ====*/

// What a line is, by its first characters.
enum LineKind
{
    LINE_OTHER,
    LINE_MARKER,
    LINE_MESSAGE,
    LINE_NAME,
    LINE_PASSWORD,
    LINE_DEADLINE,
    LINE_BACKGROUND,
    LINE_ROW,
};

// How a report names each kind of line that only a level can hold.
static const char *const KIND_NAMES[] = {
    "line",          "level marker",  "message line",    "name line",
    "password line", "deadline line", "background line", "matrix row"};

// The keys and the kind of line each begins.
struct KeyRec
{
    const char *Key;
    LineKind Kind;
};
static const KeyRec KEYS[] = {{"name=", LINE_NAME},
                              {"password=", LINE_PASSWORD},
                              {"deadline=", LINE_DEADLINE},
                              {"background=", LINE_BACKGROUND}};

// The one place that decides what a trimmed line of length len (at least 1)
// is. *value is where its value begins: after a key or "N=", else the line.
static LineKind KindOf(const char *line, size_t len, const char **value)
{
    *value = line;
    if (line[0] == '>' && line[len - 1] == '-')
    {
        return LINE_MARKER;
    }
    if (len >= 2 && line[1] == '=' && chartoint(line[0]) >= 0)
    {
        *value = line + 2;
        return LINE_MESSAGE;
    }
    for (const KeyRec &k : KEYS)
    {
        if (StartsWith(line, k.Key))
        {
            *value = line + strlen(k.Key);
            return k.Kind;
        }
    }
    if (len >= (size_t)ROW_LENGTH && line[0] == ',')
    {
        return LINE_ROW;
    }
    return LINE_OTHER;
}

// A long line whose first character is not "," but whose later chunks
// begin with commas is a matrix row with a slip at its start.
static int LooksLikeRow(const char *line, size_t len)
{
    if (len < (size_t)ROW_LENGTH)
    {
        return 0;
    }
    int commas = 0;
    for (int k = 1; k < BOARD_W; k++)
    {
        commas += line[7 * k] == ',';
    }
    return commas >= BOARD_W / 2;
}

// 1 when text is an optional "-" and digits that mean exactly value, so
// the deadline was read as it was written.
static int PlainNumber(const char *text, int value)
{
    const char *p = text[0] == '-' ? text + 1 : text;
    if (*p == '\0')
    {
        return 0;
    }
    long long written = 0;
    for (; *p; p++)
    {
        if (chartoint(*p) < 0)
        {
            return 0;
        }
        if (written < 1000000000LL)
        {
            written = written * 10 + chartoint(*p);
        }
    }
    return (text[0] == '-' ? -written : written) == value;
}

// Tells the listener why a line of no kind was passed over.
static void ReportIgnored(const char *line, int lineNo)
{
    size_t len = strlen(line);
    if (line[0] == ',')
    {
        Report(lineNo, "matrix row ignored: %d characters, a row needs %d", (int)len, ROW_LENGTH);
    }
    else if (LooksLikeRow(line, len))
    {
        Report(lineNo, "matrix row ignored: it does not begin with ','");
    }
    else if (line[0] == '>')
    {
        size_t end = len;
        while (end > 0 && line[end - 1] == ' ')
        {
            end--;
        }
        if (end < len && end > 0 && line[end - 1] == '-')
        {
            Report(lineNo, "not a level marker: it ends in a space");
        }
        else
        {
            Report(lineNo, "line ignored: not a level marker, key, message or matrix row");
        }
    }
    else
    {
        Report(lineNo, "line ignored: not a level marker, key, message or matrix row");
    }
}

// Applies a key, message or matrix line to the record being read.
// rows counts the matrix rows accepted since the last marker.
static void ReadLevelLine(int index, int *rows, LineKind kind, const char *line, const char *value,
                          size_t len, int lineNo)
{
    LvlRec *rec = &Lvl[index];
    LvlSource *src = &LvlLines[index];
    switch (kind)
    {
    case LINE_MESSAGE:
    {
        // Named from a table: formatting the name for every message line
        // cost more than reading the line.
        static const char *const MESSAGE_NAMES[MSG_COUNT] = {
            "message 0", "message 1", "message 2", "message 3", "message 4",
            "message 5", "message 6", "message 7", "message 8", "message 9"};
        int m = chartoint(line[0]);
        CopyValue(rec->Msg[m], sizeof rec->Msg[0], value, lineNo, MESSAGE_NAMES[m]);
        src->Msg[m] = lineNo;
        break;
    }
    case LINE_NAME:
        CopyValue(rec->Name, sizeof rec->Name, value, lineNo, "name");
        break;
    case LINE_PASSWORD:
        CopyValue(rec->Password, sizeof rec->Password, value, lineNo, "password");
        break;
    case LINE_DEADLINE:
        rec->Deadline = myatoi(value);
        if (value[0] != '\0' && !PlainNumber(value, rec->Deadline))
        {
            Report(lineNo, "deadline \"%s\" read as %d", value, rec->Deadline);
        }
        break;
    case LINE_BACKGROUND:
        CopyValue(rec->Background, sizeof rec->Background, value, lineNo, "background");
        src->Background = lineNo;
        break;
    case LINE_ROW:
        if (*rows >= BOARD_H)
        {
            Report(lineNo, "matrix row ignored: the level already has %d rows", BOARD_H);
            break;
        }
        ReadMatrixRow(rec, *rows, line, lineNo);
        if (len > (size_t)ROW_LENGTH)
        {
            Report(lineNo, "matrix row: characters after the %dth ignored", ROW_LENGTH);
        }
        src->Rows[*rows] = lineNo;
        (*rows)++;
        break;
    default:
        ReportIgnored(line, lineNo);
        break;
    }
}

// Tells the listener what the trimming and the reading of one piece changed.
// continued is 1 when the piece is the rest of a long line, 2 when that
// line was a background line, whose name is then cut.
static void ReportPiece(const char *line, const PieceInfo *info, int continued, int lineNo)
{
    if (continued == 2 && line[0] != '\0')
    {
        Report(lineNo,
               "background line longer than %d characters: its name is cut, and saving it "
               "cannot give it back; the rest is read as a line of its own",
               PIECE_SIZE - 1);
    }
    else if (continued && line[0] != '\0')
    {
        Report(lineNo, "line longer than %d characters: the rest is read as a line of its own",
               PIECE_SIZE - 1);
    }
    if (info->Nul)
    {
        Report(lineNo, "NUL byte in the line: what follows it is ignored");
    }
    if (line[0] == '#')
    {
        return; // a comment loses nothing that counts
    }
    if (info->High > 0)
    {
        Report(lineNo, "trimmed %d byte%s from 128 to 255 from the end of the line", info->High,
               info->High == 1 ? "" : "s");
    }
    if (info->Controls > 0)
    {
        Report(lineNo, "trimmed %d control character%s from the end of the line", info->Controls,
               info->Controls == 1 ? "" : "s");
    }
}

int LoadLevels(const char *path)
{
    // Records that are blank already (all of them at start-up) are only
    // read: writing the same zeros would give the process the pages of a
    // hundred records it may never use.
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        if (Lvl[i].Name[0] != '\0')
        {
            Lvl[i].Name[0] = '\0';
        }
        if (Lvl[i].Defined != 0)
        {
            Lvl[i].Defined = 0;
        }
    }
    memset(LvlLines, 0, sizeof LvlLines);
    LoadError = 0;
    LoadCut = 0;
    int why = 0;
    int fd = OpenPlainFd(path, &why);
    FILE *f = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!f)
    {
        if (fd >= 0)
        {
            why = errno;
            close(fd);
        }
        LoadError = why;
        NoteFileRead(path, -1, 0);
        return 0;
    }
    static BlockReader reader; // a block is too big for the stack
    StartReading(&reader, f);
    char line[PIECE_SIZE];
    int index = -1; // no record is being read before the first marker
    int rows = 0;
    int lineNo = 1;    // the file line the next piece starts on
    int continued = 0; // 1 when the next piece is the rest of a long line
    PieceInfo info;
    while (NextPiece(&reader, line, &info))
    {
        int here = lineNo;
        ReportPiece(line, &info, continued, here);
        const char *value = line;
        LineKind kind = info.Length > 0 ? KindOf(line, info.Length, &value) : LINE_OTHER;
        continued = info.Ended ? 0 : kind == LINE_BACKGROUND ? 2 : 1;
        if (info.Ended)
        {
            lineNo++;
        }
        size_t len = info.Length;
        if (len == 0 || line[0] == '#')
        {
            continue;
        }
        if (kind == LINE_MARKER)
        {
            if (index + 1 >= LEVEL_COUNT)
            {
                if (ReadReport)
                {
                    Report(here, "levels beyond the %dth were left out", LEVEL_COUNT);
                }
                else
                {
                    fprintf(stderr, "%s: levels beyond the %dth were left out\n", path,
                            LEVEL_COUNT);
                }
                break;
            }
            index++;
            ReaderReset(&Lvl[index]);
            Lvl[index].Defined = 1;
            LvlLines[index].Marker = here;
            rows = 0;
            continue;
        }
        if (index >= 0)
        {
            ReadLevelLine(index, &rows, kind, line, value, len, here);
        }
        else if (kind != LINE_OTHER)
        {
            Report(here, "%s before the first level marker ignored", KIND_NAMES[kind]);
        }
        else
        {
            ReportIgnored(line, here);
        }
    }
    // A failed read ends the loop as the end of the file does; only the
    // reader tells them apart.
    if (reader.Cut)
    {
        LoadError = reader.Error;
        LoadCut = 1;
    }
    NoteFileRead(path, fd, !LoadCut);
    fclose(f);
    return !LoadCut;
}
