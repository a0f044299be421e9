// The level records and the bounded text helpers every layer uses.
//
// Sections:
//   text.cpp      bounded copies and formats (the unbounded calls refused)
//   checksum.cpp  the CRC-32 of a run of bytes
//   levelset.cpp  the level record, the level set and its resets
//
// This header needs no display: the surface a record owns is only declared,
// so the level code and its tests build and run without SDL.
#pragma once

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

// 1 when the 64 bytes at a and b agree. The eight words are compared all
// at once, with no branch, which the compiler turns into vector compares:
// the undo history and the board view find the changed parts of a level
// record this way.
inline int SameBlock64(const void *a, const void *b)
{
    uint64_t x[8], y[8], d = 0;
    memcpy(x, a, sizeof x);
    memcpy(y, b, sizeof y);
    for (int k = 0; k < 8; k++)
    {
        d |= x[k] ^ y[k];
    }
    return d == 0;
}

// The unbounded calls are refused: every copy states its destination size.
extern "C" char *strcpy(char *, const char *) noexcept __attribute__((deprecated("use CopyText")));
extern "C" char *strcat(char *, const char *) noexcept __attribute__((deprecated("use CopyText")));
extern "C" int sprintf(char *, const char *, ...) noexcept
    __attribute__((deprecated("use FormatText")));

/*==== checksum.cpp: the CRC-32 of a run of bytes ====*/

// The CRC-32 (as zlib's crc32 computes it) of len bytes, going on from the
// CRC crc of the bytes before them (0 for none): the CRC of a file read in
// blocks is the CRC of its blocks in turn.
uint32_t Crc32(uint32_t crc, const void *data, size_t len);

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
