// Recovery at start-up: taking the level file's journal, the question
// whether to take back the changes it kept from an editor that did not end
// normally.
#include <cstdlib>
#include <sys/stat.h>

#include "level/files.h"
#include "level/history.h"
#include "level/journal.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

static const char *const RESTORE_PROMPT = "Restore unsaved changes? (y/n)";
static const char *const RESTORE_CHANGED_PROMPT = "File changed since. Restore? (y/n)";
constexpr Uint32 RETRY_MS = 2000; // how often a failing or waiting journal tries again

/*==== Globals: set when a journal is taken, read by the first screen ====*/

int RestoreWaiting = 0;
char JournalFor[JOURNAL_PATH_SIZE] = "";
static char JournalWanted[JOURNAL_PATH_SIZE] = ""; // saved to, its journal not taken yet

const char *UserFolder()
{
    // An empty or relative HOME would put the journals wherever the editor
    // happens to run: only a folder named from the root is usable.
    const char *home = getenv("HOME");
    struct stat st;
    if (!home || home[0] != '/' || stat(home, &st) != 0 || !S_ISDIR(st.st_mode))
    {
        return "";
    }
    return GAME_HOME;
}

void StartJournal()
{
    static int toldNoHome = 0;
    CopyText(JournalFor, sizeof JournalFor, LFile);
    RestoreWaiting = 0;
    switch (JournalOpen(UserFolder(), LFile))
    {
    case JOURNAL_READY:
        RestoreWaiting = JournalFound();
        break;
    case JOURNAL_ELSEWHERE:
        // The other editor keeps the journal; this one only edits.
        EditStartMessage = FILE_IN_USE;
        break;
    default:
        if (UnsafeFolder[0])
        {
            EditStartMessage = UNSAFE_DIR; // stderr has said which folder, and why
        }
        else if (!toldNoHome)
        {
            fprintf(stderr,
                    "%s: no usable HOME folder, so no recovery journal and no backups are kept\n",
                    EDITOR_NAME);
            toldNoHome = 1;
        }
        break;
    }
}

int OfferRestore()
{
    // Only y and n answer: a stray key must neither throw the changes away
    // nor take them back. A request to end (the window's close, q, Ctrl+c)
    // leaves the journal for the next start.
    int answer = AskYesOrNo(JournalFileChanged() ? RESTORE_CHANGED_PROMPT : RESTORE_PROMPT,
                            YES_NO_CLOSE_ENDS | YES_NO_CTRL_Y | YES_NO_ONLY_Y_OR_N);
    if (answer == ANSWER_END)
    {
        return 0;
    }
    int restored = answer == ANSWER_YES;
    if (restored)
    {
        int level = JournalRestore();
        ResetEditTools();
        SetLevel(level);
    }
    else
    {
        JournalRemove();
    }
    ShowUnsavedMark();
    DrawGame();
    // The word comes after the board it speaks of: shown first, it would
    // stand beside the old board until the restored one is on the screen.
    if (restored)
    {
        DrawMsg(RESTORED);
    }
    return 1;
}

const char *FollowJournal()
{
    JournalWanted[0] = '\0';
    // With no journal before (another editor had the file at start), the
    // file saved to gets one as well; a journal that an editor of that file
    // left is not written over.
    switch (JournalMoveTo(UserFolder(), LFile))
    {
    case JOURNAL_READY:
        CopyText(JournalFor, sizeof JournalFor, LFile);
        return nullptr;
    case JOURNAL_ELSEWHERE:
        // The old file's journal takes the changes until the new one is free.
        CopyText(JournalWanted, sizeof JournalWanted, LFile);
        return FILE_IN_USE;
    default:
        return nullptr;
    }
}

// Tries again to take the journal of the file saved to.
static void FollowWanted()
{
    if (JournalMoveTo(UserFolder(), JournalWanted) == JOURNAL_READY)
    {
        CopyText(JournalFor, sizeof JournalFor, JournalWanted);
        JournalWanted[0] = '\0';
        DrawMsg(JOURNAL_OK);
    }
}

void WatchJournal()
{
    static int shownFailing = 0;
    static Uint32 lastTry = 0;
    int failing = JournalOn && JournalFailing();
    if (failing != shownFailing)
    {
        DrawMsg(failing ? NO_JOURNAL : JOURNAL_OK);
        shownFailing = failing;
    }
    Uint32 now = SDL_GetTicks();
    if (now - lastTry < RETRY_MS)
    {
        return;
    }
    lastTry = now;
    if (failing && Unsaved)
    {
        JournalNoteSet(); // a whole new journal, should the disk have room again
    }
    if (JournalWanted[0] && strcmp(JournalWanted, LFile) == 0)
    {
        FollowWanted();
    }
}
