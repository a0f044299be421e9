// The level set: the 100 level records the editor works on, the level file
// reader and writer, and the bounded text helpers every layer uses.
//
// This header needs no display: the surface a record owns is only declared,
// so the level code and its tests build and run without SDL.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

struct SDL_Surface;

/*==== text.cpp: bounded copies and formats ====*/

// Copies src into dst of size bytes and always terminates dst.
// Returns 1 when the whole text fit, 0 when it was cut (or size was 0).
int CopyText(char *dst, size_t size, const char *src);

// Copies at most n bytes of src (stopping early at a terminator) into dst.
// Returns 1 when those bytes fit, 0 when they were cut.
int CopyTextN(char *dst, size_t size, const char *src, size_t n);

// vsnprintf into dst of size bytes, always terminated.
// Returns 1 when the whole result fit, 0 when it was cut or formatting failed.
int FormatText(char *dst, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// The unbounded calls are refused: every copy states its destination size.
extern "C" char *strcpy(char *, const char *) noexcept __attribute__((deprecated("use CopyText")));
extern "C" char *strcat(char *, const char *) noexcept __attribute__((deprecated("use CopyText")));
extern "C" int sprintf(char *, const char *, ...) noexcept
    __attribute__((deprecated("use FormatText")));

/*==== levelset.cpp: the level record and the level set ====*/

constexpr int LEVEL_COUNT = 100;
constexpr int BOARD_W = 20;
constexpr int BOARD_H = 20;
constexpr int MSG_COUNT = 10;
constexpr int NAME_SIZE = 100;       // 99 characters and the terminator
constexpr int BACKGROUND_SIZE = 256; // 255 characters and the terminator
constexpr int PASSWORD_SIZE = 11;    // 10 characters and the terminator
constexpr int MSG_SIZE = 51;         // 50 characters and the terminator

// One board cell. The codes are single characters; the sprite code is also
// the index into the sprite table. Offsets and state bytes live in memory
// only and are always 0 here.
struct LvlCell
{
    uint8_t FgSprite;
    char FgType;
    uint8_t BgSprite;
    char BgType;
    int8_t OffX;
    int8_t OffY;
    uint8_t State6;
    uint8_t State7;
    int8_t Effector; // 0..9 from the file, -1 for a non-digit there
    int8_t MsgId;    // 0..9, or -1 for no message
};
static_assert(sizeof(LvlCell) == 10, "a cell is ten bytes");

// One level. Cells[x][y]: the first index is the column.
struct LvlRec
{
    LvlCell Cells[BOARD_W][BOARD_H];
    char Name[NAME_SIZE];
    char Background[BACKGROUND_SIZE];
    char Password[PASSWORD_SIZE];
    int32_t Deadline;    // seconds; 0 means no time limit
    SDL_Surface *BgSurf; // composed background, made at first activation
    char Msg[MSG_COUNT][MSG_SIZE];
    uint8_t Defined; // DEFINED_* below: how the record came to be a level
};
static_assert(std::is_trivially_copyable_v<LvlRec>, "level records are plain data");

// Values of LvlRec::Defined. A level read from the file, or made on purpose
// by a set operation, is always written. A level that only activation made
// (browsing past the end, going to a number) is no change of its own: it is
// written only while it has been changed since, or while it lies below a
// level that is written.
constexpr uint8_t UNDEFINED = 0;
constexpr uint8_t DEFINED = 1;
constexpr uint8_t DEFINED_BY_LOOKING = 2;

extern LvlRec Lvl[LEVEL_COUNT]; // the level set; zero at program start
extern int Level;               // index of the current level, -1 before the first activation
extern int Unsaved;             // 1 when the set differs from what was last read or saved

// The blank cell: no elements, effector 0, no message.
void BlankCell(LvlCell *cell);

// The reader's reset: what a level-begin marker makes of a record.
void ReaderReset(LvlRec *rec);

// The activation reset: what activating a never-entered record makes of it.
// Names the record "Level N entered." after its index; keeps its password.
void ActivationReset(LvlRec *rec, int index);

// 1 when index names a record of the set.
int ValidLevel(int index);

// What a level lacks for the game, as bits: no start position, no exit
// position, a cell whose message id leads to an empty message.
constexpr int LACKS_START = 1;
constexpr int LACKS_EXIT = 2;
constexpr int LACKS_MESSAGE = 4;
int LevelLacks(const LvlRec *rec);

/*==== reader.cpp: the level file reader ====*/

// Value of a decimal digit character (only the low 8 bits count), else -1.
int chartoint(int c);

// Signed decimal read from the right: trailing non-digits are skipped, at
// most the last five digits count, a "-" directly before them negates.
int myatoi(const char *text);

// Reads a line piece of at most 254 characters into buf (of at least 255
// bytes), as fgets would, then trims control characters and bytes 128..255
// from its end. Returns 0 at the end of the file, 1 otherwise. Shared by the
// readers of the level file, the settings file and the background list.
int ReadTrimmedLine(FILE *f, char *buf, size_t size);

// ReadTrimmedLine that also tells whether the line went on past the piece:
// *cut is 1 when the rest of the same line follows as the next piece.
int ReadListLine(FILE *f, char *buf, size_t size, int *cut);

// Optional listener, null in the editor: when set, the reader tells it the
// file line (from 1) of every piece it ignores, cuts or changes, with a short
// message saying what it did. The level checker sets it.
extern void (*ReadReport)(int line, const char *message);

// Where the pieces of one record stood in the file last read: file lines
// from 1, 0 where the file gave none.
struct LvlSource
{
    int Marker;         // the level-begin marker
    int Rows[BOARD_H];  // each accepted matrix row; 0 for rows the level lacks
    int Msg[MSG_COUNT]; // the last line of each message
    int Background;     // the last background line
};

extern LvlSource LvlLines[LEVEL_COUNT]; // filled by every LoadLevels, for the checker

extern int LoadError; // why the last LoadLevels gave 0: an errno, EISDIR or NOT_PLAIN_FILE
extern int LoadCut;   // 1 when the last LoadLevels opened the file but a read failed

// Fills the level set from a level file, which must be a plain file.
// Returns 1 when the file was opened and read to its end. Returns 0 when it
// could not be opened (every name then stays empty and no level is defined)
// or when a read failed on the way (LoadCut 1; the levels read before the
// failure stay); LoadError says why. Either way the file becomes the one
// the set belongs to (OwnFile).
int LoadLevels(const char *path);

/*==== writer.cpp: the level file writer ====*/

// Writes the level set to path by WriteFileSafely. Returns 1 on success; on
// any failure returns 0 (errno and SaveError say why) and leaves the old
// file exactly as it was. A set holding a line that would not read back as
// written (see WriteLevels) is not written at all.
int Save(const char *path);

// Why the last Save failed: the step that failed and its errno; Step is
// null after a save that succeeded.
struct SaveFailure
{
    const char *Step;
    int Errno;
};
extern SaveFailure SaveError;

// Writes the level set in the file format to an open stream. Returns 1 when
// every write succeeded, 0 when one failed or when a line would not read
// back as written (longer than a reader's piece, or ending in a byte the
// reader trims); the stream then holds an unfinished file.
int WriteLevels(FILE *f);

// The longest line the reader takes whole: a longer one is read in pieces.
constexpr int LINE_MAX_READ = 254;
// The longest background name whose "background=" line reads back whole.
constexpr int BACKGROUND_NAME_MAX = LINE_MAX_READ - 11;

/*==== files.cpp: plain files in, safe writes out ====*/

constexpr int NOT_PLAIN_FILE = -1;      // an open failure: a device, pipe or socket
constexpr int RECOVERY_DIR_SIZE = 4096; // RecoveryDir with its terminator
constexpr int WRITE_DEVICES = 1;        // WriteFileSafely writes a device or pipe as given

// Where an in-place rewrite keeps the old and the new bytes until the new
// ones are on the disk; created when needed. Empty: no in-place rewrite.
extern char RecoveryDir[RECOVERY_DIR_SIZE];

// Opens path for reading only when it is (after links) a plain file.
// Returns the descriptor, or -1 with *why set to the errno of the failure,
// EISDIR for a folder, or NOT_PLAIN_FILE for a device, pipe or socket.
int OpenPlainFd(const char *path, int *why);

// OpenPlainFd as a stream for reading.
FILE *OpenPlainFile(const char *path, int *why);

// The reason *why of a failed open, for a message.
const char *OpenFailureText(int why);

// Follows the links from path to the file a save would write, as the
// kernel would allow: in a sticky folder everyone may write, only links of
// our own or of the folder's owner are followed. Returns 1 with the name in
// out, 0 (errno set) when it may not be followed or a name is too long.
int ResolveSaveTarget(const char *path, char *out, size_t size);

// Writes size bytes of data as the file path (after links) without ever
// losing the old file: a new file beside it, synced and renamed over it.
// When the folder refuses the rename but the file may be written (a
// read-only or sticky folder, a file mounted on its own), the file is
// rewritten in place with copies of both versions in RecoveryDir, read back
// and compared; any failure puts the old bytes back. A folder, or a device
// or pipe without WRITE_DEVICES in flags, is refused. Returns 1 when the
// file holds the data, 0 (errno set, the old file unchanged) otherwise.
int WriteFileSafely(const char *path, const char *data, size_t size, int flags);

// The step the last WriteFileSafely took; after a failure, the one that
// failed ("creating the new file", "renaming the new file over the old
// one", ...), for a message beside errno.
extern const char *WriteStep;

constexpr int UNSAFE_FOLDER_SIZE = 4096; // UnsafeFolder with its terminator

// The last per-user folder refused because it is not this user's alone (a
// link, another user's, or one others may write); "" when none is.
extern char UnsafeFolder[UNSAFE_FOLDER_SIZE];

// Makes a per-user folder (mode 0700) when it is missing, and narrows one
// of ours that others may enter to that. Returns 1 when path is then a real
// folder, not a link, of this user that nobody else may write. Returns 0
// when it could not be made (errno set), or when it is not ours alone: then
// errno is EPERM, UnsafeFolder names it and stderr says so (once a folder).
int UsePrivateFolder(const char *path);

// What stood at a path at one moment: enough to see that it changed.
struct FileStamp
{
    uint8_t Known; // 1 when a file stood there
    uint64_t Dev, Ino, Size;
    int64_t MtimeSec, MtimeNsec;
};

// The file the level set belongs to: the one read at start, or saved to last.
struct OwnFileRec
{
    char Path[4096]; // links followed, folder absolute
    FileStamp Stamp; // the file as it was read or saved
    uint8_t Whole;   // 0 when it could not be opened or read to its end
};
static_assert(std::is_trivially_copyable_v<OwnFileRec>, "plain data");

extern OwnFileRec OwnFile; // set by LoadLevels and by each successful Save

// Records path as the file the set belongs to: read through fd (-1 when it
// could not be opened), whole or not. Called by LoadLevels.
void NoteFileRead(const char *path, int fd, int whole);

// Records path as the file the set belongs to, just saved. Called by Save.
void NoteFileSaved(const char *path);

constexpr int ASK_NONE = 0;      // nothing of value at path would be lost
constexpr int ASK_REPLACE = 1;   // another existing file than the set's own
constexpr int ASK_CHANGED = 2;   // the set's own file, changed on disk since
constexpr int ASK_NOT_WHOLE = 3; // the set's own file, which was not read whole

// Which question a save over path must ask first (one of ASK_...).
int SaveQuestion(const char *path);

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

// Records that the set as it is now is what the file holds: after reading
// it, and after every successful save.
void MarkSaved();

// Forgets every history (a new set was read).
void ClearHistory();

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

// Recomputes Unsaved from every history, the set history included.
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

// Undoes or redoes the last set operation. SET_NOTHING when there is none;
// SET_FULL when putting a level back needs the last slot, which holds one.
int UndoSetOperation();
int RedoSetOperation();

// 1 when the order of the set is the one last read or saved.
int SetOrderSaved();

// Records the order of the set as saved.
void MarkSetOrderSaved();

// Forgets the set history and every level parked by it.
void ClearSetHistory();

/*==== journal.cpp: the recovery journal of the level file ====*/

constexpr int JOURNAL_PATH_SIZE = 4096;

// What JournalOpen found.
constexpr int JOURNAL_READY = 1;     // the journal is kept from the next change on
constexpr int JOURNAL_NO_HOME = 0;   // no usable per-user folder: no journal
constexpr int JOURNAL_ELSEWHERE = 2; // another editor holds this file's journal

extern int JournalOn;                        // 1 while changes go into a journal
extern volatile sig_atomic_t JournalCrashed; // set by a crash signal: write nothing more
extern uint32_t JournalSyncs;                // writes the journal's thread has synced

// The 64-bit FNV-1a key of a text; names per-user files after a path.
uint64_t PathKey(const char *text);

// The absolute path of a file, its links resolved; for a file that does not
// exist yet, of its folder and then its name. Returns 0 when that fails.
int AbsolutePath(const char *path, char *out, size_t size);

// folder/NAME-KEY + suffix: NAME is the file's own name (letters, digits and
// ". _ -" kept, the rest as "_"), KEY the hex key of its absolute path.
// Returns 0 when the name does not fit.
int UserFileName(const char *absolute, const char *folder, const char *suffix, char *out,
                 size_t size);

// Makes a folder only its owner may enter (mode 0700), or narrows one of
// ours to that. Returns 0 when there is no such folder afterwards.
int MakePrivateFolder(const char *path);

// The CRC-32 (as zlib computes it) of len bytes.
uint32_t JournalCrc(const void *data, size_t len);

// Takes the journal of levelFile in gameHome/recovery (made when missing)
// and its lock, and starts the writer. Returns JOURNAL_READY, or
// JOURNAL_NO_HOME / JOURNAL_ELSEWHERE, after which no journal is kept.
int JournalOpen(const char *gameHome, const char *levelFile);

// 1 when a journal of the file is waiting to be restored (its set is read
// in). A journal that cannot be read, or whose first record is torn, is
// renamed aside with one line on stderr, and 0 is returned.
int JournalFound();

// Makes the set the journal's last whole state, its histories starting
// there and the set unsaved. Returns the level that was current then.
int JournalRestore();

// Takes a change of level index (or of the whole set) into the journal; it
// reaches the disk within a second. The first change of a journal writes
// the whole set.
void JournalNoteLevel(int index);
void JournalNoteSet();

// After a set operation: the whole set into the journal, or, when the set
// is back to what the file holds, no journal at all.
void JournalFollowSet();

// Writes and syncs what is pending now, and returns once it is on the disk.
void JournalSync();

// Removes the journal: the set is saved, or the user gave up its changes.
void JournalRemove();

// Stops the writer (after writing what is pending) and drops the lock. The
// journal on disk stays.
void JournalClose();

// The journal's file name, once JournalOpen has built it.
const char *JournalName();

// Reads a journal file into set (the whole set of its first record, then
// each record after it), stopping at the first torn or broken record.
// Returns the number of records applied, or -1 when the file cannot be read
// or its first record is torn. *level is the level current at the last one;
// path receives the level file the journal belongs to.
int ReadJournal(const char *file, LvlRec *set, int *level, char *path, size_t pathSize);

/*==== backup.cpp: backups of replaced level files ====*/

constexpr int BACKUP_KEEP = 5; // versions kept of each file

// Keeps the bytes of levelFile, when it is a file that a save would
// replace, in gameHome/backup (made when missing) under its name, path key
// and the next number of its backups; then drops all but the newest
// BACKUP_KEEP of them. Returns 1 when there was nothing to keep (no file,
// or bytes the newest backup holds already) or the copy is on the disk, 0
// (errno set) when it could not be made.
int BackupLevelFile(const char *gameHome, const char *levelFile);
