// The seven commands of the command bar: the level's name, password and
// time limit, its background image, its messages, going to another level by
// number, and saving the level file.
//
// Five are a prompt and a one-line entry followed by a store and a redraw;
// the background and message commands run their own modal screens. Each
// change to the current level is one step of that level's history, so it
// marks the set unsaved only when a field really changed.
#include <cerrno>
#include <cstdlib>

#include "level/files.h"
#include "level/history.h"
#include "level/journal.h"
#include "level/levelfile.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

constexpr int LEVEL_NAME_MAX = 50;
constexpr int PASSWORD_MAX = 10;
constexpr int DEADLINE_MAX = 3;
constexpr int DEADLINE_LIMIT = 999; // the most seconds the board's three digits show
constexpr int LEVEL_NO_MAX = 2;
constexpr int FILE_NAME_MAX = 255;

/*==== Working state: the number text, filled afresh by every command ====*/

// The time limit or the level number as decimal text while it is edited.
static char NumText[256];

// Name and password: the text is edited in place in the record; a cancelled
// entry has already put the old text back. The caption shows both.
static void EditLevelText(const char *prompt, char *field, int maximum)
{
    InputScr(prompt);
    BeginChange(Level);
    GetString(field, maximum, ENTRY_X, ENTRY_Y);
    EndChange();
    SetCaption();
    DrawGame();
    // The name's field runs from x 1 to x 401, two columns into the
    // foreground palette, which the board's redraw leaves as it is.
    DrawMenu(&M_Fg);
}

// The time limit is read as atoi reads it (letters give 0, which is no
// limit) and must be one the board can show: a value outside 0..999 (a
// minus sign and a digit) keeps the old limit and says "No time!" in red.
// A cancel keeps the old limit too; a limit read from the file stays as
// read until a new one is typed.
static void EditDeadline()
{
    LvlRec *rec = &Lvl[Level];
    InputScr("Enter time limit (0-999 secs):");
    FormatText(NumText, sizeof NumText, "%d", (int)rec->Deadline);
    if (GetString(NumText, DEADLINE_MAX, ENTRY_X, ENTRY_Y))
    {
        int wanted = atoi(NumText);
        if (wanted < 0 || wanted > DEADLINE_LIMIT)
        {
            DrawMsg(NO_TIME);
        }
        else
        {
            BeginChange(Level);
            rec->Deadline = wanted;
            EndChange();
        }
    }
    DrawGame();
}

// The entry takes any two characters, so atoi can give -9 to 99. A number
// outside the level set is refused: the current level stays, and the status
// line says why. The same number (or a cancel) activates the level again.
static void GoToLevel()
{
    InputScr("Enter level no. (0-99):");
    FormatText(NumText, sizeof NumText, "%d", Level);
    GetString(NumText, LEVEL_NO_MAX, ENTRY_X, ENTRY_Y);
    int wanted = atoi(NumText);
    if (!ValidLevel(wanted))
    {
        DrawMsg(NO_LEVEL);
        DrawGame();
        return;
    }
    SetLevel(wanted);
    DrawGame();
}

// The prompt box (x 0 to 399) holds 49 characters of the built-in font
// drawn from x 1; a 50th would reach past its edge.
constexpr int PROMPT_CHARS = (BOARD_PIXELS - 1) / 8;

// Asks a save question: y or Y is yes (1), y with Ctrl held too; any other
// key, Escape or a request to end is no (0), and such a request stays for
// the editing loop.
static int AskYesNo(const char *question)
{
    return AskYesOrNo(question, YES_NO_CTRL_Y) == ANSWER_YES;
}

// "Replace FILE? (y/n)" with as much of the name's end as the box holds.
static void ReplaceQuestion(const char *name, char *out, size_t size)
{
    const int room = PROMPT_CHARS - (int)strlen("Replace ? (y/n)");
    int length = (int)strlen(name);
    if (length <= room)
    {
        FormatText(out, size, "Replace %s? (y/n)", name);
    }
    else
    {
        FormatText(out, size, "Replace ...%s? (y/n)", name + length - (room - 3));
    }
}

