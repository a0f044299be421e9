// The level file: reading a set from it, writing a set into it.
//
// Sections:
//   reader.cpp  the reader, the line helpers other readers share, where
//               each record stood in the file
//   writer.cpp  the writer, Save and why a save failed
#pragma once

#include "level/records.h"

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
