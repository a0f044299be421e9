// The level file checker behind --check.
//
// It reads the file with the editor's own reader, listening through
// ReadReport to everything the reader ignores, cuts or changes, so what it
// says is exactly what the editor does. Then it looks at each level read for
// what a designer would want to know. It opens no window.
#include <cstdarg>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"
#include "render/render.h"

/*==== Globals: set for one run of the checker ====*/

static const char *CheckFile = ""; // the file as the user named it
static int Findings = 0;           // lines printed so far

// The findings of one level, kept pending to be printed in line order.
struct PendingFinding
{
    int Line;
    char Text[CLI_PATH_SIZE + 1000]; // a background name and the data directory fit
};
constexpr int PENDING_MAX = 3 + MSG_COUNT + 1; // rows, start, exit, messages, background
static PendingFinding Pending[PENDING_MAX];
static int PendingCount = 0;

// Prints text with every control character shown as \xNN: C0 and DEL, and
// also bytes 0x80 to 0x9F, which a terminal may take as C1 controls (0x9B
// opens a sequence as ESC [ does). Names and values come from the file, so
// no file can send escape sequences to the terminal.
static void PrintEscaped(FILE *out, const char *text)
{
    for (const char *p = text; *p; p++)
    {
        unsigned char c = (unsigned char)*p;
        if (c < 32 || c == 127 || (c >= 0x80 && c <= 0x9f))
        {
            fprintf(out, "\\x%02x", c);
        }
        else
        {
            putc(c, out);
        }
    }
}

// Prints one finding in the form compilers use, so editors can jump to it.
static void PrintFinding(int line, const char *message)
{
    PrintEscaped(stdout, CheckFile);
    printf(":%d: ", line);
    PrintEscaped(stdout, message);
    putchar('\n');
    Findings++;
}

// The one line of a file that cannot be read (whole), on standard error.
static void PrintUnreadable(const char *file, const char *what, int why)
{
    fflush(stdout);
    PrintEscaped(stderr, file);
    fprintf(stderr, ": %s: %s\n", what, OpenFailureText(why));
}

// A finding about level i, at the given line or else at its marker.
static void LevelFinding(int i, int line, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
static void LevelFinding(int i, int line, const char *fmt, ...)
{
    char what[CLI_PATH_SIZE + 600];
    va_list args;
    va_start(args, fmt);
    vsnprintf(what, sizeof what, fmt, args);
    va_end(args);
    if (PendingCount >= PENDING_MAX)
    {
        return;
    }
    PendingFinding *pending = &Pending[PendingCount++];
    pending->Line = line ? line : LvlLines[i].Marker;
    FormatText(pending->Text, sizeof pending->Text, "level %d \"%s\": %s", i, Lvl[i].Name, what);
}

// Prints the pending findings by line, those of one line in the order found.
static void PrintPending()
{
    for (int i = 1; i < PendingCount; i++)
    {
        for (int j = i; j > 0 && Pending[j - 1].Line > Pending[j].Line; j--)
        {
            PendingFinding swap = Pending[j];
            Pending[j] = Pending[j - 1];
            Pending[j - 1] = swap;
        }
    }
    for (int i = 0; i < PendingCount; i++)
    {
        PrintFinding(Pending[i].Line, Pending[i].Text);
    }
    PendingCount = 0;
}

// Messages against the cells that show them: an id that leads to an empty
// text, and a text that no cell shows.
static void CheckMessages(int i)
{
    const LvlRec *rec = &Lvl[i];
    int uses[MSG_COUNT] = {0};
    int firstX[MSG_COUNT] = {0};
    int firstY[MSG_COUNT] = {0};
    // Row by row, as the file lists them, so "the first" is the first a reader meets.
    for (int y = 0; y < BOARD_H; y++)
    {
        for (int x = 0; x < BOARD_W; x++)
        {
            int id = rec->Cells[x][y].MsgId;
            if (id >= 0 && id < MSG_COUNT && uses[id]++ == 0)
            {
                firstX[id] = x;
                firstY[id] = y;
            }
        }
    }
    for (int m = 0; m < MSG_COUNT; m++)
    {
        if (uses[m] && rec->Msg[m][0] == '\0')
        {
            LevelFinding(i, LvlLines[i].Rows[firstY[m]],
                         "message %d is empty, but %d cell%s show%s it, the first at (%d, %d)", m,
                         uses[m], uses[m] == 1 ? "" : "s", uses[m] == 1 ? "s" : "", firstX[m],
                         firstY[m]);
        }
        else if (!uses[m] && rec->Msg[m][0] != '\0')
        {
            LevelFinding(i, LvlLines[i].Msg[m], "message %d is shown by no cell", m);
        }
    }
}

// The data directory as a designer can find it.
static void ShowDataDir(char *buf, size_t size)
{
    char resolved[CLI_PATH_SIZE];
    if (realpath(SHARE_DIR, resolved))
    {
        CopyText(buf, size, resolved);
    }
    else
    {
        CopyText(buf, size, SHARE_DIR);
    }
}

// The background image must be there and load, as activation loads it:
// relative to the data directory.
static void CheckBackground(int i)
{
    const char *name = Lvl[i].Background;
    if (name[0] == '\0')
    {
        return;
    }
    char path[CLI_PATH_SIZE];
    if (name[0] == '/')
    {
        CopyText(path, sizeof path, name);
    }
    else
    {
        FormatText(path, sizeof path, "%s/%s", SHARE_DIR, name);
    }
    char dir[CLI_PATH_SIZE];
    ShowDataDir(dir, sizeof dir);
    struct stat st;
    if (stat(path, &st) != 0 || S_ISDIR(st.st_mode))
    {
        LevelFinding(i, LvlLines[i].Background,
                     "background \"%s\" not found in the data directory %s", name, dir);
        return;
    }
    SDL_Surface *image = LoadBackgroundImage(path);
    if (!image || image->w == 0 || image->h == 0)
    {
        LevelFinding(i, LvlLines[i].Background, "background \"%s\" in %s does not load as an image",
                     name, dir);
    }
    SDL_FreeSurface(image);
}

// What a designer wants to know about level i.
static void CheckLevel(int i)
{
    int rows = 0;
    while (rows < BOARD_H && LvlLines[i].Rows[rows])
    {
        rows++;
    }
    if (rows < BOARD_H)
    {
        LevelFinding(i, 0, "%d of %d matrix rows; the rows below stay blank", rows, BOARD_H);
    }
    int lacks = LevelLacks(&Lvl[i]);
    if (lacks & LACKS_START)
    {
        LevelFinding(i, 0, "no start position ('*')");
    }
    if (lacks & LACKS_EXIT)
    {
        LevelFinding(i, 0, "no exit position ('+')");
    }
    CheckMessages(i);
    CheckBackground(i);
    PrintPending();
}

// The reader first, listened to; then each level read, in order. Only a
// plain file is read: a folder, device or pipe is refused at once.
int RunCheck(const char *file)
{
    CheckFile = file;
    Findings = 0;
    ReadReport = PrintFinding;
    int read = OpenSet(file);
    ReadReport = nullptr;
    if (!read)
    {
        PrintUnreadable(file, LoadCut ? "cannot be read to its end" : "cannot be read", LoadError);
        return 2;
    }
    int defined = 0;
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        if (Lvl[i].Defined)
        {
            CheckLevel(i);
            defined++;
        }
    }
    if (!defined)
    {
        PrintFinding(1, "no level: no line begins with '>' and ends with '-'");
    }
    fflush(stdout);
    return Findings ? 1 : 0;
}
