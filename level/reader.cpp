// The level file reader and the two number routines of the file format.
//
// The file is read in pieces of at most 254 characters; each piece loses the
// control characters (and bytes 128..255) at its end, then is classified by
// its first characters. Whatever the reader does not understand it skips in
// silence; it never writes outside a record or a field.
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

// Reads and trims one piece as ReadTrimmedLine does, and gives its length,
// so the reader measures each line once.
static int ReadPiece(FILE *f, char *buf, size_t size, size_t *length)
{
    int limit = size < (size_t)PIECE_SIZE ? (int)size : PIECE_SIZE;
    if (limit < 2 || !fgets_unlocked(buf, limit, f))
    {
        return 0;
    }
    size_t len = strlen(buf);
    while (len > 0 && (signed char)buf[len - 1] < 32)
    {
        buf[--len] = '\0';
    }
    *length = len;
    return 1;
}

int ReadTrimmedLine(FILE *f, char *buf, size_t size)
{
    size_t len = 0;
    return ReadPiece(f, buf, size, &len);
}

static int StartsWith(const char *line, const char *key)
{
    return strncmp(line, key, strlen(key)) == 0;
}

// Fills row y of rec from a matrix line of at least 140 characters. Each
// cell is built whole and stored at once: the row runs across the columns,
// so its cells lie 200 bytes apart.
static void ReadMatrixRow(LvlRec *rec, int y, const char *line)
{
    for (int x = 0; x < BOARD_W; x++)
    {
        const char *chunk = line + 7 * x;
        LvlCell cell;
        cell.FgType = chunk[1];
        cell.FgSprite = (uint8_t)chunk[2];
        cell.BgType = chunk[3];
        cell.BgSprite = (uint8_t)chunk[4];
        cell.OffX = 0;
        cell.OffY = 0;
        cell.State6 = 0;
        cell.State7 = 0;
        cell.Effector = (int8_t)chartoint(chunk[5]);
        cell.MsgId = (int8_t)chartoint(chunk[6]);
        rec->Cells[x][y] = cell;
    }
}

// Applies a key, message or matrix line to the record being read.
// rows counts the matrix rows accepted since the last marker.
static void ReadLevelLine(LvlRec *rec, int *rows, const char *line, size_t len)
{
    // Most lines are matrix rows. One that begins with "," is neither a
    // message nor a key line, so it goes straight to the row test.
    if (line[0] == ',')
    {
        if (*rows < BOARD_H && len >= (size_t)ROW_LENGTH)
        {
            ReadMatrixRow(rec, *rows, line);
            (*rows)++;
        }
        return;
    }
    if (len >= 2 && line[1] == '=' && chartoint(line[0]) >= 0)
    {
        CopyText(rec->Msg[chartoint(line[0])], sizeof rec->Msg[0], line + 2);
    }
    else if (StartsWith(line, "name="))
    {
        CopyText(rec->Name, sizeof rec->Name, line + 5);
    }
    else if (StartsWith(line, "password="))
    {
        CopyText(rec->Password, sizeof rec->Password, line + 9);
    }
    else if (StartsWith(line, "deadline="))
    {
        rec->Deadline = myatoi(line + 9);
    }
    else if (StartsWith(line, "background="))
    {
        CopyText(rec->Background, sizeof rec->Background, line + 11);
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
    FILE *f = fopen(path, "r");
    if (!f)
    {
        return 0;
    }
    // A full file is about 300 KB: read it in large blocks rather than the
    // stream's default 4 KB, which costs some 80 calls into the system.
    static char block[READ_BLOCK_SIZE];
    setvbuf(f, block, _IOFBF, sizeof block);
    char line[PIECE_SIZE];
    int index = -1; // no record is being read before the first marker
    int rows = 0;
    size_t len = 0;
    while (ReadPiece(f, line, sizeof line, &len))
    {
        if (len == 0 || line[0] == '#')
        {
            continue;
        }
        if (line[0] == '>' && line[len - 1] == '-')
        {
            if (index + 1 >= LEVEL_COUNT)
            {
                fprintf(stderr, "%s: levels beyond the %dth were left out\n", path, LEVEL_COUNT);
                break;
            }
            index++;
            ReaderReset(&Lvl[index]);
            Lvl[index].Defined = 1;
            rows = 0;
            continue;
        }
        if (index >= 0)
        {
            ReadLevelLine(&Lvl[index], &rows, line, len);
        }
    }
    fclose(f);
    return 1;
}
