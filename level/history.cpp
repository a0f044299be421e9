// Undo and redo: one history of steps per level, and the unsaved mark that
// follows it.
//
// A step is the difference a change made to one record, kept byte by byte
// (where it was, what it held before, what it holds after), so a paint
// stroke over three cells costs a dozen bytes and every kind of change, from
// a cell to a message text, is undone the same way. Each state of a level
// has an id; the set is unsaved when some level's state is not the one that
// was last read or saved.
#include <cstddef>
#include <algorithm>
#include <cstdlib>

#include "level/history.h"
#include "level/levelfile.h"

struct ByteChange
{
    uint16_t Offset;
    uint8_t Before;
    uint8_t After;
};

struct HistoryStep
{
    ByteChange *Changes; // owned; freed when the step drops off or is discarded
    int Count;
    uint32_t Id; // the state the step leads to
};

struct LevelHistory
{
    HistoryStep Steps[HISTORY_STEPS]; // a ring: the oldest at First
    int First;
    int Count;       // steps kept
    int Pos;         // steps applied: Steps from Pos on are the redo part
    uint32_t BaseId; // the state before the oldest kept step
    uint32_t SavedId;
    uint32_t MadeId; // the state activation made the level in (DEFINED_BY_LOOKING)
    LvlRec Recorded; // with HistoryChecks: the content the history last recorded
};

// A level taken out of the set by a set operation, kept whole for its undo.
struct ParkedLevel
{
    LvlRec Rec;
    LevelHistory History;
    LvlSource Lines;
    int Used;
};

static_assert(sizeof(LvlRec) <= 65535, "offsets of a record fit 16 bits");

/*==== Globals: the histories live for the whole run ====*/

int Unsaved = 0;
static LevelHistory History[LEVEL_COUNT];
static uint32_t NextId = 1;
static int StepsMade = 0;                 // 1 from the run's first step on
static int Untracked = 0;                 // a change the history cannot take back
static int ChangeLevel = -1;              // the level of the open change, -1 for none
static LvlRec ChangeBefore;               // that record as it was at BeginChange
static ParkedLevel Parked[PARKED_LEVELS]; // owned by the set history's steps
static int OrderSaved = 1;                // the set history's word on the order of the set
void (*ChangeHook)(int index) = nullptr;

static HistoryStep *StepAt(LevelHistory *h, int i)
{
    return &h->Steps[(h->First + i) % HISTORY_STEPS];
}

static uint32_t CurrentId(LevelHistory *h)
{
    return h->Pos > 0 ? StepAt(h, h->Pos - 1)->Id : h->BaseId;
}

// Every state id is a step's: until the run's first step every history is
// empty and every id in it 0, so the hundred histories (a page of memory
// each) need not be visited.
static int AnyStepMade()
{
    return StepsMade;
}

static void RecomputeUnsaved()
{
    Unsaved = Untracked || !OrderSaved;
    for (int i = 0; i < LEVEL_COUNT && !Unsaved && AnyStepMade(); i++)
    {
        Unsaved = CurrentId(&History[i]) != History[i].SavedId;
    }
}

// The surface and the defined mark are not content: activation owns them.
static int IsContent(size_t offset)
{
    if (offset >= offsetof(LvlRec, BgSurf) && offset < offsetof(LvlRec, BgSurf) + sizeof(void *))
    {
        return 0;
    }
    return offset != offsetof(LvlRec, Defined);
}

// Clears the bytes after a text's terminator, so that two texts that read
// the same are the same bytes: typing "Queso" and mending it to "Quest" must
// not count as a change when the name was "Quest" before.
static void ClearTail(char *text, size_t size)
{
    size_t len = strnlen(text, size);
    if (len < size)
    {
        memset(text + len, 0, size - len);
    }
}

static void ClearTextTails(LvlRec *rec)
{
    ClearTail(rec->Name, sizeof rec->Name);
    ClearTail(rec->Background, sizeof rec->Background);
    ClearTail(rec->Password, sizeof rec->Password);
    for (int m = 0; m < MSG_COUNT; m++)
    {
        ClearTail(rec->Msg[m], sizeof rec->Msg[m]);
    }
}

// Every state a change leaves is told to whoever follows the changes (the
// recovery journal, which goes once undo has brought the set back to what
// the file holds).
static void NoteInJournal(int index)
{
    if (ChangeHook)
    {
        ChangeHook(index);
    }
}

