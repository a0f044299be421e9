// The command-line modes: their options, and --render's headless start-up.
//
// Both modes run without a window. --check needs no display at all; --render
// draws with the editor's own board view on the dummy driver, so the picture
// is exactly what the window shows, and writes it as a PNG.
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"
#include "render/render.h"

/*==== Globals: set by the command line, read once by RunCliMode ====*/

int CliMode = CLI_NONE;
int CliSeen = 0;
char CliFile[CLI_PATH_SIZE] = "";
char CliOut[CLI_PATH_SIZE] = "";
int CliLevel = -1;
int CliShades = -1;

// -o, --level and --shades were given: they only go with --render.
static int RenderOptionsSeen = 0;

// Back to "no mode option given", for a process that parses more than once.
void ResetCliOptions()
{
    CliMode = CLI_NONE;
    CliSeen = 0;
    CliFile[0] = '\0';
    CliOut[0] = '\0';
    CliLevel = -1;
    CliShades = -1;
    RenderOptionsSeen = 0;
}

// The modes' lines, aligned with the six the editor prints before them.
void PrintCliHelp()
{
    printf("   --check <file>      Report what the level reader skips, cuts or changes\n");
    printf("   --render <file>     Draw levels of <file> into a PNG picture, no window:\n");
    printf("     -o <out.png>        the picture to write (needed)\n");
    printf("     --level <n>         level n alone (400x400); default: a sheet of all\n");
    printf("     --shades <s>        none, transparent or solid; default: the settings\n");
    printf("     --scale <n>         with --level: the picture n times as large (1 to 4)\n");
}

// Copies the value after argv[*i] into dst; a missing or too long value is
// refused with a message naming the option.
static int TakeValue(int argc, char **argv, int *i, char *dst, size_t size, const char *what)
{
    if (!OptionHasValue(argc, argv, *i, what))
    {
        return 0;
    }
    (*i)++;
    if (!CopyText(dst, size, argv[*i]))
    {
        fprintf(stderr, "%s: file name longer than %d characters\n", argv[0], (int)size - 1);
        return 0;
    }
    return 1;
}

// A level number: one or two digits, nothing else.
static int ParseLevelNumber(const char *text)
{
    size_t len = strlen(text);
    if (len < 1 || len > 2 || chartoint(text[0]) < 0 || (len == 2 && chartoint(text[1]) < 0))
    {
        return -1;
    }
    return len == 1 ? chartoint(text[0]) : chartoint(text[0]) * 10 + chartoint(text[1]);
}

// One mode option and its value; see app.h for what it returns.
int ParseCliOption(int argc, char **argv, int *i)
{
    const char *arg = argv[*i];
    char value[CLI_PATH_SIZE];
    int mode = strcmp(arg, "--check") == 0    ? CLI_CHECK
               : strcmp(arg, "--render") == 0 ? CLI_RENDER
                                              : 0;
    if (mode)
    {
        if (CliMode != CLI_NONE && CliMode != mode)
        {
            fprintf(stderr, "%s: --check and --render do not go together\n", argv[0]);
            return -1;
        }
        CliMode = mode;
        CliSeen = 1;
        return TakeValue(argc, argv, i, CliFile, sizeof CliFile, "a level file name") ? 1 : -1;
    }
    if (strcmp(arg, "-o") == 0)
    {
        CliSeen = 1;
        RenderOptionsSeen = 1;
        return TakeValue(argc, argv, i, CliOut, sizeof CliOut, "a file name") ? 1 : -1;
    }
    if (strcmp(arg, "--level") == 0)
    {
        CliSeen = 1;
        RenderOptionsSeen = 1;
        if (*i + 1 >= argc || (CliLevel = ParseLevelNumber(argv[*i + 1])) < 0)
        {
            fprintf(stderr, "%s: --level needs a level number from 0 to 99\n", argv[0]);
            return -1;
        }
        (*i)++;
        return 1;
    }
    if (strcmp(arg, "--shades") == 0)
    {
        CliSeen = 1;
        RenderOptionsSeen = 1;
        if (*i + 1 < argc && CopyText(value, sizeof value, argv[*i + 1]))
        {
            CliShades = strcmp(value, "none") == 0          ? 0
                        : strcmp(value, "transparent") == 0 ? 128
                        : strcmp(value, "solid") == 0       ? 255
                                                            : -1;
        }
        if (CliShades < 0)
        {
            fprintf(stderr, "%s: --shades takes none, transparent or solid\n", argv[0]);
            return -1;
        }
        (*i)++;
        return 1;
    }
    return 0;
}

// Makes a relative path absolute against the directory the program was
// started in, since the render enters the data directory before it writes.
static int Anchor(char *path, size_t size, const char *program)
{
    char joined[CLI_PATH_SIZE];
    if (!AnchorPath(joined, sizeof joined, path) || !CopyText(path, size, joined))
    {
        fprintf(stderr, "%s: cannot resolve %s against the current directory\n", program, path);
        return 0;
    }
    return 1;
}

// 1 when both names lead to one file (same device and inode).
static int SameFile(const char *a, const char *b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The headless start-up of --render, then the picture. Returns the exit status.
static int RunRender(const char *program)
{
    char levels[CLI_PATH_SIZE];
    char out[CLI_PATH_SIZE];
    CopyText(levels, sizeof levels, CliFile);
    CopyText(out, sizeof out, CliOut);
    if (!Anchor(levels, sizeof levels, program) || !Anchor(out, sizeof out, program))
    {
        return 1;
    }
    if (SameFile(levels, out))
    {
        fprintf(stderr, "%s: -o %s is the level file itself\n", program, CliOut);
        return 2;
    }
    if (CliShades >= 0)
    {
        Shades = (Uint8)CliShades;
    }
    // Only the command line's scale enlarges a picture; the drawing itself
    // is always the 400x400 board.
    ExportScale = CommandScale > 0 ? CommandScale : 1;
    Scale = 1;
    // The picture is drawn off any display: the dummy driver gives a real
    // software screen, and VIDEO_INIT asks it for 32 bits per pixel.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
    {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 1;
    }
    atexit(SDL_Quit);
    FULLSCR = 0;
    VIDEO_INIT();
    LoadSprites();
    if (!OpenSet(levels))
    {
        fprintf(stderr, "%s: cannot read %s%s: %s\n", program, CliFile,
                LoadCut ? " to its end" : "", OpenFailureText(LoadError));
        return 1;
    }
    CreateShadeLayer();
    int done = CliLevel >= 0 ? ExportLevel(CliLevel, out) : ExportSheet(out);
    if (!done)
    {
        fprintf(stderr, "%s: %s\n", program, ExportError);
        return 1;
    }
    return 0;
}

// The options must fit together before anything is read or drawn.
int RunCliMode(const char *program)
{
    if (CliMode == CLI_NONE || (CliMode == CLI_CHECK && RenderOptionsSeen))
    {
        fprintf(stderr, "%s: -o, --level and --shades go with --render <file>\n", program);
        return 2;
    }
    if (CliMode == CLI_CHECK)
    {
        return RunCheck(CliFile);
    }
    if (CommandScale == SCALE_AUTO || (CommandScale > 1 && CliLevel < 0))
    {
        fprintf(stderr, "%s: --render takes --scale 1 to %d, with --level\n", program, MAX_SCALE);
        return 2;
    }
    if (CliOut[0] == '\0')
    {
        fprintf(stderr, "%s: --render needs -o <out.png>\n", program);
        return 2;
    }
    return RunRender(program);
}
