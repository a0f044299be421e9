// The recovery journal of the level file and the backups of replaced files.
//
// Sections:
//   journal.cpp        the journal: taking it with its lock, noting
//                      changes, finding and restoring one, removing it
//   journalwriter.cpp  the writer thread, as seen from outside
//   backup.cpp         backups of replaced level files
//
// Its record format and its writer thread lie behind journal.cpp
// (journalfile.h).
#pragma once

#include <csignal>

#include "level/records.h"

/*==== journal.cpp: the recovery journal of the level file ====*/

constexpr int JOURNAL_PATH_SIZE = 4096;

// What JournalOpen found.
constexpr int JOURNAL_READY = 1;     // the journal is kept from the next change on
constexpr int JOURNAL_NO_HOME = 0;   // no usable per-user folder: no journal
constexpr int JOURNAL_ELSEWHERE = 2; // another editor holds this file's journal

extern int JournalOn; // 1 while changes go into a journal

// Takes the journal of levelFile in gameHome/recovery (made when missing)
// and its locks, and starts the writer. There are two locks: one of the
// file's name, and one of its device and inode, so that two names of one
// file (links, hard links) are one file to the editors. Returns
// JOURNAL_READY, or JOURNAL_NO_HOME / JOURNAL_ELSEWHERE, after which no
// journal is kept. JOURNAL_NO_HOME with UnsafeFolder set: a per-user folder
// is not the user's alone.
int JournalOpen(const char *gameHome, const char *levelFile);

// After a save under another name: takes the journal of levelFile instead,
// when its locks can be taken and no journal of an editor that ended
// without saving waits there, and puts the set into it when it is unsaved;
// the old journal goes once the new one holds it. Returns JOURNAL_READY;
// otherwise (JOURNAL_ELSEWHERE, JOURNAL_NO_HOME) the journal in use stays
// as it was, changes still going into it.
int JournalMoveTo(const char *gameHome, const char *levelFile);

// After a save of the level file (a new inode when it was renamed into
// place): the lock of its device and inode follows it. Returns 0 when
// another editor holds the new one.
int JournalFileSaved(const char *levelFile);

// 1 when a journal of the file is waiting to be restored (its set is read
// in). A journal that cannot be read, or whose first record is torn, is
// renamed aside with one line on stderr, and 0 is returned.
int JournalFound();

// 1 when the journal found was made against another version of the level
// file than the one read at start (its size, time or bytes differ): it
// was changed outside since.
int JournalFileChanged();

// Makes the set the journal's last whole state, its histories starting
// there and the set unsaved. Returns the level that was current then. Over
// a file changed since (JournalFileChanged), the next save over it asks
// first (SaveQuestion gives ASK_CHANGED).
int JournalRestore();

// Takes a change of level index (or of the whole set) into the journal; it
// reaches the disk within a second. The first change of a journal writes
// the whole set.
void JournalNoteLevel(int index);
void JournalNoteSet();

// What the histories tell of every change (JournalOpen installs it as
// ChangeHook): the level index, or the whole set for -1, into the journal;
// or, when the set is back to what the file holds, no journal at all.
void JournalFollow(int index);

// Writes and syncs what is pending now, and returns once it is on the disk.
void JournalSync();

// Removes the journal: the set is saved, or the user gave up its changes.
void JournalRemove();

// Stops the writer (after writing what is pending) and drops the lock. The
// journal on disk stays.
void JournalClose();

// The journal's file name, once JournalOpen has built it.
const char *JournalName();

// The CRC-32 (as zlib computes it) of len bytes (journalformat.cpp): the
// seal of every record.
uint32_t JournalCrc(const void *data, size_t len);

/*==== journalwriter.cpp: the journal's writer thread, as seen from outside ====*/

extern volatile sig_atomic_t JournalCrashed; // set by a crash signal: write nothing more
extern uint32_t JournalSyncs;                // writes the journal's thread has synced

// 1 from a write of the journal that failed (a record, a new journal, a
// broken journal that could not be moved aside) until one succeeds: the
// changes made meanwhile are not safe on the disk. Each failure says so on
// stderr once; the next change tries a whole new journal.
int JournalFailing();

/*==== backup.cpp: backups of replaced level files ====*/

constexpr int BACKUP_KEEP = 5; // versions kept of each file

// Keeps the bytes of levelFile, when it is a file that a save would
// replace, in gameHome/backup (made when missing) under its name, path key
// and the next number of its backups; then drops all but the newest
// BACKUP_KEEP of them. Returns 1 when there was nothing to keep (no file,
// or bytes the newest backup holds already) or the copy is on the disk, 0
// (errno set) when it could not be made.
int BackupLevelFile(const char *gameHome, const char *levelFile);