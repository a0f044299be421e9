// Files on disk: plain files in, safe writes out, the file the set belongs
// to, and the per-user files named after a path.
//
// Sections:
//   files.cpp  opening only plain files; writing without losing the old
//              file; the set's own file and the save questions
//   files.cpp  per-user names and folders, whole writes
#pragma once

#include "level/records.h"

/*==== files.cpp: plain files in, safe writes out ====*/

constexpr int NOT_PLAIN_FILE = -1;      // an open failure: a device, pipe or socket
constexpr int RECOVERY_DIR_SIZE = 4096; // RecoveryDir with its terminator
constexpr int WRITE_DEVICES = 1;        // WriteFileSafely writes a device or pipe as given
constexpr int WRITE_NO_SYNC = 2;        // ... renames the new file in without waiting for the disk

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
// or pipe without WRITE_DEVICES in flags, is refused. WRITE_NO_SYNC renames
// the new file in without waiting for it to reach the disk. Returns 1 when the
// file holds the data, 0 (errno set, the old file unchanged) otherwise.
int WriteFileSafely(const char *path, const char *data, size_t size, int flags);

// The step the last WriteFileSafely took; after a failure, the one that
// failed ("creating the new file", "renaming the new file over the old
// one", ...), for a message beside errno.
extern const char *WriteStep;

// What stood at a path at one moment: enough to see that it changed.
struct FileStamp
{
    uint8_t Known; // 1 when a file stood there
    uint64_t Dev, Ino, Size;
    int64_t MtimeSec, MtimeNsec;
    uint8_t HasCrc; // 1 when Crc holds the CRC-32 of the file's bytes
    uint32_t Crc;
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

// Takes the CRC of the bytes of the set's own file into OwnFile.Stamp when
// it is not known yet (after a read), as long as the file still stands as
// it was read; otherwise leaves HasCrc 0.
void CompleteOwnVersion();

// Records path as the file the set belongs to, just saved with size bytes
// of data. Called by Save.
void NoteFileSaved(const char *path, const char *data, size_t size);

// 1 when two stamps are of one version of a file: size, modification time
// and the CRC of the bytes (where it is known) alike, wherever it lies.
int SameVersion(const FileStamp *a, const FileStamp *b);

constexpr int ASK_NONE = 0;      // nothing of value at path would be lost
constexpr int ASK_REPLACE = 1;   // another existing file than the set's own
constexpr int ASK_CHANGED = 2;   // the set's own file, changed on disk since
constexpr int ASK_NOT_WHOLE = 3; // the set's own file, which was not read whole

// Which question a save over path must ask first (one of ASK_...).
int SaveQuestion(const char *path);

/*==== files.cpp: per-user names and folders, whole writes ====*/

// A 64-bit key of a text (FNV-1a's steps from a start value of its own);
// names per-user files after a path.
uint64_t PathKey(const char *text);

// The absolute path of a file, its links resolved; for a file that does not
// exist yet, of its folder and then its name. Returns 0 when that fails.
int AbsolutePath(const char *path, char *out, size_t size);

// folder/NAME-KEY + suffix: NAME is the file's own name (letters, digits and
// ". _ -" kept, the rest as "_"), KEY the hex key of its absolute path.
// Returns 0 when the name does not fit.
int UserFileName(const char *absolute, const char *folder, const char *suffix, char *out,
                 size_t size);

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

// Writes all size bytes at the descriptor's position. Returns 1, or 0 with
// errno set (a full disk and a file size limit give ENOSPC and EFBIG).
int WriteAll(int fd, const void *data, size_t size);
