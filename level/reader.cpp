// The level file reader and the two number routines of the file format.
//
// The file is read in pieces of at most 254 characters; each piece loses the
// control characters (and bytes 128..255) at its end, then is classified by
// its first characters. Whatever the reader does not understand it skips in
// silence; it never writes outside a record or a field. A checker can listen
// in: with ReadReport set, every piece the reader ignores, cuts or changes is
// told to it with its line number, from the very branch that does it, so the
// report can never drift from what the editor reads.
#include <cerrno>
#include <cstdarg>
#include <unistd.h>

#include "level/level.h"

// A piece holds at most 254 characters and its terminator.
constexpr int PIECE_SIZE = 255;
// A matrix row is 20 chunks of seven characters.
constexpr int ROW_LENGTH = 7 * BOARD_W;
// Stream buffer of the level file reader.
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

// Reads a piece with fgets (at most size-1 bytes, up to and with the line
// feed), then trims its end. info, when given, learns what went.
//
// fgets does not say how many bytes it read, and a NUL byte inside the piece
// hides the rest from strlen. When the text ends in its line feed or fills
// the piece, that is where the piece ends. Otherwise (a NUL inside, or the
// end of the file) it ends at the last NUL in the buffer, the one fgets put
// there, so no other NUL may stand past the piece: the buffer is filled with
// line feeds first. This is several times quicker than reading byte by byte.
//
// A caller that reads many pieces into one buffer passes textEnd, so that
// the buffer is filled only once: it filled the buffer with line feeds and
// set *textEnd to the buffer's size before the first call; each call then
// leaves no NUL in it but the text's terminator, at the new *textEnd.
static int ReadPiece(FILE *f, char *buf, size_t size, PieceInfo *info, size_t *textEnd)
{
    int limit = size < (size_t)PIECE_SIZE ? (int)size : PIECE_SIZE;
    if (limit < 2)
    {
        return 0;
    }
    if (!textEnd)
    {
        memset(buf, '\n', (size_t)limit);
    }
    else if (*textEnd < (size_t)limit)
    {
        buf[*textEnd] = '\n';
    }
    if (!fgets(buf, limit, f))
    {
        return 0;
    }
    size_t len = strlen(buf);
    int n = (int)len;
    if ((len == 0 || buf[len - 1] != '\n') && len < (size_t)limit - 1)
    {
        n = (int)((const char *)memrchr(buf + len, '\0', (size_t)limit - len) - buf);
    }
    if (n == 0)
    {
        return 0;
    }
    PieceInfo seen = {buf[n - 1] == '\n', len < (size_t)n, 0, 0, 0};
    while (len > 0 && (signed char)buf[len - 1] < 32)
    {
        char gone = buf[--len];
        buf[len] = '\0';
        if (gone < 0)
        {
            seen.High++;
        }
        else if (gone != '\n' && gone != '\r')
        {
            seen.Controls++;
        }
    }
    // The trimmed bytes, NULs inside the piece and fgets' own terminator lie
    // in buf[len + 1 .. n]: line feeds again, so only the terminator is left.
    if (textEnd)
    {
        memset(buf + len + 1, '\n', (size_t)n - len);
        *textEnd = len;
    }
    seen.Length = len;
    if (info)
    {
        *info = seen;
    }
    return 1;
}

int ReadTrimmedLine(FILE *f, char *buf, size_t size)
{
    return ReadPiece(f, buf, size, nullptr, nullptr);
}

