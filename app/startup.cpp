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
#include "ui/public.h"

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
    // The end-to-end tests run the editor with the board's self-check on.
    if (getenv("OSTREL_BOARD_CHECKS"))
    {
        BoardChecks = 1;
    }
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
