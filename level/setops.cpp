// The set operations: moving a level to another slot, inserting a blank
// level, duplicating a level and deleting one, with a history of their own
// for undo and redo.
//
// A level always travels whole: its record, its own undo history, its saved
// state and the lines it was read from (history.cpp moves them together).
// Making room for a level takes the last slot, which must be free, and
// rotates it to the place wanted; removing one rotates the emptied slot to
// the end. A level that leaves the set (deleted, or an insert or duplicate
// undone) is parked in the step that took it out, so that redo and undo
// bring it back exactly as it was, edits and history included.
#include "level/history.h"

constexpr int OP_MOVE = 1;
constexpr int OP_INSERT = 2;
constexpr int OP_DUPLICATE = 3;
constexpr int OP_DELETE = 4;

constexpr int LAST_SLOT = LEVEL_COUNT - 1;

struct SetStep
{
    int Kind;       // OP_*
    int A, B;       // a move goes from slot A to slot B; the others act at slot A
    int Park;       // where the level this step keeps out of the set is parked, -1 for none
    int WasCurrent; // 1 when that level was the current one as it left
    uint32_t Id;    // the order of the set the step leads to
};

/*==== Globals: the set history; cleared whenever a set is read ====*/

static SetStep Steps[SET_HISTORY_STEPS]; // a ring: the oldest at First
static int First = 0;
static int Count = 0;        // steps kept
static int Pos = 0;          // steps applied: those from Pos on are the redo part
static uint32_t BaseId = 0;  // the order before the oldest kept step
static uint32_t SavedId = 0; // the order last read or saved
static uint32_t NextId = 1;

static SetStep *StepAt(int i)
{
    return &Steps[(First + i) % SET_HISTORY_STEPS];
}

static uint32_t CurrentOrder()
{
    return Pos > 0 ? StepAt(Pos - 1)->Id : BaseId;
}

// Tells the histories whether the order is the saved one, whenever it
// changes, so that Unsaved counts it.
static void TellOrder()
{
    NoteSetOrder(CurrentOrder() == SavedId);
}

// Tells whoever follows the changes (the recovery journal) that the set
// as a whole changed.
static void TellSetChanged()
{
    if (ChangeHook)
    {
        ChangeHook(-1);
    }
}

static void ForgetStep(SetStep *s)
{
    DropParked(s->Park);
    s->Park = -1;
}

// A new step: the redo part is dropped, and the oldest step when the ring
// is full, before the operation runs, so a parking place is always free.
static SetStep *PushStep(int kind, int a, int b)
{
    while (Count > Pos)
    {
        ForgetStep(StepAt(--Count));
    }
    if (Count == SET_HISTORY_STEPS)
    {
        SetStep *oldest = StepAt(0);
        BaseId = oldest->Id;
        ForgetStep(oldest);
        First = (First + 1) % SET_HISTORY_STEPS;
        Count--;
        Pos--;
    }
    SetStep *s = StepAt(Count++);
    s->Kind = kind;
    s->A = a;
    s->B = b;
    s->Park = -1;
    s->WasCurrent = 0;
    s->Id = NextId++;
    Pos = Count;
    TellOrder();
    return s;
}

// 1 when the last slot can be given up to make room: it holds no level of
// the set and is not the current level. A level there that only looking
// made is no change, so it may go.
static int LastSlotFree()
{
    return !Lvl[LAST_SLOT].Defined || (!SlotHoldsLevel(LAST_SLOT) && Level != LAST_SLOT);
}

// Makes room at slot index: the (free) last slot moves there and every
// level from index on moves up by one.
static void OpenSlot(int index)
{
    if (Lvl[LAST_SLOT].Defined)
    {
        EmptySlot(LAST_SLOT);
    }
    RotateLevels(LAST_SLOT, index);
}

// After the current level left the set: the level that took its slot is
// current, or the nearest one before it when none did.
static void FindCurrent(int slot)
{
    if (!ValidLevel(Level) || Lvl[Level].Defined)
    {
        return;
    }
    Level = slot;
    for (int i = slot; i >= 0; i--)
    {
        if (SlotHoldsLevel(i))
        {
            Level = i;
            return;
        }
    }
}

// Takes the level at slot index out of the set into the step's parking
// place; every later level moves down by one.
static void TakeOut(SetStep *s, int index)
{
    s->WasCurrent = Level == index;
    s->Park = ParkLevel(index);
    RotateLevels(index, LAST_SLOT);
    FindCurrent(index);
}