static void FreeStep(HistoryStep *s)
{
    free(s->Changes);
    s->Changes = nullptr;
    s->Count = 0;
}

void BeginChange(int index)
{
    if (ChangeLevel >= 0)
    {
        EndChange();
    }
    if (!ValidLevel(index))
    {
        return;
    }
    ChangeLevel = index;
    ClearTextTails(&Lvl[index]);
    ChangeBefore = Lvl[index];
}

// Stores the content bytes of [from, to) that differ between a and b into
// out from n on; returns the new count.
static int CollectBytes(const uint8_t *a, const uint8_t *b, size_t from, size_t to, ByteChange *out,
                        int n)
{
    for (size_t k = from; k < to; k++)
    {
        if (a[k] != b[k] && IsContent(k))
        {
            out[n++] = {(uint16_t)k, a[k], b[k]};
        }
    }
    return n;
}

// Collects the bytes that differ between before and after into a new
// array, a block of 64 bytes at a time where they agree (a change of a
// cell leaves all but a block or two of the record alone).
static int Diff(const LvlRec *before, const LvlRec *after, ByteChange **out)
{
    constexpr size_t BLOCK = 64;
    static ByteChange found[sizeof(LvlRec)]; // every byte at most once
    const uint8_t *a = (const uint8_t *)before;
    const uint8_t *b = (const uint8_t *)after;
    int count = 0;
    size_t i = 0;
    for (; i + BLOCK <= sizeof(LvlRec); i += BLOCK)
    {
        if (!SameBlock64(a + i, b + i))
        {
            count = CollectBytes(a, b, i, i + BLOCK, found, count);
        }
    }
    count = CollectBytes(a, b, i, sizeof(LvlRec), found, count);
    if (count == 0)
    {
        return 0;
    }
    *out = (ByteChange *)malloc(sizeof(ByteChange) * (size_t)count);
    if (!*out)
    {
        return -1;
    }
    memcpy(*out, found, sizeof(ByteChange) * (size_t)count);
    return count;
}

int EndChange()
{
    int index = ChangeLevel;
    ChangeLevel = -1;
    if (index < 0)
    {
        return 0;
    }
    ClearTextTails(&Lvl[index]);
    ByteChange *changes = nullptr;
    int count = Diff(&ChangeBefore, &Lvl[index], &changes);
    if (count == 0)
    {
        RecordLevel(index);
        return 0;
    }
    if (count < 0)
    {
        // No memory for the step: the change stands, it just cannot be undone.
        Untracked = 1;
        RecomputeUnsaved();
        RecordLevel(index);
        NoteInJournal(index);
        return 0;
    }
    LevelHistory *h = &History[index];
    while (h->Count > h->Pos)
    {
        FreeStep(StepAt(h, --h->Count));
    }
    if (h->Count == HISTORY_STEPS)
    {
        HistoryStep *oldest = StepAt(h, 0);
        h->BaseId = oldest->Id;
        FreeStep(oldest);
        h->First = (h->First + 1) % HISTORY_STEPS;
        h->Count--;
        h->Pos--;
    }
    HistoryStep *s = StepAt(h, h->Count++);
    s->Changes = changes;
    s->Count = count;
    s->Id = NextId++;
    StepsMade = 1;
    h->Pos = h->Count;
    RecomputeUnsaved();
    RecordLevel(index);
    NoteInJournal(index);
    return 1;
}

static void ApplyStep(int index, const HistoryStep *s, int forward)
{
    uint8_t *bytes = (uint8_t *)&Lvl[index];
    for (int i = 0; i < s->Count; i++)
    {
        bytes[s->Changes[i].Offset] = forward ? s->Changes[i].After : s->Changes[i].Before;
    }
}

int Undo(int index)
{
    if (!ValidLevel(index) || ChangeLevel >= 0 || History[index].Pos == 0)
    {
        return 0;
    }
    LevelHistory *h = &History[index];
    ApplyStep(index, StepAt(h, --h->Pos), 0);
    RecomputeUnsaved();
    RecordLevel(index);
    NoteInJournal(index);
    return 1;
}

int Redo(int index)
{
    if (!ValidLevel(index) || ChangeLevel >= 0 || History[index].Pos == History[index].Count)
    {
        return 0;
    }
    LevelHistory *h = &History[index];
    ApplyStep(index, StepAt(h, h->Pos++), 1);
    RecomputeUnsaved();
    RecordLevel(index);
    NoteInJournal(index);
    return 1;
}