int ReadListLine(FILE *f, char *buf, size_t size, int *cut)
{
    PieceInfo info;
    int got = ReadPiece(f, buf, size, &info, nullptr);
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

// The kind of a line that only a level can hold, or null for none.
static const char *LevelLineKind(const char *line)
{
    size_t len = strlen(line);
    if (len >= 2 && line[1] == '=' && chartoint(line[0]) >= 0)
    {
        return "message line";
    }
    if (StartsWith(line, "name="))
    {
        return "name line";
    }
    if (StartsWith(line, "password="))
    {
        return "password line";
    }
    if (StartsWith(line, "deadline="))
    {
        return "deadline line";
    }
    if (StartsWith(line, "background="))
    {
        return "background line";
    }
    if (len >= (size_t)ROW_LENGTH && line[0] == ',')
    {
        return "matrix row";
    }
    return nullptr;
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
static void ReadLevelLine(int index, int *rows, const char *line, size_t len, int lineNo)
{
    LvlRec *rec = &Lvl[index];
    LvlSource *src = &LvlLines[index];
    if (len >= 2 && line[1] == '=' && chartoint(line[0]) >= 0)
    {
        // Named from a table: formatting the name for every message line
        // cost more than reading the line.
        static const char *const MESSAGE_NAMES[MSG_COUNT] = {
            "message 0", "message 1", "message 2", "message 3", "message 4",
            "message 5", "message 6", "message 7", "message 8", "message 9"};
        int m = chartoint(line[0]);
        CopyValue(rec->Msg[m], sizeof rec->Msg[0], line + 2, lineNo, MESSAGE_NAMES[m]);
        src->Msg[m] = lineNo;
    }
    else if (StartsWith(line, "name="))
    {
        CopyValue(rec->Name, sizeof rec->Name, line + 5, lineNo, "name");
    }
    else if (StartsWith(line, "password="))
    {
        CopyValue(rec->Password, sizeof rec->Password, line + 9, lineNo, "password");
    }
    else if (StartsWith(line, "deadline="))
    {
        rec->Deadline = myatoi(line + 9);
        if (line[9] != '\0' && !PlainNumber(line + 9, rec->Deadline))
        {
            Report(lineNo, "deadline \"%s\" read as %d", line + 9, rec->Deadline);
        }
    }
    else if (StartsWith(line, "background="))
    {
        CopyValue(rec->Background, sizeof rec->Background, line + 11, lineNo, "background");
        src->Background = lineNo;
    }
    else if (*rows < BOARD_H && len >= (size_t)ROW_LENGTH && line[0] == ',')
    {
        ReadMatrixRow(rec, *rows, line, lineNo);
        if (len > (size_t)ROW_LENGTH)
        {
            Report(lineNo, "matrix row: characters after the %dth ignored", ROW_LENGTH);
        }
        src->Rows[*rows] = lineNo;
        (*rows)++;
    }
    else if (len >= (size_t)ROW_LENGTH && line[0] == ',')
    {
        Report(lineNo, "matrix row ignored: the level already has %d rows", BOARD_H);
    }
    else
    {
        ReportIgnored(line, lineNo);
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
    ClearHistory(); // a set just read is what the file holds
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        Lvl[i].Name[0] = '\0';
        Lvl[i].Defined = 0;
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
    // A full file is about 300 KB: read it in large blocks rather than the
    // stream's default 4 KB, which costs some 80 calls into the system.
    static char block[READ_BLOCK_SIZE];
    setvbuf(f, block, _IOFBF, sizeof block);
    char line[PIECE_SIZE];
    memset(line, '\n', sizeof line); // filled once for ReadPiece
    size_t textEnd = sizeof line;
    int index = -1; // no record is being read before the first marker
    int rows = 0;
    int lineNo = 1;    // the file line the next piece starts on
    int continued = 0; // 1 when the next piece is the rest of a long line
    PieceInfo info;
    while (ReadPiece(f, line, sizeof line, &info, &textEnd))
    {
        int here = lineNo;
        ReportPiece(line, &info, continued, here);
        continued = info.Ended ? 0 : StartsWith(line, "background=") ? 2 : 1;
        if (info.Ended)
        {
            lineNo++;
        }
        size_t len = info.Length;
        if (len == 0 || line[0] == '#')
        {
            continue;
        }
        if (line[0] == '>' && line[len - 1] == '-')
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
            ReadLevelLine(index, &rows, line, len, here);
        }
        else if (const char *kind = LevelLineKind(line))
        {
            Report(here, "%s before the first level marker ignored", kind);
        }
        else
        {
            ReportIgnored(line, here);
        }
    }
    // A failed read ends the loop as the end of the file does; only the
    // stream's error flag tells them apart.
    if (ferror(f))
    {
        LoadError = errno ? errno : EIO;
        LoadCut = 1;
    }
    NoteFileRead(path, fd, !LoadCut);
    fclose(f);
    return !LoadCut;
}