// Puts the level the step keeps back at slot index; it is current again
// when it was as it left.
static void PutBack(SetStep *s, int index)
{
    OpenSlot(index);
    UnparkLevel(s->Park, index);
    s->Park = -1;
    if (s->WasCurrent)
    {
        Level = index;
    }
}

// Where an insert or a duplicate puts its new level.
static int NewSlot(const SetStep *s)
{
    return s->Kind == OP_DUPLICATE ? s->A + 1 : s->A;
}

int MoveLevel(int from, int to)
{
    if (!ValidLevel(to) || from == to || !SlotHoldsLevel(from))
    {
        return SET_NOTHING;
    }
    PushStep(OP_MOVE, from, to);
    RotateLevels(from, to);
    UpdateUnsaved();
    TellSetChanged();
    return SET_DONE;
}

int InsertLevel(int index)
{
    if (!ValidLevel(index))
    {
        return SET_NOTHING;
    }
    if (!LastSlotFree())
    {
        return SET_FULL;
    }
    PushStep(OP_INSERT, index, 0);
    OpenSlot(index);
    LvlRec *rec = &Lvl[index];
    SDL_Surface *surface = rec->BgSurf;
    ActivationReset(rec, index);
    rec->BgSurf = surface;
    rec->Defined = DEFINED;
    RecordLevel(index);
    UpdateUnsaved();
    TellSetChanged();
    return SET_DONE;
}

int DuplicateLevel(int index)
{
    if (!SlotHoldsLevel(index))
    {
        return SET_NOTHING;
    }
    if (index == LAST_SLOT || !LastSlotFree())
    {
        return SET_FULL;
    }
    PushStep(OP_DUPLICATE, index, 0);
    OpenSlot(index + 1);
    // The copy starts a history of its own; no two records share a surface.
    SDL_Surface *surface = Lvl[index + 1].BgSurf;
    Lvl[index + 1] = Lvl[index];
    Lvl[index + 1].BgSurf = surface;
    Lvl[index + 1].Defined = DEFINED;
    RecordLevel(index + 1);
    UpdateUnsaved();
    TellSetChanged();
    return SET_DONE;
}

int DeleteLevel(int index)
{
    // A gap below the last level is written as a blank level, so it can be
    // deleted too; past the last level there is nothing.
    if (!ValidLevel(index) || index > LastWrittenLevel())
    {
        return SET_NOTHING;
    }
    SetStep *s = PushStep(OP_DELETE, index, 0);
    TakeOut(s, index);
    UpdateUnsaved();
    TellSetChanged();
    return SET_DONE;
}

// Does a step again (forward) or takes it back. An insert or a duplicate
// done again, or a delete taken back, puts a level back into the set, which
// needs the last slot free; the other way takes one out.
static int ApplySetStep(SetStep *s, int forward)
{
    if (s->Kind == OP_MOVE)
    {
        RotateLevels(forward ? s->A : s->B, forward ? s->B : s->A);
        return SET_DONE;
    }
    int adds = s->Kind == OP_INSERT || s->Kind == OP_DUPLICATE;
    if (adds != forward)
    {
        TakeOut(s, NewSlot(s));
        return SET_DONE;
    }
    if (!LastSlotFree())
    {
        return SET_FULL;
    }
    PutBack(s, NewSlot(s));
    return SET_DONE;
}

int UndoSetOperation()
{
    if (Pos == 0)
    {
        return SET_NOTHING;
    }
    int result = ApplySetStep(StepAt(Pos - 1), 0);
    if (result == SET_DONE)
    {
        Pos--;
        TellOrder();
        UpdateUnsaved();
        TellSetChanged();
    }
    return result;
}

int RedoSetOperation()
{
    if (Pos == Count)
    {
        return SET_NOTHING;
    }
    int result = ApplySetStep(StepAt(Pos), 1);
    if (result == SET_DONE)
    {
        Pos++;
        TellOrder();
        UpdateUnsaved();
        TellSetChanged();
    }
    return result;
}

int SetOrderSaved()
{
    return CurrentOrder() == SavedId;
}

void MarkSetOrderSaved()
{
    SavedId = CurrentOrder();
    TellOrder();
}

void ClearSetHistory()
{
    for (int i = 0; i < Count; i++)
    {
        ForgetStep(StepAt(i));
    }
    First = Count = Pos = 0;
    BaseId = SavedId = 0;
    TellOrder();
}
