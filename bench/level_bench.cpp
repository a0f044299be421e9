// The level file reader and writer against their floors.
//
// The reader's floor is reading the same file line by line with fgets and
// nothing else; the writer's floor is writing the same bytes with a single
// fwrite by the same safe route Save takes (a new file beside the target,
// flush, fsync, rename, then a sync of the folder). Both pairs run in one
// process with their repetitions interleaved, so the ratios hold on a
// noisy machine.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "bench/bench.h"

/*==== Reader ====*/

static void BM_LoadLevels(benchmark::State &state)
{
    const char *path = DenseFile();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(LoadLevels(path));
    }
}
BENCHMARK(BM_LoadLevels)->UseRealTime();

static void BM_LoadLevels_Floor(benchmark::State &state)
{
    const char *path = DenseFile();
    char line[255]; // the reader's piece: 254 characters and the terminator
    for (auto _ : state)
    {
        FILE *f = fopen(path, "r");
        while (fgets(line, sizeof line, f))
        {
            benchmark::DoNotOptimize(line[0]);
        }
        fclose(f);
    }
}
BENCHMARK(BM_LoadLevels_Floor)->UseRealTime();

/*==== Writer ====*/

// The bytes Save writes for the dense set.
static char *SavedBytes(size_t *size)
{
    static char *bytes = nullptr;
    static size_t length = 0;
    if (!bytes)
    {
        LoadLevels(DenseFile());
        FILE *f = open_memstream(&bytes, &length);
        WriteLevels(f);
        fclose(f);
    }
    *size = length;
    return bytes;
}

static void BM_Save(benchmark::State &state)
{
    LoadLevels(DenseFile());
    char path[300];
    ScratchPath(path, sizeof path, "save.lvl");
    for (auto _ : state)
    {
        if (!Save(path))
        {
            state.SkipWithError("Save failed");
            break;
        }
    }
}
BENCHMARK(BM_Save)->UseRealTime();

static void BM_Save_Floor(benchmark::State &state)
{
    size_t size = 0;
    const char *bytes = SavedBytes(&size);
    char path[300], temp[300];
    ScratchPath(path, sizeof path, "floor.lvl");
    for (auto _ : state)
    {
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
}
BENCHMARK(BM_Save_Floor)->UseRealTime();

// The writer's own work without the disk: formatting the set into a stream
// that discards it, against one fwrite of the same bytes there.
static void BM_WriteLevels(benchmark::State &state)
{
    LoadLevels(DenseFile());
    FILE *f = fopen("/dev/null", "w");
    for (auto _ : state)
    {
        WriteLevels(f);
        fflush(f);
    }
    fclose(f);
}
BENCHMARK(BM_WriteLevels)->UseRealTime();

static void BM_WriteLevels_Floor(benchmark::State &state)
{
    size_t size = 0;
    const char *bytes = SavedBytes(&size);
    FILE *f = fopen("/dev/null", "w");
    for (auto _ : state)
    {
        fwrite(bytes, 1, size, f);
        fflush(f);
    }
    fclose(f);
}
BENCHMARK(BM_WriteLevels_Floor)->UseRealTime();
