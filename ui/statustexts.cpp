// Every fixed text the editor shows on its status line and on the
// overview's bar, in one table. The status line is the strip right of the
// command bar and holds 11 characters of the built-in font; a text that
// does not fit would be cut at the window's edge, so every text is worded
// to fit, and a test walks this table and fails on one that does not.
//
// A text enters the table by its named constant; the code that shows it
// uses the same constant, never a literal of its own. Texts made up as they
// are shown (a stamp's size, a palette entry's label) are not here: their
// tests show the widest of them.
#include "platform/platform.h"
#include "ui/ui.h"

/*==== The texts: fixed for the run ====*/

const char CANT_UNDO[] = "Can't undo";
const char CANT_REDO[] = "Can't redo";
const char UNDONE[] = "Undo";
const char REDONE[] = "Redo";
const char BOTH_KEPT[] = "Both kept!";
const char FG_KEPT[] = "Fg kept";
const char BG_KEPT[] = "Bg kept";
const char NO_TIME[] = "No time!";
const char NO_LEVEL[] = "No level!";
const char ABORTED[] = "Aborted...";
const char SAVED[] = "Saved...";
const char CANT_SAVE[] = "Can't save!";
const char MESSAGE_EXIT[] = "...Esc";
const char RESTORED[] = "Restored...";
const char FILE_IN_USE[] = "File in use";
const char READ_ERROR[] = "Read error!";
const char CANT_READ[] = "Can't read!";
const char NEW_FILE[] = "New file";
const char SET_FULL_TEXT[] = "Set full!";
const char OVERVIEW_HINT[] = "click: go  drag: move  d/i/x: dup/ins/del";
const char MSGS_FULL[] = "Msgs full!";
const char EFFECTORS_SHOWN[] = "E view on";
const char EFFECTORS_HIDDEN[] = "E view off";
const char NO_JOURNAL[] = "No journal!";
const char JOURNAL_OK[] = "Journal ok";
const char NO_BACKUP[] = "No backup!";
const char UNSAFE_DIR[] = "Unsafe dir!";
const char EMPTY_STAMP[] = "Empty stamp";
const char FIND_PROMPT[] = "Find:";
const char FIND_NONE[] = "none";

/*==== The table: every text above with the room of the place it is shown in ====*/

const ShownText SHOWN_TEXTS[] = {
    // text, room, red  -- where and when it is shown
    {CANT_UNDO, STATUS_CHARS, 0},           // Ctrl+z on the board or in the overview
    {CANT_REDO, STATUS_CHARS, 0},           // Ctrl+y likewise
    {UNDONE, STATUS_CHARS, 0},              // a step taken back
    {REDONE, STATUS_CHARS, 0},              // a step done again
    {BOTH_KEPT, STATUS_CHARS, 0},           // keeping the second palette
    {FG_KEPT, STATUS_CHARS, 0},             // keeping a palette, or the pointer over it
    {BG_KEPT, STATUS_CHARS, 0},             // the same for the background
    {NO_TIME, STATUS_CHARS, 0},             // Timer
    {NO_LEVEL, STATUS_CHARS, 0},            // GoTo
    {ABORTED, STATUS_CHARS, 0},             // Escape in a text entry, "n" to a save question
    {SAVED, STATUS_CHARS, 0},               // Save
    {CANT_SAVE, STATUS_CHARS, 0},           // Save that failed
    {MESSAGE_EXIT, STATUS_CHARS, 0},        // while the message editor is open
    {RESTORED, STATUS_CHARS, 0},            // "y" to the restore question
    {FILE_IN_USE, STATUS_CHARS, 1},         // another editor has the file: at start, or saved to
    {READ_ERROR, STATUS_CHARS, 0},          // at start, the file cut short
    {CANT_READ, STATUS_CHARS, 0},           // at start, the file unreadable
    {NEW_FILE, STATUS_CHARS, 0},            // at start, no such file yet
    {SET_FULL_TEXT, OVERVIEW_BAR_CHARS, 0}, // the overview's bar, in red
    {OVERVIEW_HINT, OVERVIEW_BAR_CHARS, 0}, // the overview's bar, the pointer on no slot
    {MSGS_FULL, STATUS_CHARS, 0},           // m with all ten messages in use
    {EFFECTORS_SHOWN, STATUS_CHARS, 0},     // v, the effector view on
    {EFFECTORS_HIDDEN, STATUS_CHARS, 0},    // v again, off
    {NO_JOURNAL, STATUS_CHARS, 0},          // a write of the journal failed
    {JOURNAL_OK, STATUS_CHARS, 0},          // the journal is written again
    {NO_BACKUP, STATUS_CHARS, 0},           // a save could not keep the old file
    {UNSAFE_DIR, STATUS_CHARS, 0},          // a per-user folder is not the user's alone
    {EMPTY_STAMP, STATUS_CHARS, 1},         // a capture of blank cells alone
    {FIND_PROMPT, FIND_PROMPT_CHARS, 0},    // the overview's bar, left of the find field
    {FIND_NONE, FOUND_CHARS, 0},            // right of the find field: no name holds the text
};
const int SHOWN_TEXT_COUNT = (int)(sizeof SHOWN_TEXTS / sizeof SHOWN_TEXTS[0]);

// A warning is drawn red. Most warnings end in "!"; those that cannot (a
// sentence that is not an alarm, say) are marked in the table.
int IsWarningText(const char *text)
{
    size_t length = text ? strlen(text) : 0;
    if (length > 0 && text[length - 1] == '!')
    {
        return 1;
    }
    for (const ShownText &row : SHOWN_TEXTS)
    {
        if (row.Red && strcmp(row.Text, text) == 0)
        {
            return 1;
        }
    }
    return 0;
}
