// Recovery at start-up: taking the level file's journal, the question
// whether to take back the changes it kept from an editor that did not end
// normally.
#include <cstdlib>
#include <sys/stat.h>

#include "level/journal.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

static const char *const RESTORE_PROMPT = "Restore unsaved changes? (y/n)";

/*==== Globals: set when a journal is taken, read by the first screen ====*/

int RestoreWaiting = 0;
char JournalFor[JOURNAL_PATH_SIZE] = "";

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
        if (!toldNoHome)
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
    int answer = AskYesOrNo(RESTORE_PROMPT, YES_NO_CLOSE_ENDS | YES_NO_CTRL_Y | YES_NO_ONLY_Y_OR_N);
    if (answer == ANSWER_END)
    {
        return 0;
    }
    if (answer == ANSWER_YES)
    {
        int level = JournalRestore();
        ResetEditTools();
        SetLevel(level);
        DrawMsg(RESTORED);
    }
    else
    {
        JournalRemove();
    }
    ShowUnsavedMark();
    DrawGame();
    return 1;
}
