// The set operations: moving a level or a block of levels to another slot,
// inserting a blank level, duplicating and deleting a level or a block, with
// a history of their own for undo and redo (a block is one step).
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

// Every step acts on a block of N levels starting at slot A; a single level
// is a block of one.
struct SetStep
{
    int Kind;                // OP_*
    int A, N;                // the block: first slot and count
    int B;                   // a move: where the block's first level goes
    int Parked;              // 1 while the block's levels are kept out of the set
    short Park[LEVEL_COUNT]; // their parking places, in the order they were taken out
    int Current;             // which of them was the current level as it left, -1 none
    uint32_t Id;             // the order of the set the step leads to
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
    if (s->Parked)
    {
        for (int i = 0; i < s->N; i++)
        {
            DropParked(s->Park[i]);
        }
    }
    s->Parked = 0;
}

// The parking places a step may need: every step but a move takes its
// block out of the set at one time or another (a delete done, an insert or
// a duplicate undone).
static int ParksOf(const SetStep *s)
{
    return s->Kind == OP_MOVE ? 0 : s->N;
}

static int ParksClaimed()
{
    int claimed = 0;
    for (int i = 0; i < Count; i++)
    {
        claimed += ParksOf(StepAt(i));
    }
    return claimed;
}

static void DropOldestStep()
{
    SetStep *oldest = StepAt(0);
    BaseId = oldest->Id;
    ForgetStep(oldest);
    First = (First + 1) % SET_HISTORY_STEPS;
    Count--;
    Pos--;
}

// A new step: the redo part is dropped, and the oldest steps while the
// ring is full or the steps kept could claim more parking places than
// there are, before the operation runs, so its parking places are free.
static SetStep *PushStep(int kind, int a, int n, int b)
{
    while (Count > Pos)
    {
        ForgetStep(StepAt(--Count));
    }
    int parks = kind == OP_MOVE ? 0 : n;
    while (Count > 0 && (Count == SET_HISTORY_STEPS || ParksClaimed() + parks > PARKED_LEVELS))
    {
        DropOldestStep();
    }
    SetStep *s = StepAt(Count++);
    s->Kind = kind;
    s->A = a;
    s->N = n;
    s->B = b;
    s->Parked = 0;
    s->Current = -1;
    s->Id = NextId++;
    Pos = Count;
    TellOrder();
    return s;
}

