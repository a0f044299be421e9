// Shared by the fuzz targets. Every reader under test takes a file name, so
// each input goes to a scratch file of this process first; the scratch
// folder lives in memory (/dev/shm) when it can, and is removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>

// The path of a file named name in this process's scratch folder, or null
// when the folder could not be made.
const char *ScratchPath(const char *name);

// Writes size bytes of data to the scratch file name and returns its path,
// or null when it could not be written.
const char *WriteScratch(const char *name, const uint8_t *data, size_t size);

// The number of entries in this process's scratch folder.
int ScratchEntries();

// Reads a whole scratch file into buf (at most size bytes); returns the
// number of bytes read, or -1 when it could not be read.
long ReadScratch(const char *path, char *buf, size_t size);

// Stops the run with a message: libFuzzer keeps the input as a crash.
[[noreturn]] void FuzzFail(const char *what);

// Checks what must hold of the level set after reading any file: every text
// terminated inside its field, the defined levels a run from level 0, no
// surface, and cells holding only what a file can give. Fails the run
// otherwise.
void CheckLoadedSet();
