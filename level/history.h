// Undo and redo: one history per level, the set operations with a history
// of their own, and the unsaved mark that follows both.
//
// Sections:
//   history.cpp   undo and redo, one history per level; the bracket check
//   history.cpp   moving levels with everything that belongs to them
//   setops.cpp    inserting, duplicating, deleting and moving levels
//   setstate.cpp  the set as a whole: opening it, marking it saved,
//                 forgetting every history
#pragma once

#include "level/records.h"

/*==== history.cpp: undo and redo, one history per level ====*/

constexpr int HISTORY_STEPS = 200; // steps kept per level; the oldest drop off

// Starts a change of level index: remembers the record as it is now.
// Every change to a record is bracketed by BeginChange and EndChange.
void BeginChange(int index);

// Ends the change begun last: when the record differs from what it was at
// BeginChange, the difference becomes one step of its history (dropping the
// redo part) and the set counts as changed. Returns 1 when a step was made.
int EndChange();

// Undoes or redoes one step of level index. Returns 1 when there was one.
int Undo(int index);
int Redo(int index);

// A change that the history cannot take back (activating a level that
// was never entered, which makes it part of the saved file).
void MarkUnsaved();

// Records that every level as it is now is what the file holds (MarkSaved
// does it for the whole set).
void MarkLevelsSaved();

// Forgets every level's history (ClearHistory does it for the whole set).
void ClearLevelHistories();

// Told of every change the histories make, once Unsaved says where it left
// the set: index is the level changed, or -1 for the set as a whole (a set
// operation). Null until the journal installs itself.
extern void (*ChangeHook)(int index);

// The bracket check. With HistoryChecks set (debug builds, and every test
// build through its support code) the history keeps a copy of what it last
// recorded of each level: when a change ends, at undo and redo, when a
// level is made by looking, after a read and when the editing loop starts.
// A change made outside BeginChange and EndChange then shows as a level
// that differs from that copy.
extern int HistoryChecks; // 1: keep the copies and check them

// Takes the level as it is now as what its history last recorded.
void RecordLevel(int index);
void RecordAllLevels();

// The first level (but the one with an open change) that differs from what
// its history last recorded; -1 when none does, or when checks are off.
int UnrecordedLevel();

// Notes that activation has just made level index out of nothing: from
// this state on, until it changes, the level is no change of its own.
void NoteMadeByLooking(int index);

// 1 when level index holds what the file must keep: it was read from the
// file or made on purpose, or it was changed since activation made it.
int HasContent(int index);

// The last level the writer writes: the highest that has content, and at
// least level 0 once it is defined (a saved set always holds a level);
// -1 when no level is defined.
int LastWrittenLevel();

// 1 when slot index holds a level of the set as it would be written: a
// defined level at or below the last written one.
int SlotHoldsLevel(int index);

/*==== history.cpp: moving levels with everything that belongs to them ====*/

// These keep a record, its history, its saved state and its source lines
// together whenever a level changes its place in the set.

constexpr int PARKED_LEVELS = 100; // levels kept out of the set for the set history

// Moves level from to slot to; the levels between shift by one towards
// from. The current level follows its record. Ignores bad indexes.
void RotateLevels(int from, int to);

// Moves the block of count levels that starts at slot first so that it
// starts at slot to, keeping its order; the levels it passes shift the other
// way to fill the slots it left. The current level follows its record.
// Ignores a block or a place that does not lie wholly within the set.
void RotateLevelBlock(int first, int count, int to);

// Takes level index out of the set into a parking place, leaving the slot
// undefined with no history (the surface pointer stays with the slot).
// Returns the parking place, or -1 when there is none free.
int ParkLevel(int index);

// Puts a parked level back into the undefined slot index, and frees the
// parking place. The slot keeps its own surface pointer.
void UnparkLevel(int park, int index);

// Forgets a parked level for good, with its history.
void DropParked(int park);

// Empties slot index: undefined, blank, no history (surface pointer kept).
void EmptySlot(int index);

// Whether the order of the set is the one last read or saved, as the set
// history tells it whenever that order changes.
void NoteSetOrder(int saved);

// Recomputes Unsaved from every history and the order of the set.
void UpdateUnsaved();

/*==== setops.cpp: inserting, duplicating, deleting and moving levels ====*/

constexpr int SET_HISTORY_STEPS = 100; // set operations kept for undo

// What a set operation gives back.
constexpr int SET_DONE = 1;    // done
constexpr int SET_NOTHING = 0; // nothing to do there (no level, same slot)
constexpr int SET_FULL = -1;   // refused: a level would be pushed past the last slot

// Moves level from to slot to; the levels between shift by one to make room.
int MoveLevel(int from, int to);

// Inserts a blank level (named as activation names one) at slot index;
// every later level moves up by one.
int InsertLevel(int index);

// Puts a copy of level index into the next slot; every later level moves
// up by one.
int DuplicateLevel(int index);

// Removes the level (or the gap) at slot index; every later level moves
// down by one. When it was the current level, the level that takes its
// slot becomes current (the one before it when none does).
int DeleteLevel(int index);

// The same for a block of count levels starting at slot first, each one
// step of the set history. A move puts the block's first level at slot to,
// the block lying wholly within the slots; a duplicate puts the copies right
// after the block's end (a gap in the block stays a gap); a delete takes the
// whole block out. SET_NOTHING when the block holds no level (a delete: when
// it reaches past the last level); SET_FULL when the copies would push a
// level past the last slot.
int MoveLevels(int first, int count, int to);
int DuplicateLevels(int first, int count);
int DeleteLevels(int first, int count);

// Undoes or redoes the last set operation. SET_NOTHING when there is none;
// SET_FULL when putting levels back needs the last slots, which hold some.
int UndoSetOperation();
int RedoSetOperation();

// 1 when the order of the set is the one last read or saved.
int SetOrderSaved();

// Records the order of the set as saved.
void MarkSetOrderSaved();

// Forgets the set history and every level parked by it.
void ClearSetHistory();

/*==== setstate.cpp: the set as a whole ====*/

// Reads a set from the level file at path as LoadLevels does, with every
// history forgotten first and the set as read taken as what they recorded:
// the set is then what the file holds. Returns what LoadLevels returns.
int OpenSet(const char *path);

// Records that the set as it is now is what the file holds: after reading
// it, and after every successful save.
void MarkSaved();

// Forgets every history, the set history included (a new set was read).
void ClearHistory();