// 1 when the last n slots can be given up to make room: none holds a level
// of the set or the current level. A level there that only looking made is
// no change, so it may go.
static int LastSlotsFree(int n)
{
    for (int i = LEVEL_COUNT - n; i < LEVEL_COUNT; i++)
    {
        if (i < 0 || (Lvl[i].Defined && (SlotHoldsLevel(i) || Level == i)))
        {
            return 0;
        }
    }
    return 1;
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

// Takes the step's block, starting at slot index, out of the set into its
// parking places; every later level moves down by the block's length.
static void TakeOut(SetStep *s, int index)
{
    s->Current = -1;
    for (int i = 0; i < s->N; i++)
    {
        if (Level == index)
        {
            s->Current = i;
        }
        s->Park[i] = (short)ParkLevel(index);
        RotateLevels(index, LAST_SLOT);
    }
    s->Parked = 1;
    FindCurrent(index);
}

// Puts the block the step keeps back at slot index, in its order; the
// level that was current as it left is current again.
static void PutBack(SetStep *s, int index)
{
    for (int i = s->N - 1; i >= 0; i--)
    {
        OpenSlot(index);
        UnparkLevel(s->Park[i], index);
    }
    s->Parked = 0;
    if (s->Current >= 0)
    {
        Level = index + s->Current;
    }
}

// Where an insert or a duplicate puts its new levels.
static int NewSlot(const SetStep *s)
{
    return s->Kind == OP_DUPLICATE ? s->A + s->N : s->A;
}

// 1 when some slot of the block holds a level of the set.
static int BlockHoldsLevel(int first, int count)
{
    for (int i = first; i < first + count && i < LEVEL_COUNT; i++)
    {
        if (SlotHoldsLevel(i))
        {
            return 1;
        }
    }
    return 0;
}

// 1 when the block lies within the slots.
static int ValidBlock(int first, int count)
{
    return count >= 1 && ValidLevel(first) && ValidLevel(first + count - 1);
}

// The common end of every operation that changed the set.
static int SetChanged()
{
    UpdateUnsaved();
    TellSetChanged();
    return SET_DONE;
}

int MoveLevels(int first, int count, int to)
{
    if (!ValidBlock(first, count) || !ValidBlock(to, count) || first == to ||
        !BlockHoldsLevel(first, count))
    {
        return SET_NOTHING;
    }
    PushStep(OP_MOVE, first, count, to);
    RotateLevelBlock(first, count, to);
    return SetChanged();
}

int MoveLevel(int from, int to)
{
    return SlotHoldsLevel(from) ? MoveLevels(from, 1, to) : SET_NOTHING;
}

int InsertLevel(int index)
{
    if (!ValidLevel(index))
    {
        return SET_NOTHING;
    }
    if (!LastSlotsFree(1))
    {
        return SET_FULL;
    }
    PushStep(OP_INSERT, index, 1, 0);
    OpenSlot(index);
    LvlRec *rec = &Lvl[index];
    SDL_Surface *surface = rec->BgSurf;
    ActivationReset(rec, index);
    rec->BgSurf = surface;
    rec->Defined = DEFINED;
    RecordLevel(index);
    return SetChanged();
}

// Copies slot from into the empty slot to: a level starts a history of its
// own (no two records share a surface); a gap stays a gap.
static void CopyLevel(int from, int to)
{
    if (!Lvl[from].Defined)
    {
        return;
    }
    SDL_Surface *surface = Lvl[to].BgSurf;
    Lvl[to] = Lvl[from];
    Lvl[to].BgSurf = surface;
    Lvl[to].Defined = DEFINED;
    RecordLevel(to);
}

int DuplicateLevels(int first, int count)
{
    if (!ValidBlock(first, count) || !BlockHoldsLevel(first, count))
    {
        return SET_NOTHING;
    }
    if (first + 2 * count > LEVEL_COUNT || !LastSlotsFree(count))
    {
        return SET_FULL;
    }
    PushStep(OP_DUPLICATE, first, count, 0);
    for (int i = 0; i < count; i++)
    {
        OpenSlot(first + count + i);
        CopyLevel(first + i, first + count + i);
    }
    return SetChanged();
}

int DuplicateLevel(int index)
{
    return SlotHoldsLevel(index) ? DuplicateLevels(index, 1) : SET_NOTHING;
}

int DeleteLevels(int first, int count)
{
    // A gap below the last level is written as a blank level, so it can be
    // deleted too; past the last level there is nothing.
    if (!ValidBlock(first, count) || first + count - 1 > LastWrittenLevel())
    {
        return SET_NOTHING;
    }
    SetStep *s = PushStep(OP_DELETE, first, count, 0);
    TakeOut(s, first);
    return SetChanged();
}

int DeleteLevel(int index)
{
    return DeleteLevels(index, 1);
}

// Does a step again (forward) or takes it back. An insert or a duplicate
// done again, or a delete taken back, puts levels back into the set, which
// needs as many free slots at the end; the other way takes them out.
static int ApplySetStep(SetStep *s, int forward)
{
    if (s->Kind == OP_MOVE)
    {
        RotateLevelBlock(forward ? s->A : s->B, s->N, forward ? s->B : s->A);
        return SET_DONE;
    }
    int adds = s->Kind == OP_INSERT || s->Kind == OP_DUPLICATE;
    if (adds != forward)
    {
        TakeOut(s, NewSlot(s));
        return SET_DONE;
    }
    if (!LastSlotsFree(s->N))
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
        SetChanged();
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
        SetChanged();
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
