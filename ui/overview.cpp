// The overview: all 100 level slots at a glance over the board, as a grid
// of thumbnails or a list of names (l switches), and the set operations
// that act on them: go to a level by a click or by its name, move one or a
// block by dragging, insert, duplicate and delete, and undo and redo.
//
// A left click with left Shift held selects the slots from the last one
// clicked to this one; a drag, d and x on a selected slot act on the whole
// block, each one step of the set history. The command bar shows what the
// pointer rests on. The view is modal: it owns the board area and the bar
// until Tab or Escape closes it, and then the board comes back as it was.
#include <ctype.h>

#include "level/history.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== The text looked for last, kept for the run ====*/

static char FindText[NAME_SIZE] = ""; // the last text looked for, offered again

void ResetOverview()
{
    Ov.List = 0;
    FindText[0] = '\0';
}

// The slot under the pointer, or -1 off the slots. Outside the window the
// pointer's place is clamped to its edge, which is no slot either.
static int SlotUnderPointer()
{
    return PointerOnScreen() ? OverviewSlotAt(MX, MY) : -1;
}

static void ClearSelection()
{
    Ov.SelFirst = Ov.SelLast = -1;
}

/*==== The bar ====*/

// The bar for a slot: "42: Ice rink [ICE01]", the password in brackets only
// when there is one; an empty slot says so; -1 shows the keys.
static void DrawSlotInfo(int slot)
{
    char text[16 + NAME_SIZE + PASSWORD_SIZE];
    if (slot < 0)
    {
        CopyText(text, sizeof text, OVERVIEW_HINT);
    }
    else if (!SlotHoldsLevel(slot))
    {
        FormatText(text, sizeof text, "%02d: empty", slot);
    }
    else if (Lvl[slot].Password[0])
    {
        FormatText(text, sizeof text, "%02d: %s [%s]", slot, Lvl[slot].Name, Lvl[slot].Password);
    }
    else
    {
        FormatText(text, sizeof text, "%02d: %s", slot, Lvl[slot].Name);
    }
    DrawOverviewBar(text, 0, 250, 250, 250);
    Ov.BarSlot = slot;
}

// While a drag is on, the bar says where the level or the block would go.
static void DrawDragInfo()
{
    int first, count, to;
    char text[48];
    OverviewDragPlan(&first, &count, &to);
    if (count == 1)
    {
        FormatText(text, sizeof text, "Move %02d to %02d", first, to);
    }
    else
    {
        FormatText(text, sizeof text, "Move %02d-%02d to %02d-%02d", first, first + count - 1, to,
                   to + count - 1);
    }
    DrawOverviewBar(text, 0, 250, 250, 250);
    Ov.BarSlot = -2;
}

// A press on a slot says what the release and a drag will do.
static void DrawPressInfo(int slot)
{
    char text[48];
    FormatText(text, sizeof text,
               SlotHoldsLevel(slot) ? "%02d: drag to move, release to go" : "%02d: release to go",
               slot);
    DrawOverviewBar(text, 0, 250, 250, 250);
    Ov.BarSlot = -2;
}

// The slot under the pointer changed: the bar says what it holds, and in
// the list its row is lit.
static void FollowPointer(int slot)
{
    if (Ov.List && slot != Ov.Hover)
    {
        int was = Ov.Hover;
        Ov.Hover = slot;
        DrawOverviewSlot(was);
        DrawOverviewSlot(slot);
    }
    if (slot != Ov.BarSlot)
    {
        DrawSlotInfo(slot);
    }
}

/*==== Operations ====*/

// Shows what an operation gave: a refusal in red on the bar (it stays until
// the pointer moves to another slot), or the view after a change.
static void ShowResult(int result)
{
    if (result == SET_FULL)
    {
        DrawOverviewBar(SET_FULL_TEXT, 0, 250, 50, 50);
        return;
    }
    if (result == SET_DONE)
    {
        DrawOverview();
        DrawSlotInfo(SlotUnderPointer());
    }
}

