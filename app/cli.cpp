// The command line: the editor's options, the modes' options, and the
// modes themselves, with --render's headless start-up.
//
// Every mode runs without a window. --check needs no display at all; --render
// draws with the editor's own board view on the dummy driver, so the picture
// is exactly what the window shows, and writes it as a PNG. The modes that
// hand the set to other tools and take it back live in files of their own
// (tmxexport.cpp, tmximport.cpp, jsonform.cpp); here they are only chosen.
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"
#include "render/render.h"

constexpr int CLI_NONE = 0;
constexpr int CLI_CHECK = 1;
constexpr int CLI_RENDER = 2;
constexpr int CLI_EXPORT_TMX = 3;
constexpr int CLI_IMPORT_TMX = 4;
constexpr int CLI_EXPORT_JSON = 5;
constexpr int CLI_IMPORT_JSON = 6;

/*==== Globals: set by the command line, read once by RunCliMode ====*/

int CommandScale = -1;
int CliSeen = 0;
static int CliMode = CLI_NONE;           // CLI_NONE (the editor) or one of the modes above
static char CliFile[CLI_PATH_SIZE] = ""; // the mode's own value (file or folder), as given
static char CliOut[CLI_PATH_SIZE] = "";  // the file -o names, as given
static int CliLevel = -1;                // --level: the one level to draw, -1 for the sheet
static int CliShades = -1;               // --shades: the shade alpha, -1 to keep the settings

// --level and --shades were given: they only go with --render; -o was
// given: it goes with --render and the imports, and may go with
// --export-json.
static int RenderOptionsSeen = 0;
static int OutSeen = 0;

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
    OutSeen = 0;
}

/*==== The modes' options ====*/

// 1 when option argv[i] has a value after it; otherwise prints
// "PROGRAM: OPTION needs WHAT" and gives 0.
static int OptionHasValue(int argc, char **argv, int i, const char *what)
{
    if (i + 1 >= argc)
    {
        fprintf(stderr, "%s: %s needs %s\n", argv[0], argv[i], what);
        return 0;
    }
    return 1;
}

