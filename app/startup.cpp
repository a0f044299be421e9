// Start-up: paths, the settings file and the command line, then the
// editing loop and shutdown.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "level/files.h"
#include "level/history.h"
#include "level/journal.h"
#include "level/levelfile.h"
#include "app/app.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== Globals: set by the command line ====*/

int CommandScale = -1;

/*==== Settings file ====*/

// Applies one trimmed settings line; unknown lines change nothing.
static void ApplySetting(const char *line)
{
    if (strcmp(line, "shades=none") == 0)
    {
        Shades = 0;
    }
    else if (strcmp(line, "shades=solid") == 0)
    {
        Shades = 255;
    }
    else if (strcmp(line, "shades=transparent") == 0)
    {
        Shades = 128;
    }
    else if (strncmp(line, "fullscreen=", 11) == 0)
    {
        // Only the twelfth character counts: "0" is a window, anything else
        // (also nothing) full-screen.
        FULLSCR = (Uint8)chartoint(line[11]);
    }
}

Uint8 LoadConfig(const char *path)
{
    int why = 0;
    FILE *f = OpenPlainFile(path, &why);
    if (!f)
    {
        // A folder, device or pipe is said once; a missing or unreadable
        // file is the usual reason to read the fallback, in silence.
        if (why == EISDIR || why == NOT_PLAIN_FILE)
        {
            fprintf(stderr, "%s: %s, not read\n", path, OpenFailureText(why));
        }
        return 0;
    }
    char line[255];
    while (ReadTrimmedLine(f, line, sizeof line))
    {
        if (line[0] == '\0' || line[0] == '#')
        {
            continue;
        }
        ApplySetting(line);
    }
    fclose(f);
    return 1;
}

void BuildPaths()
{
    GAME_HOME[0] = '\0';
    ConfFName[0] = '\0';
    EditorConfName[0] = '\0';
    const char *home = getenv("HOME");
    // Without a HOME that fits, there is no per-user file to look for.
    if (home && (!FormatText(GAME_HOME, sizeof GAME_HOME, "%s/.tavrik", home) ||
                 !FormatText(ConfFName, sizeof ConfFName, "%s/tavrik.cfg", GAME_HOME) ||
                 !FormatText(EditorConfName, sizeof EditorConfName, "%s/ostrel.cfg", GAME_HOME)))
    {
        GAME_HOME[0] = '\0';
        ConfFName[0] = '\0';
        EditorConfName[0] = '\0';
    }
    // A save that must rewrite a file in place keeps its copies here.
    if (!GAME_HOME[0] || !FormatText(RecoveryDir, sizeof RecoveryDir, "%s/rewrite", GAME_HOME))
    {
        RecoveryDir[0] = '\0';
    }
    FormatText(LFile, sizeof LFile, "%s/tavrik.lvl", SHARE_DIR);
}

Uint8 LoadEditorConfig(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
    {
        return 0;
    }
    char line[255];
    while (ReadTrimmedLine(f, line, sizeof line))
    {
        // A value the editor does not know leaves the scale as it was.
        int scale = strncmp(line, "scale=", 6) == 0 ? ParseScale(line + 6) : -1;
        if (scale >= 0)
        {
            Scale = scale;
        }
    }
    fclose(f);
    return 1;
}

void ReadSettings()
{
    if (EditorConfName[0])
    {
        LoadEditorConfig(EditorConfName);
    }
    if (ConfFName[0] && LoadConfig(ConfFName))
    {
        return;
    }
    char fallback[PATH_SIZE];
    if (FormatText(fallback, sizeof fallback, "%s/tavrik.cfg", SHARE_DIR))
    {
        LoadConfig(fallback);
    }
}

/*==== Command line ====*/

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

int OptionHasValue(int argc, char **argv, int i, const char *what)
{
    if (i + 1 >= argc)
    {
        fprintf(stderr, "%s: %s needs %s\n", argv[0], argv[i], what);
        return 0;
    }
    return 1;
}

int AnchorPath(char *out, size_t size, const char *path)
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

/*==== The whole run ====*/

// Reads LFile. Only a file that does not exist is a plain fresh start
// ("New file" on the status line): any other failure is said on the
// standard error stream and, in red, on the status line, and the first save
// over the file asks first (OwnFile). A set cut short by a read error
// counts as unsaved, so quitting asks too.
static void ReadLevelFile()
{
    if (OpenSet(LFile))
    {
        return;
    }
    if (LoadCut)
    {
        fprintf(stderr, "%s: cannot be read to its end: %s; the levels after it are missing\n",
                LFile, OpenFailureText(LoadError));
        EditStartMessage = READ_ERROR;
        MarkUnsaved();
    }
    else if (LoadError != ENOENT)
    {
        fprintf(stderr, "%s: cannot be read: %s\n", LFile, OpenFailureText(LoadError));
        EditStartMessage = CANT_READ;
    }
    else
    {
        EditStartMessage = NEW_FILE;
    }
}

int RunEditor(int argc, char **argv)
{
    // Past a file size limit the kernel would end the process, and the
    // user's edits with it; ignored, the write fails with EFBIG and the
    // save reports it like any other failed write.
    signal(SIGXFSZ, SIG_IGN);
    BuildPaths();
    ReadSettings();
    int status = 0;
    if (!ParseCommandLine(argc, argv, &status))
    {
        return status;
    }
    if (CliSeen)
    {
        return RunCliMode(argv[0]);
    }
    int video = StartVideo();
    if (video == 0)
    {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 1;
    }
    if (video < 0)
    {
        fprintf(stderr,
                "%s needs a graphical display (no X display found); "
                "run it under X, or headless with xvfb-run\n",
                EDITOR_NAME);
        return 1;
    }
    atexit(SDL_Quit);
    // After the library's own: SIGINT and SIGTERM end the editor, not ask.
    InstallSignalHandlers();
    SDL_WM_SetCaption(EDITOR_NAME, EDITOR_NAME);
    char icon[PATH_SIZE];
    if (FormatText(icon, sizeof icon, "%s/img/icon.bmp", SHARE_DIR))
    {
        // SDL copies the icon into the window at once: the image is not
        // needed after the call.
        SDL_Surface *Icon = LoadPlainImage(icon);
        if (Icon)
        {
            SDL_WM_SetIcon(Icon, nullptr);
            SDL_FreeSurface(Icon);
        }
    }
    VIDEO_INIT();
    SDL_ShowCursor(SDL_ENABLE);
    InstallInput();
    LoadSprites();
    ReadLevelFile();
    StartJournal();
    CreateShadeLayer();
    FillMenus();
    FillTxtMenus();
    Edit();
    JournalClose();
    SDL_Quit();
    return 0;
}