// Asks "Delete level NN? (y/n)", or "Delete levels NN-MM? (y/n)" for a
// block, in the prompt box; y or Y deletes. Any other key, Escape or a quit
// request keeps the levels (a quit request then goes on to close the view).
// q answers no here rather than quitting.
static void AskDelete(int first, int count)
{
    char prompt[40];
    if (count == 1)
    {
        FormatText(prompt, sizeof prompt, "Delete level %02d? (y/n)", first);
    }
    else
    {
        FormatText(prompt, sizeof prompt, "Delete levels %02d-%02d? (y/n)", first,
                   first + count - 1);
    }
    int yes = AskYesOrNo(prompt, YES_NO_Q_IS_A_LETTER) == ANSWER_YES;
    if (Quit == 1)
    {
        Quit = 0; // Escape cancels the question, not the view
    }
    DrawOverview();
    if (yes)
    {
        int result = DeleteLevels(first, count);
        if (result == SET_DONE)
        {
            ClearSelection();
            Ov.Anchor = -1;
        }
        ShowResult(result);
    }
}

// Undo and redo of the set operations, with a word on the status line. The
// selection goes: the slots it named may hold other levels now.
static void UndoOrRedoSet(int undo)
{
    int result = undo ? UndoSetOperation() : RedoSetOperation();
    if (result == SET_NOTHING)
    {
        DrawMsg(undo ? CANT_UNDO : CANT_REDO);
        return;
    }
    if (result == SET_DONE)
    {
        ClearSelection();
        Ov.Anchor = -1;
    }
    ShowResult(result);
    if (result == SET_DONE)
    {
        DrawMsg(undo ? UNDONE : REDONE);
    }
}

// d over a slot: the block it belongs to is copied after the block's end,
// and the copies are the selection; a slot outside the selection alone.
static void DuplicateAt(int slot)
{
    int first = OverviewSelected(slot) ? Ov.SelFirst : slot;
    int count = OverviewSelected(slot) ? Ov.SelLast - Ov.SelFirst + 1 : 1;
    int result = count == 1 && !OverviewSelected(slot) ? DuplicateLevel(slot)
                                                       : DuplicateLevels(first, count);
    if (result == SET_DONE)
    {
        if (OverviewSelected(slot))
        {
            Ov.SelFirst = first + count;
            Ov.SelLast = first + 2 * count - 1;
            Ov.Anchor = Ov.SelFirst;
        }
        else
        {
            ClearSelection();
        }
    }
    ShowResult(result);
}

// i over a slot: a blank level there; the selection goes with the change.
static void InsertAt(int slot)
{
    int result = InsertLevel(slot);
    if (result == SET_DONE)
    {
        ClearSelection();
        Ov.Anchor = -1;
    }
    ShowResult(result);
}

// x over a slot: the question for its block, or for the slot alone.
static void DeleteAt(int slot)
{
    if (OverviewSelected(slot))
    {
        AskDelete(Ov.SelFirst, Ov.SelLast - Ov.SelFirst + 1);
    }
    else if (slot <= LastWrittenLevel())
    {
        AskDelete(slot, 1);
    }
}

/*==== Find by name ====*/

// 1 when name holds text, case aside.
static int NameHolds(const char *name, const char *text)
{
    size_t n = strlen(text);
    for (const char *p = name; *p; p++)
    {
        size_t i = 0;
        while (i < n && p[i] && tolower((unsigned char)p[i]) == tolower((unsigned char)text[i]))
        {
            i++;
        }
        if (i == n)
        {
            return 1;
        }
    }
    return 0;
}

// The bar while the find entry is open: its prompt, and right of the field
// the level found (dim "none" when there is none).
static void DrawFoundText()
{
    char text[16 + NAME_SIZE];
    if (Ov.Found >= 0)
    {
        FormatText(text, sizeof text, "%02d: %s", Ov.Found, Lvl[Ov.Found].Name);
        DrawOverviewBar(text, FOUND_TEXT_X, 250, 250, 250);
    }
    else
    {
        DrawOverviewBar(FindText[0] ? FIND_NONE : "", FOUND_TEXT_X, 150, 150, 150);
    }
}

