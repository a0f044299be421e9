// The level file reader and writer against their floors.
//
// The reader's floor is reading the same file line by line with fgets and
// nothing else; the writer's floor is writing the same bytes with a single
// fwrite by the same safe route Save takes (a new file beside the target,
// flush, fsync, rename, then a sync of the folder). Each pair is timed side
// by side, round by round, so the ratios hold on a noisy machine.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "level/history.h"
#include "level/levelfile.h"
#include "bench/bench.h"

/*==== Reader ====*/

static void ReadByLines(const char *path)
{
    char line[255]; // the reader's piece: 254 characters and the terminator
    FILE *f = fopen(path, "r");
    while (fgets(line, sizeof line, f))
    {
        benchmark::DoNotOptimize(line[0]);
    }
    fclose(f);
}

static void BM_LoadLevels(benchmark::State &state)
{
    const char *path = DenseFile();
    RunPaired(
        state, [&] { benchmark::DoNotOptimize(OpenSet(path)); }, [&] { ReadByLines(path); });
}
BENCHMARK(BM_LoadLevels)->UseManualTime();

/*==== Writer ====*/

// The bytes Save writes for the dense set.
static char *SavedBytes(size_t *size)
{
    static char *bytes = nullptr;
    static size_t length = 0;
    if (!bytes)
    {
        OpenSet(DenseFile());
        FILE *f = open_memstream(&bytes, &length);
        WriteLevels(f);
        fclose(f);
    }
    *size = length;
    return bytes;
}

// One fwrite of the bytes by the safe route.
static void WriteSafely(const char *bytes, size_t size, const char *path)
{
    char temp[300];
    ScratchPath(temp, sizeof temp, ".floor.lvl.save-XXXXXX");
    int fd = mkstemp(temp);
    FILE *f = fdopen(fd, "w");
    fwrite(bytes, 1, size, f);
    fflush(f);
    fsync(fd);
    fclose(f);
    rename(temp, path);
    int dir = open(ScratchDir(), O_RDONLY | O_DIRECTORY);
    fsync(dir);
    close(dir);
}

static void BM_Save(benchmark::State &state)
{
    size_t size = 0;
    const char *bytes = SavedBytes(&size);
    OpenSet(DenseFile());
    char path[300], floorPath[300];
    ScratchPath(path, sizeof path, "save.lvl");
    ScratchPath(floorPath, sizeof floorPath, "floor.lvl");
    int failed = 0;
    RunPaired(
        state, [&] { failed |= !Save(path); }, [&] { WriteSafely(bytes, size, floorPath); });
    if (failed)
    {
        state.SkipWithError("Save failed");
    }
}
BENCHMARK(BM_Save)->UseManualTime();

// The writer's own work without the disk: formatting the set into a memory
// stream, against one fwrite of the same bytes into the same stream.
static void BM_WriteLevels(benchmark::State &state)
{
    size_t size = 0;
    const char *bytes = SavedBytes(&size);
    OpenSet(DenseFile());
    std::vector<char> memory(size + 4096);
    FILE *f = fmemopen(memory.data(), memory.size(), "w");
    RunPaired(
        state,
        [&]
        {
            rewind(f);
            WriteLevels(f);
            fflush(f);
        },
        [&]
        {
            rewind(f);
            fwrite(bytes, 1, size, f);
            fflush(f);
        });
    fclose(f);
}
BENCHMARK(BM_WriteLevels)->UseManualTime();