void MarkUnsaved()
{
    Untracked = 1;
    Unsaved = 1;
}

void MarkLevelsSaved()
{
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        History[i].SavedId = CurrentId(&History[i]);
    }
    Untracked = 0;
    RecomputeUnsaved();
}

void ClearLevelHistories()
{
    for (int i = 0; i < LEVEL_COUNT && AnyStepMade(); i++)
    {
        LevelHistory *h = &History[i];
        for (int s = 0; s < h->Count; s++)
        {
            FreeStep(StepAt(h, s));
        }
        // The ring's slots are clean once their steps are freed; only the
        // counters need resetting, which keeps a fresh start cheap. Counters
        // that are all 0 already (every level at start-up) are left unwritten:
        // a write would give the process a page of its own for each level,
        // which costs a one-shot run such as --render more than its drawing.
        if (h->First || h->Count || h->Pos || h->BaseId || h->SavedId || h->MadeId)
        {
            h->First = h->Count = h->Pos = 0;
            h->BaseId = h->SavedId = h->MadeId = 0;
        }
    }
    ChangeLevel = -1;
    Untracked = 0;
    RecomputeUnsaved();
}

void NoteMadeByLooking(int index)
{
    if (ValidLevel(index))
    {
        History[index].MadeId = CurrentId(&History[index]);
        RecordLevel(index);
    }
}

int HasContent(int index)
{
    if (!ValidLevel(index) || Lvl[index].Defined == UNDEFINED)
    {
        return 0;
    }
    return Lvl[index].Defined != DEFINED_BY_LOOKING ||
           CurrentId(&History[index]) != History[index].MadeId;
}

int LastWrittenLevel()
{
    for (int i = LEVEL_COUNT - 1; i > 0; i--)
    {
        if (HasContent(i))
        {
            return i;
        }
    }
    return Lvl[0].Defined ? 0 : -1;
}

int SlotHoldsLevel(int index)
{
    return ValidLevel(index) && Lvl[index].Defined && index <= LastWrittenLevel();
}

/*==== Moving levels: record, history and source lines go together ====*/

// Where the current level goes when level from moves to slot to.
static int FollowCurrent(int current, int from, int to)
{
    if (current == from)
    {
        return to;
    }
    if (from < to && current > from && current <= to)
    {
        return current - 1;
    }
    if (to < from && current >= to && current < from)
    {
        return current + 1;
    }
    return current;
}

// Moves element from of an array to place to, shifting those between.
template <typename T> static void Rotate(T *items, int from, int to)
{
    T moving = items[from];
    if (from < to)
    {
        memmove(&items[from], &items[from + 1], sizeof(T) * (size_t)(to - from));
    }
    else
    {
        memmove(&items[to + 1], &items[to], sizeof(T) * (size_t)(from - to));
    }
    items[to] = moving;
}

void RotateLevels(int from, int to)
{
    if (!ValidLevel(from) || !ValidLevel(to) || from == to)
    {
        return;
    }
    EndChange();
    Rotate(Lvl, from, to);
    Rotate(History, from, to);
    Rotate(LvlLines, from, to);
    Level = FollowCurrent(Level, from, to);
}

// Where the current level goes when the block of count levels at first
// moves to start at slot to.
static int FollowCurrentBlock(int current, int first, int count, int to)
{
    if (current >= first && current < first + count)
    {
        return current - first + to;
    }
    if (to < first && current >= to && current < first)
    {
        return current + count;
    }
    if (to > first && current >= first + count && current < to + count)
    {
        return current - count;
    }
    return current;
}

// Turns items[lo..hi) so that items[mid] comes first, by three reversals:
// every element is swapped at most twice, however far the block travels.
template <typename T> static void RotateRange(T *items, int lo, int mid, int hi)
{
    std::reverse(items + lo, items + mid);
    std::reverse(items + mid, items + hi);
    std::reverse(items + lo, items + hi);
}