static void DrawFindBar()
{
    DrawOverviewBar(FIND_PROMPT, 0, 250, 250, 250);
    DrawFoundText();
}

int FindLevelStep(const char *text)
{
    int found = -1;
    for (int slot = 0; text[0] && slot < LEVEL_COUNT && found < 0; slot++)
    {
        if (SlotHoldsLevel(slot) && NameHolds(Lvl[slot].Name, text))
        {
            found = slot;
        }
    }
    if (found != Ov.Found)
    {
        int was = Ov.Found;
        Ov.Found = found;
        DrawOverviewSlot(was);
        DrawOverviewSlot(found);
    }
    return found;
}

static void FindChanged(const char *text)
{
    FindLevelStep(text);
    DrawFoundText();
}

// / opens the find entry on the bar; each key moves the highlight to the
// first level whose name holds the text. Returns 1 when Return chose a
// level (the view closes); Escape leaves the view as it was, and Return
// with no level found says so in red.
static int FindByName()
{
    DrawFindBar();
    FindLevelStep(FindText);
    DrawFoundText();
    EntryField field = {FIND_FIELD_X, BAR_Y, FIND_FIELD_CHARS, DrawFindBar, FindChanged};
    int accepted = GetStringIn(FindText, NAME_SIZE - 1, &field);
    int found = Ov.Found;
    FindLevelStep("");
    if (Quit == 1)
    {
        Quit = 0; // Escape closes the entry, not the view
    }
    DrawSlotInfo(SlotUnderPointer());
    if (!accepted || !FindText[0])
    {
        return 0;
    }
    if (found < 0)
    {
        DrawMsg(NO_LEVEL);
        return 0;
    }
    Level = found;
    return 1;
}

/*==== Keys ====*/

// The keys of one pass over the slot under the pointer. Returns 1 when the
// view must close (Tab, or a level found by name).
static int OperOverviewKeys()
{
    if (LastKey == SDLK_TAB)
    {
        return 1;
    }
    if (Ctrl && (LastKey == SDLK_z || LastKey == SDLK_y))
    {
        UndoOrRedoSet(LastKey == SDLK_z);
        return 0;
    }
    if (Ctrl || Ov.DragFrom >= 0)
    {
        return 0;
    }
    if (LastKey == SDLK_l)
    {
        Ov.List = !Ov.List;
        Ov.Hover = -1;
        DrawOverview();
        FollowPointer(SlotUnderPointer());
        return 0;
    }
    if (UC == '/' || LastKey == SDLK_SLASH)
    {
        return FindByName();
    }
    int slot = SlotUnderPointer();
    if (slot < 0)
    {
        return 0;
    }
    if (LastKey == SDLK_d)
    {
        DuplicateAt(slot);
    }
    else if (LastKey == SDLK_i || LastKey == SDLK_INSERT)
    {
        InsertAt(slot);
    }
    else if (LastKey == SDLK_x || LastKey == SDLK_DELETE)
    {
        DeleteAt(slot);
    }
    return 0;
}

/*==== The pointer ====*/

// Where the level at slot goes when the block of count from first moves to
// start at to.
static int NewPlace(int slot, int first, int count, int to)
{
    if (slot >= first && slot < first + count)
    {
        return slot - first + to;
    }
    if (to < first && slot >= to && slot < first)
    {
        return slot + count;
    }
    if (to > first && slot >= first + count && slot < to + count)
    {
        return slot - count;
    }
    return slot;
}

// A left press with left Shift held selects from the last slot clicked to
// this one (only as far as the set reaches); with none clicked yet, this
// slot alone, which is then the one the next Shift+click selects from.
static void SelectRange(int slot)
{
    if (Ov.Anchor < 0)
    {
        Ov.Anchor = slot;
    }
    int first = Ov.Anchor < slot ? Ov.Anchor : slot;
    int last = Ov.Anchor < slot ? slot : Ov.Anchor;
    int end = LastWrittenLevel();
    if (last > end)
    {
        last = end;
    }
    if (first > last)
    {
        ClearSelection();
    }
    else
    {
        Ov.SelFirst = first;
        Ov.SelLast = last;
    }
    DrawOverview();
}

