// The editing loop: the editor's main screen, which owns the window from
// start-up until the user quits.
//
// Each pass sleeps until input arrives (at most 200 ms, 50 ms while a button
// is held), polls once, lets both palettes handle the pointer, applies digit
// keys, Shift and the mouse buttons to the cell under the pointer, runs a
// clicked command and switches levels on Up and Down. A quit request with
// unsaved changes asks first.
#include "level/history.h"
#include "level/journal.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

static const char *const QUIT_PROMPT = "Quit without saving? (y/n)";

// The board is x 0..399, y 0..399; the palettes and the command bar lie
// outside it, and no cell outside 0..19 is ever looked at. A pointer
// outside the window is over no cell, whatever its clamped place says.
static int OverBoard(int x, int y)
{
    return PointerOnScreen() && OnBoard(x, y);
}

// A left click or a drag's new cell: the brush there and at every cell
// the stroke crossed since the last pass. With both palettes kept nothing
// paints, and the status line says why.
static void PaintStroke(int x, int y)
{
    if (NothingPaints())
    {
        DrawMsg(BOTH_KEPT);
        return;
    }
    StrokeTo(x, y);
}

// The edits of the cell under the pointer, in this order: a digit's message
// id (its effector with left Alt), Shift's clearing, the flood fill, then the left button's paint
// and the right button's pick. savedX and savedY are the pointer as it was before the poll.
static void EditCell(int savedX, int savedY)
{
    if (!OverBoard(MX, MY) || !ValidLevel(Level))
    {
        StrokesLeftBoard();
        return;
    }
    int x = MX / CELL;
    int y = MY / CELL;
    LvlCell *cell = &Lvl[Level].Cells[x][y];
    // One step of the level's history per pass, or per stroke while the left
    // button stays down; it counts (and marks the set unsaved) only when a
    // byte of the record really changed.
    BeginPassChange();

    // With left Alt held a digit is the cell's effector, else its message id.
    if (UC >= 48 && UC <= 57)
    {
        if (Alt)
        {
            cell->Effector = (int8_t)(UC - 48);
        }
        else
        {
            cell->MsgId = (int8_t)(UC - 48);
        }
        DrawGame();
    }

    // Done on every pass while Shift is held, so the pointer can sweep ids
    // off; a quick sweep clears every cell between two passes too.
    if (Shift)
    {
        SweepTo(x, y);
        DrawGame();
    }
    else
    {
        SweepEnded();
    }

    if ((UC == 'f' || UC == 'F') && !Ctrl)
    {
        if (NothingPaints())
        {
            DrawMsg(BOTH_KEPT);
        }
        FloodFill(MX / CELL, MY / CELL, BrushEntry(&M_Fg), BrushEntry(&M_Bg));
        DrawGame();
    }

    if (MB == 1)
    {
        // Entering another cell with the button held makes the press fresh
        // again, so a drag paints each cell it is found in, and each cell
        // it crossed between two passes.
        if (savedX / CELL != x || savedY / CELL != y)
        {
            MBlock = 0;
        }
        if (MBlock == 0)
        {
            PaintStroke(x, y);
            MBlock = 1;
            DrawGame();
        }
    }

    EndPassChange();
}

// m over a cell types its message; v turns the effector view on or off.
// Neither acts with left Ctrl held, nor m while a button is down.
static void OperCellKeys()
{
    if ((UC == 'v' || UC == 'V') && !Ctrl)
    {
        ToggleEffectorView();
        UC = 0;
    }
    if ((UC == 'm' || UC == 'M') && !Ctrl && MB == 0 && OverBoard(MX, MY))
    {
        EndStroke();
        PauseStampPreview(1);
        EditCellMessage(MX / CELL, MY / CELL);
        PauseStampPreview(0);
        // The key that ended the entry is not a key for the board as well.
        UC = 0;
        LastKey = 0;
    }
}

// Asks before unsaved changes are thrown away. Waits for a key that carries
// a character, or for one more quit request: y, Y or a repeated request (the
// window's close request, left Ctrl+c, left Alt+F4) mean quit (1); q and
// any other character key mean go on editing (0), with Quit back at 0 and
// the prompt box removed from the board.
int ConfirmQuit()
{
    // With Ctrl still held from Ctrl+c, y arrives as a control character:
    // the key itself still says yes.
    if (AskYesOrNo(QUIT_PROMPT, YES_NO_CLOSE_IS_YES | YES_NO_CTRL_Y) == ANSWER_YES)
    {
        return 1;
    }
    Quit = 0;
    DrawGame();
    return 0;
}