void RotateLevelBlock(int first, int count, int to)
{
    if (count < 1 || !ValidLevel(first) || !ValidLevel(first + count - 1) || !ValidLevel(to) ||
        !ValidLevel(to + count - 1) || first == to)
    {
        return;
    }
    EndChange();
    int lo = to < first ? to : first;
    int mid = to < first ? first : first + count;
    int hi = to < first ? first + count : to + count;
    RotateRange(Lvl, lo, mid, hi);
    RotateRange(History, lo, mid, hi);
    RotateRange(LvlLines, lo, mid, hi);
    Level = FollowCurrentBlock(Level, first, count, to);
}

// Blanks a record into an undefined slot, keeping its surface pointer: the
// one surface of the editor passes from record to record and must not be lost.
static void BlankSlotRecord(int index)
{
    SDL_Surface *surface = Lvl[index].BgSurf;
    memset(&Lvl[index], 0, sizeof Lvl[index]);
    Lvl[index].BgSurf = surface;
    memset(&History[index], 0, sizeof History[index]);
    memset(&LvlLines[index], 0, sizeof LvlLines[index]);
}

int ParkLevel(int index)
{
    if (!ValidLevel(index))
    {
        return -1;
    }
    EndChange();
    for (int p = 0; p < PARKED_LEVELS; p++)
    {
        if (!Parked[p].Used)
        {
            Parked[p].Rec = Lvl[index];
            Parked[p].Rec.BgSurf = nullptr;
            Parked[p].History = History[index];
            Parked[p].Lines = LvlLines[index];
            Parked[p].Used = 1;
            // The steps now belong to the parked level.
            BlankSlotRecord(index);
            return p;
        }
    }
    return -1;
}

void UnparkLevel(int park, int index)
{
    if (park < 0 || park >= PARKED_LEVELS || !Parked[park].Used || !ValidLevel(index))
    {
        return;
    }
    EndChange();
    EmptySlot(index);
    SDL_Surface *surface = Lvl[index].BgSurf;
    Lvl[index] = Parked[park].Rec;
    Lvl[index].BgSurf = surface;
    History[index] = Parked[park].History;
    LvlLines[index] = Parked[park].Lines;
    memset(&Parked[park], 0, sizeof Parked[park]);
}

static void FreeHistory(LevelHistory *h)
{
    for (int s = 0; s < h->Count; s++)
    {
        FreeStep(StepAt(h, s));
    }
}

void DropParked(int park)
{
    if (park < 0 || park >= PARKED_LEVELS || !Parked[park].Used)
    {
        return;
    }
    FreeHistory(&Parked[park].History);
    memset(&Parked[park], 0, sizeof Parked[park]);
}

void EmptySlot(int index)
{
    if (!ValidLevel(index))
    {
        return;
    }
    EndChange();
    FreeHistory(&History[index]);
    BlankSlotRecord(index);
}

void NoteSetOrder(int saved)
{
    OrderSaved = saved;
}

void UpdateUnsaved()
{
    RecomputeUnsaved();
}

/*==== The bracket check: on in debug and test builds ====*/

#ifdef NDEBUG
int HistoryChecks = 0;
#else
int HistoryChecks = 1;
#endif

// A record as its history sees it: without its surface and with its texts
// ended cleanly, so two records compare by their content alone.
static void ContentOf(const LvlRec *rec, LvlRec *out)
{
    memcpy(out, rec, sizeof *out);
    out->BgSurf = nullptr;
    ClearTextTails(out);
}

// 1 when two records agree in every byte the history keeps.
static int SameContent(const LvlRec *a, const LvlRec *b)
{
    if (memcmp(a, b, sizeof *a) == 0)
    {
        return 1;
    }
    const uint8_t *x = (const uint8_t *)a;
    const uint8_t *y = (const uint8_t *)b;
    for (size_t i = 0; i < sizeof *a; i++)
    {
        if (x[i] != y[i] && IsContent(i))
        {
            return 0;
        }
    }
    return 1;
}

void RecordLevel(int index)
{
    if (HistoryChecks && ValidLevel(index))
    {
        ContentOf(&Lvl[index], &History[index].Recorded);
    }
}

void RecordAllLevels()
{
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        RecordLevel(i);
    }
}

// The level whose change is open is left out: EndChange records it.
int UnrecordedLevel()
{
    if (!HistoryChecks)
    {
        return -1;
    }
    static LvlRec now; // too big for the stack
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        if (i == ChangeLevel)
        {
            continue;
        }
        ContentOf(&Lvl[i], &now);
        if (!SameContent(&now, &History[i].Recorded))
        {
            return i;
        }
    }
    return -1;
}