// The release of a drag: the level or the block moves where the plan says;
// the selection and the slot clicked last follow what they name.
static void Drop(int slot)
{
    int first, count, to;
    int planned = OverviewDragPlan(&first, &count, &to);
    int pressed = Ov.DragFrom;
    Ov.DragFrom = Ov.DragOver = -1;
    Ov.DragMoved = 0;
    int result = SET_NOTHING;
    if (planned && slot >= 0)
    {
        result = count == 1 && !OverviewSelected(pressed) ? MoveLevel(first, to)
                                                          : MoveLevels(first, count, to);
    }
    if (result == SET_DONE)
    {
        Ov.Anchor = NewPlace(Ov.Anchor < 0 ? pressed : Ov.Anchor, first, count, to);
        if (OverviewSelected(pressed))
        {
            Ov.SelFirst = to;
            Ov.SelLast = to + count - 1;
        }
    }
    DrawOverview();
    DrawSlotInfo(slot);
    ShowResult(result);
}

// The left button of one pass: a press begins on a slot; while it is held
// the view shows where the level or the block would land; the release
// moves it there, or goes to the slot when the pointer never left it. A
// press with Shift selects instead. Returns 1 when the view must close (a
// level was chosen).
static int OperOverviewPointer()
{
    int slot = SlotUnderPointer();
    if (Ov.DragFrom < 0)
    {
        if (MB == 1 && MBlock == 0 && slot >= 0)
        {
            MBlock = 1;
            if (Shift)
            {
                SelectRange(slot);
                return 0;
            }
            if (!OverviewSelected(slot) && Ov.SelFirst >= 0)
            {
                ClearSelection();
                DrawOverview();
            }
            Ov.Anchor = slot;
            Ov.DragFrom = Ov.DragOver = slot;
            Ov.DragMoved = 0;
            DrawPressInfo(slot);
        }
        return 0;
    }
    if (MB == 1)
    {
        if (slot != Ov.DragOver)
        {
            int first, count, to;
            int was = OverviewDragPlan(&first, &count, &to);
            Ov.DragOver = slot;
            Ov.DragMoved = Ov.DragMoved || slot != Ov.DragFrom;
            if (was || OverviewDragPlan(&first, &count, &to))
            {
                DrawOverview();
                if (OverviewDragPlan(&first, &count, &to))
                {
                    DrawDragInfo();
                }
            }
        }
        return 0;
    }
    int from = Ov.DragFrom;
    if (!Ov.DragMoved && slot == from)
    {
        Ov.DragFrom = Ov.DragOver = -1;
        Level = from;
        return 1;
    }
    Drop(slot);
    return 0;
}

/*==== The loop ====*/

// The overview's part of a repaint: the view, and the bar for the slot
// under the pointer (or the drag under way).
static void RedrawOverview()
{
    DrawOverview();
    int first, count, to;
    if (OverviewDragPlan(&first, &count, &to))
    {
        DrawDragInfo();
    }
    else
    {
        DrawSlotInfo(SlotUnderPointer());
    }
}

// Runs the overview until Tab, Escape, a quit request, a click on a slot or
// a level found by name. The current level is activated again on the way
// out (it may have moved, or another may have taken its place), and the
// board, the bar and the status line are drawn as they were.
void RunOverview()
{
    PushOverlay(RedrawOverview);
    ResetOverviewGesture();
    DrawOverview();
    FollowPointer(SlotUnderPointer());
    for (;;)
    {
        UC = 0;
        LastKey = 0;
        PollScreen();
        // A click and a key or a quit request in one poll: the click goes first.
        if (OperOverviewPointer() || OperOverviewKeys() || Quit != 0)
        {
            break;
        }
        if (Ov.DragFrom < 0)
        {
            FollowPointer(SlotUnderPointer());
        }
    }
    PopOverlay();
    ResetOverviewGesture();
    SetLevel(Level);
    DrawGame();
    RedrawStrip();
}