// Asks first when a save over name could lose something: another file
// than the set's own, the set's own file changed on disk since it was read
// or saved, or one that was never read whole. Returns 1 to go on and save.
static int MaySaveOver(const char *name)
{
    char question[PROMPT_CHARS + 1];
    switch (SaveQuestion(name))
    {
    case ASK_REPLACE:
        ReplaceQuestion(name, question, sizeof question);
        return AskYesNo(question);
    case ASK_CHANGED:
        return AskYesNo("File changed on disk. Overwrite? (y/n)");
    case ASK_NOT_WHOLE:
        return AskYesNo("File was not read whole. Overwrite? (y/n)");
    default:
        return 1;
    }
}

// The file about to be replaced is kept in the backup folder first; when
// the copy cannot be made the save still goes ahead, as it always has.
// The warning of the last save, on the status line in place of "Saved...":
// the backup that could not be made, once until one is made again.
static const char *BackupWarning = nullptr;

static int SaveKeepingOld()
{
    static int failing = 0; // the backups of the saves before failed too
    BackupWarning = nullptr;
    // Without a per-user folder there are no backups, as start-up said.
    if (UserFolder()[0] && !BackupLevelFile(UserFolder(), LFile))
    {
        int unsafe = errno == EPERM && UnsafeFolder[0];
        if (!failing)
        {
            fprintf(stderr, "%s: can't keep a backup of %s: %s\n", EDITOR_NAME, LFile,
                    unsafe ? "the backup folder is not yours alone" : strerror(errno));
            BackupWarning = unsafe ? UNSAFE_DIR : NO_BACKUP;
        }
        failing = 1;
    }
    else
    {
        failing = 0;
    }
    return Save(LFile);
}

// The saved set needs no journal; from now on changes are journalled for
// the file saved to, which may be another one than before. Returns the
// warning to show when the journal cannot follow, or null.
static const char *FollowSavedFile()
{
    JournalRemove();
    if (strcmp(JournalFor, LFile) != 0)
    {
        return FollowJournal();
    }
    // Saved by a rename, the file is a new inode: its lock follows it.
    return JournalFileSaved(LFile) ? nullptr : FILE_IN_USE;
}

// LFile is edited in place: after a save it is the name saved to and the
// default for the next one; after a cancel, or a no to the question before
// a save, it holds its old text. The writer leaves the old file whole when
// it fails.
static void SaveLevelFile()
{
    char before[LFILE_SIZE];
    CopyText(before, sizeof before, LFile);
    InputScr("Enter filename:");
    if (!GetString(LFile, FILE_NAME_MAX, ENTRY_X, ENTRY_Y))
    {
        DrawMsg(ABORTED);
    }
    else if (!MaySaveOver(LFile))
    {
        CopyText(LFile, sizeof LFile, before);
        DrawMsg(ABORTED);
    }
    else if (SaveKeepingOld())
    {
        MarkSaved();
        const char *warning = FollowSavedFile();
        DrawMsg(warning ? warning : BackupWarning ? BackupWarning : SAVED);
    }
    else
    {
        // The status line has room for the verdict; the reason goes to
        // standard error.
        fprintf(stderr, "%s: cannot save: %s: %s\n", LFile, SaveError.Step,
                strerror(SaveError.Errno));
        DrawMsg(CANT_SAVE);
    }
    DrawGame();
    DrawMenu(&M_Fg); // the file name's field reaches into the palette too
}

// Runs command c of the command bar (1 "Name|" .. 7 "Save|") to its end and
// leaves the board redrawn. Any other number, or no current level, does
// nothing. The click that chose the command is not consumed here.
void RunCommand(int c)
{
    if (!ValidLevel(Level))
    {
        return;
    }
    LvlRec *rec = &Lvl[Level];
    switch (c)
    {
    case 1:
        EditLevelText("Enter level name:", rec->Name, LEVEL_NAME_MAX);
        break;
    case 2:
        EditLevelText("Enter level password:", rec->Password, PASSWORD_MAX);
        break;
    case 3:
        EditDeadline();
        break;
    case 4:
        SelectBgImg();
        break;
    case 5:
        SetMessages();
        break;
    case 6:
        GoToLevel();
        break;
    case 7:
        SaveLevelFile();
        break;
    default:
        break;
    }
}