// A change made outside BeginChange and EndChange would be lost to undo
// and to the quit question. Where the history keeps its copies (debug and
// test builds) the pass after such a change stops the program, naming the
// level, so the test that made it fails at once.
static void CheckBrackets()
{
    int level = UnrecordedLevel();
    if (level >= 0)
    {
        fprintf(stderr, "level %d changed outside BeginChange/EndChange\n", level);
        abort();
    }
}

void Edit()
{
    RecordAllLevels(); // what came before the loop is where it starts from
    ResetEditTools();
    ResetStamps();
    ResetBrushMemory();
    BoardOverlay = DrawStampPreview;
    SetLevel(0);
    DrawGame();
    DrawMenu(&M_Fg);
    DrawMenu(&M_Bg);
    DrawTxtMenu(M_Txt);
    DrawMsg(EditStartMessage);
    ShowUnsavedMark();
    if (RestoreWaiting && !OfferRestore())
    {
        BoardOverlay = nullptr; // quit at the question: the journal stays
        return;
    }

    for (;;)
    {
        CheckBrackets();
        int savedX = MX;
        int savedY = MY;
        UC = 0;
        LastKey = 0;
        // An upper bound: the wait ends as soon as input has arrived, so a
        // quick click or tap is seen by this pass before its release.
        WaitInput(MB ? 50 : 200);
        PollInput();
        RepaintIfLost();
        WatchJournal();

        if (LastKey == SDLK_F1 || (UC == 'h' && OverBoard(MX, MY)))
        {
            EndStroke();
            PauseStampPreview(1);
            ShowHelp();
            PauseStampPreview(0);
        }

        OperCellKeys();

        Uint32 choices = MenuChoices;
        OperMenu(&M_Fg);
        OperMenu(&M_Bg);
        if (MenuChoices != choices && StampHeld())
        {
            DropStamp(); // a palette entry chosen: one cell is the brush again
        }
        if (!OverBoard(savedX, savedY) && OverBoard(MX, MY))
        {
            ShowBrushStatus(); // the palettes' labels gave way to the brush
        }

        if (!StrokeGoesOn())
        {
            EndStroke(); // the button or Shift went up, wherever the pointer is
        }
        if (!OperRectFill(BrushEntry(&M_Fg), BrushEntry(&M_Bg)) && !OperCapture())
        {
            EditCell(savedX, savedY);
        }
        OperStampKeys();
        if (Ctrl && (LastKey == SDLK_z || LastKey == SDLK_y))
        {
            UndoOrRedo(LastKey == SDLK_z);
        }
        if (LastKey == SDLK_TAB && !Ctrl)
        {
            // The overview may move or replace the current level.
            EndStroke();
            ResetEditTools();
            PauseStampPreview(1); // a stamp stays the brush across the overview
            RunOverview();
            PauseStampPreview(0);
        }
        ShowStampPreview();

        // Before the bar's hit test, so a click finds the items drawn.
        ShowCellNote();
        int c = OperTxtMenu(M_Txt);
        if (c != 0)
        {
            EndStroke();
            PauseStampPreview(1);
            RunCommand(c);
            PauseStampPreview(0);
        }

        if ((Up && Level <= 98) || (Down && Level > 0))
        {
            // A stroke or a rectangle belongs to the level it began on.
            EndStroke();
            ResetEditTools();
        }
        if (Up && Level <= 98)
        {
            SetLevel(Level + 1);
            DrawGame();
            PauseMs(200);
        }
        if (Down && Level > 0)
        {
            SetLevel(Level - 1);
            DrawGame();
            PauseMs(200);
        }

        FollowBrush();

        // The caption's "*" follows every change, undo and save.
        ShowUnsavedMark();

        // Escape (Quit 1) means nothing here. A stroke or a rectangle that
        // a held button still has open is closed first, so the question
        // knows of its change.
        if (Quit == 2)
        {
            CloseOpenEdits(BrushEntry(&M_Fg), BrushEntry(&M_Bg));
            if (!Unsaved || ConfirmQuit())
            {
                // The changes are given up, or there are none: nothing to
                // recover.
                JournalRemove();
                BoardOverlay = nullptr; // the board is the level alone again
                return;
            }
        }
    }
}
