// The journal's insides, below its interface (journal.cpp): the record
// format and its reader, and the pending records with the thread that
// writes them. Only the journal's files and its tests include this.
//
// Sections:
//   journalformat.cpp  building records, sealing them, reading a journal
//   journalwriter.cpp  the names of the journal in use, the pending records
//                      and the writer thread
#pragma once

#include "level/files.h"
#include "level/journal.h"

/*==== journalformat.cpp: the record format ====*/

// A journal file is JOURNAL_MAGIC followed by records, each framed by its
// body's length and a CRC-32 of the body:
//   'S' the whole set, with the level file's path: the first record;
//   'F' the version of the level file the set belongs to: right after 'S';
//   'L' one level as it stands after a change (a history step, an undo).
extern const char JOURNAL_MAGIC[8];

// A growing run of bytes; empty is {nullptr, 0, 0}.
struct ByteBuffer
{
    uint8_t *Data;
    size_t Len;
    size_t Cap;
};

// Replaces what b holds with the set record of the set as it stands, for
// the level file levelPath. Returns 0 (b unchanged) when there is no memory.
int PutSetRecord(ByteBuffer *b, const char *levelPath);

// Appends the record of level index as it stands. Returns 0 (b unchanged)
// when there is no memory.
int PutLevelRecord(ByteBuffer *b, int index);

// Fills in the checksum of every record of a buffer.
void SealRecords(ByteBuffer *b);

// Appends the record of the level file's version: the one the set was read
// from or saved to. Returns 0 (b unchanged) when there is no memory.
int PutFileRecord(ByteBuffer *b, const FileStamp *version);

// What a journal gives back.
struct JournalRead
{
    LvlRec Set[LEVEL_COUNT];      // the set as its last whole record left it
    int Level;                    // the level current at that record
    char Path[JOURNAL_PATH_SIZE]; // the level file the journal belongs to
    FileStamp Version;            // that file's version; HasCrc 0 when not recorded
};

// Reads a journal file (never through a link) into out: the whole set of
// its first record, then each record after it, stopping at the first torn
// or broken record. Every level read holds only what a level file can hold.
// Returns the number of records applied, or -1 when the file cannot be
// read or its first record is torn.
int ReadJournal(const char *file, JournalRead *out);

/*==== journalwriter.cpp: the pending records and the writer thread ====*/

// Set by JournalOpen before it starts the writer.
extern char JournalLevelPath[JOURNAL_PATH_SIZE]; // the level file's absolute path
extern char JournalFile[JOURNAL_PATH_SIZE];      // the journal's own file

// Starts the writer for JournalFile, the next change writing the whole
// set. Returns 0 when the thread cannot be started.
int StartJournalWriter();

// Takes a change of level index (the whole set when no journal is on the
// disk yet), or the whole set, into the pending records, for the writer.
void QueueLevel(int index);
void QueueSet();

// A write of the journal failed outside the writer: JournalFailing says so
// until the next write succeeds, which will be a whole new journal.
void NoteJournalFault();

// Writes and syncs what is pending now, and returns once it is on the disk.
void SyncJournalWriter();

// Drops what is pending and removes the journal file; the next change
// writes the whole set.
void DiscardJournal();

// Stops the writer after writing what is pending, and closes the journal.
void StopJournalWriter();

// In a child of the editor: forgets the parent's writer, which the child
// does not have, without touching the parent's memory or its file.
void ForgetJournalWriter();