// The modes' lines, aligned with the six the editor prints before them.
static void PrintCliHelp()
{
    printf("   --check <file>      Report what the level reader skips, cuts or changes\n");
    printf("   --render <file>     Draw levels of <file> into a PNG picture, no window:\n");
    printf("     -o <out.png>        the picture to write (needed)\n");
    printf("     --level <n>         level n alone (400x400); default: a sheet of all\n");
    printf("     --shades <s>        none, transparent or solid; default: the settings\n");
    printf("     --scale <n>         with --level: the picture n times as large (1 to 4)\n");
    printf("   --export-tmx <dir>  Write the levels of -l <file> as maps for Tiled\n");
    printf("   --import-tmx <dir>  Read the maps of <dir> into the level file -o names\n");
    printf("   --export-json       Write the levels of -l <file> as JSON, to -o or stdout\n");
    printf("   --import-json <in>  Read JSON (- for stdin) into the level file -o names\n");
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

// The modes, by option: what each is called and what its value names
// (null for a mode that takes none).
struct ModeOption
{
    const char *Option;
    int Mode;
    const char *Value;
};
static const ModeOption MODE_OPTIONS[] = {
    {"--check", CLI_CHECK, "a level file name"},
    {"--render", CLI_RENDER, "a level file name"},
    {"--export-tmx", CLI_EXPORT_TMX, "a folder name"},
    {"--import-tmx", CLI_IMPORT_TMX, "a folder name"},
    {"--export-json", CLI_EXPORT_JSON, nullptr},
    {"--import-json", CLI_IMPORT_JSON, "a file name"},
};

static const char *ModeName(int mode)
{
    for (const ModeOption &m : MODE_OPTIONS)
    {
        if (m.Mode == mode)
        {
            return m.Option;
        }
    }
    return "";
}

// Takes the mode option at argv[*i], with its value (moving *i past it).
// Returns 1 when it was one, 0 when argv[*i] is no mode option, and -1 after
// printing a one-line message when its value is missing or bad.
static int ParseCliOption(int argc, char **argv, int *i)
{
    const char *arg = argv[*i];
    char value[CLI_PATH_SIZE];
    for (const ModeOption &m : MODE_OPTIONS)
    {
        if (strcmp(arg, m.Option) != 0)
        {
            continue;
        }
        if (CliMode != CLI_NONE && CliMode != m.Mode)
        {
            fprintf(stderr, "%s: %s and %s do not go together\n", argv[0], ModeName(CliMode),
                    m.Option);
            return -1;
        }
        CliMode = m.Mode;
        CliSeen = 1;
        if (!m.Value)
        {
            return 1;
        }
        return TakeValue(argc, argv, i, CliFile, sizeof CliFile, m.Value) ? 1 : -1;
    }
    if (strcmp(arg, "-o") == 0)
    {
        CliSeen = 1;
        OutSeen = 1;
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

/*==== The editor's options ====*/

static void PrintHelp(const char *program)
{
    printf("Example of usage: %s --nosound -l levelfile.lvl -d demo.dmo\n", program);
    printf(" Switches:\n");
    printf("   -f, --fullscreen    Toggle fullscreen/windowed\n");
    printf("   -l  <file>          Load level from <file>\n");
    printf("   -h, --help          Display this help screen\n");
    printf("   --version           Display version no.\n");
    printf("   --scale <n|auto>    Enlarge the window n times (1 to 4), or to fit the desktop\n");
    PrintCliHelp();
}

// A relative path joined to the folder the program was started in, an
// absolute one as it is, into out. Returns 0 when the folder cannot be
// read or the path does not fit.
static int AnchorPath(char *out, size_t size, const char *path)
{
    if (path[0] == '/')
    {
        return CopyText(out, size, path);
    }
    char cwd[CLI_PATH_SIZE];
    if (!getcwd(cwd, sizeof cwd))
    {
        return 0;
    }
    return FormatText(out, size, "%s/%s", cwd, path);
}

// The level file named with -l. The editor reads it after entering its
// data directory, so when that is not the starting folder, a relative name
// is made absolute here, where the user typed it. Returns 0 when the name
// does not fit.
static int LevelFileName(const char *arg, char *out, size_t size)
{
    if (strcmp(SHARE_DIR, ".") == 0)
    {
        return CopyText(out, size, arg);
    }
    return AnchorPath(out, size, arg);
}

int ParseCommandLine(int argc, char **argv, int *status)
{
    // A -l name too long is refused only once the whole line is read: a
    // later --help or --version still answers, as it would after any option.
    int nameTooLong = 0;
    for (int i = 1; i < argc; i++)
    {
        const char *arg = argv[i];
        int mode = ParseCliOption(argc, argv, &i);
        if (mode < 0)
        {
            *status = 2;
            return 0;
        }
        if (mode > 0)
        {
            continue;
        }
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0)
        {
            PrintHelp(argv[0]);
            *status = 0;
            return 0;
        }
        if (strcmp(arg, "-l") == 0)
        {
            if (!OptionHasValue(argc, argv, i, "a level file name"))
            {
                *status = 2;
                return 0;
            }
            // A longer name would be cut to another file's name: refuse it,
            // and leave LFile as it was.
            char name[LFILE_SIZE];
            if (!LevelFileName(argv[++i], name, sizeof name))
            {
                nameTooLong = 1;
                continue;
            }
            CopyText(LFile, sizeof LFile, name);
        }
        else if (strcmp(arg, "-f") == 0 || strcmp(arg, "--fullscreen") == 0)
        {
            FULLSCR = FULLSCR == 0 ? 1 : 0;
        }
        else if (strcmp(arg, "--scale") == 0)
        {
            CommandScale = i + 1 < argc ? ParseScale(argv[++i]) : -1;
            if (CommandScale < 0)
            {
                fprintf(stderr, "%s: --scale takes a number from 1 to %d, or auto\n", argv[0],
                        MAX_SCALE);
                *status = 2;
                return 0;
            }
            Scale = CommandScale;
        }
        else if (strcmp(arg, "--version") == 0)
        {
            printf("%s ver. %s \n", EDITOR_NAME, EDITOR_VERSION);
            *status = 0;
            return 0;
        }
    }
    if (nameTooLong)
    {
        fprintf(stderr, "%s: level file name longer than %d characters\n", argv[0], LFILE_SIZE - 1);
        *status = 2;
        return 0;
    }
    return 1;
}

/*==== The modes ====*/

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
    // The set is read first, so that only the images its pictures draw are
    // loaded.
    if (!OpenSet(levels))
    {
        fprintf(stderr, "%s: cannot read %s%s: %s\n", program, CliFile,
                LoadCut ? " to its end" : "", OpenFailureText(LoadError));
        return 1;
    }
    Uint8 sprites[SPRITE_COUNT];
    MarkPictureSprites(CliLevel, sprites);
    if (!StartHeadless(program, sprites))
    {
        return 1;
    }
    CreateShadeLayer();
    StripHelpers = 0; // every board is drawn once: threads would not pay for their start
    int done = CliLevel >= 0 ? ExportLevel(CliLevel, out) : ExportSheet(out);
    if (!done)
    {
        fprintf(stderr, "%s: %s\n", program, ExportError);
        return 1;
    }
    return 0;
}

// The file options of the modes for other tools, made absolute: the tile
// sheet is drawn after the program has entered its data folder.
struct ToolPaths
{
    char File[CLI_PATH_SIZE];   // the mode's own value: a folder or a file
    char Out[CLI_PATH_SIZE];    // -o, or "-" when it is standard output
    char Levels[CLI_PATH_SIZE]; // the level file, -l or the default
};

static int AnchorToolPaths(ToolPaths *p, const char *program)
{
    CopyText(p->File, sizeof p->File, CliFile);
    CopyText(p->Out, sizeof p->Out, CliOut[0] ? CliOut : "-");
    CopyText(p->Levels, sizeof p->Levels, LFile);
    return (strcmp(p->File, "-") == 0 || Anchor(p->File, sizeof p->File, program)) &&
           (strcmp(p->Out, "-") == 0 || Anchor(p->Out, sizeof p->Out, program)) &&
           Anchor(p->Levels, sizeof p->Levels, program);
}

// The modes that hand the set to other tools and take it back.
static int RunToolMode(const char *program)
{
    if (RenderOptionsSeen || CommandScale >= 0)
    {
        fprintf(stderr, "%s: --level, --shades and --scale go with --render <file>\n", program);
        return 2;
    }
    int needsOut = CliMode == CLI_IMPORT_TMX || CliMode == CLI_IMPORT_JSON;
    if (needsOut && !CliOut[0])
    {
        fprintf(stderr, "%s: %s needs -o <file>\n", program, ModeName(CliMode));
        return 2;
    }
    if (CliMode == CLI_EXPORT_TMX && OutSeen)
    {
        fprintf(stderr, "%s: --export-tmx writes into its folder and takes no -o\n", program);
        return 2;
    }
    ToolPaths p;
    if (!AnchorToolPaths(&p, program))
    {
        return 2;
    }
    if (needsOut && strcmp(p.Out, "-") == 0)
    {
        fprintf(stderr, "%s: %s writes a level file, not standard output\n", program,
                ModeName(CliMode));
        return 2;
    }
    switch (CliMode)
    {
    case CLI_EXPORT_TMX:
        return RunExportTmx(program, p.File, p.Levels);
    case CLI_IMPORT_TMX:
        return RunImportTmx(program, p.File, p.Out);
    case CLI_EXPORT_JSON:
        return RunExportJson(program, p.Levels, p.Out);
    default:
        return RunImportJson(program, p.File, p.Out);
    }
}

// The options must fit together before anything is read or drawn.
int RunCliMode(const char *program)
{
    if (CliMode == CLI_NONE || (CliMode == CLI_CHECK && (RenderOptionsSeen || OutSeen)))
    {
        fprintf(stderr, "%s: -o, --level and --shades go with --render <file>\n", program);
        return 2;
    }
    if (CliMode == CLI_CHECK)
    {
        return RunCheck(CliFile);
    }
    if (CliMode != CLI_RENDER)
    {
        return RunToolMode(program);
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
