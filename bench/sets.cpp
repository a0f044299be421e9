// Level sets and scratch files for the benchmarks.
//
// The measured set is the heaviest the editor can hold: 100 defined levels,
// every cell with both elements, every text field used. It is written once
// into a scratch folder by the editor's own writer, so the reader and the
// writer are measured on exactly the bytes they produce.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <ftw.h>
#include <unistd.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "bench/bench.h"
#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

#ifndef DATA_DIR
#define DATA_DIR "data"
#endif

static char Scratch[256] = "";
static char Dense[300] = "";

static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

static void RemoveScratch()
{
    if (Scratch[0])
    {
        nftw(Scratch, RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
    }
}

const char *ScratchDir()
{
    if (!Scratch[0])
    {
        const char *tmp = getenv("TMPDIR");
        FormatText(Scratch, sizeof Scratch, "%s/ostrel-bench-XXXXXX", tmp && tmp[0] ? tmp : "/tmp");
        if (!mkdtemp(Scratch))
        {
            fprintf(stderr, "cannot make a scratch folder\n");
            exit(1);
        }
        atexit(RemoveScratch);
    }
    return Scratch;
}

void ScratchPath(char *out, size_t size, const char *name)
{
    FormatText(out, size, "%s/%s", ScratchDir(), name);
}

// Element codes to paint with: the palettes' entries past "None", or a few
// fixed codes while the palettes are still empty.
static int PaletteCodes(const MenuRec *menu, Uint8 *sprites, char *types, int max)
{
    int n = 0;
    for (int i = 1; i < menu->Count && n < max; i++)
    {
        sprites[n] = menu->Items[i].Sprite;
        types[n] = menu->Items[i].Type;
        n++;
    }
    return n;
}

// The shipped background names, so that activations compose real images.
static int ReadBackgrounds(char names[][BACKGROUND_SIZE], int max)
{
    char path[300];
    FormatText(path, sizeof path, "%s/bgimages.txt", DATA_DIR);
    FILE *f = fopen(path, "r");
    if (!f)
    {
        return 0;
    }
    int n = 0;
    char line[255];
    while (n < max && ReadTrimmedLine(f, line, sizeof line))
    {
        if (line[0])
        {
            CopyText(names[n++], BACKGROUND_SIZE, line);
        }
    }
    fclose(f);
    return n;
}

void FillDenseSet()
{
    FillMenus();
    Uint8 fgS[MENU_ITEMS], bgS[MENU_ITEMS];
    char fgT[MENU_ITEMS], bgT[MENU_ITEMS];
    int fgN = PaletteCodes(&M_Fg, fgS, fgT, MENU_ITEMS);
    int bgN = PaletteCodes(&M_Bg, bgS, bgT, MENU_ITEMS);
    if (fgN == 0)
    {
        fgS[0] = 'X', fgT[0] = 'X', fgS[1] = 'c', fgT[1] = 'c', fgN = 2;
    }
    if (bgN == 0)
    {
        bgS[0] = '#', bgT[0] = '#', bgS[1] = 'T', bgT[1] = 'T', bgN = 2;
    }
    static char backgrounds[32][BACKGROUND_SIZE];
    int bgCount = ReadBackgrounds(backgrounds, 32);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        LvlRec *rec = &Lvl[i];
        SDL_Surface *keep = rec->BgSurf;
        ReaderReset(rec);
        rec->BgSurf = keep;
        rec->Defined = 1;
        FormatText(rec->Name, sizeof rec->Name, "Dense level %d with every cell in use", i);
        FormatText(rec->Password, sizeof rec->Password, "pw%07d", i);
        rec->Deadline = 100 + i * 9;
        if (bgCount > 0)
        {
            CopyText(rec->Background, sizeof rec->Background, backgrounds[i % bgCount]);
        }
        for (int m = 0; m < MSG_COUNT; m++)
        {
            FormatText(rec->Msg[m], sizeof rec->Msg[m], "Message %d of level %d: mind the crates",
                       m, i);
        }
        for (int x = 0; x < BOARD_W; x++)
        {
            for (int y = 0; y < BOARD_H; y++)
            {
                LvlCell *c = &rec->Cells[x][y];
                int k = i + x * BOARD_H + y;
                c->FgSprite = fgS[k % fgN];
                c->FgType = fgT[k % fgN];
                c->BgSprite = bgS[(k / 3) % bgN];
                c->BgType = bgT[(k / 3) % bgN];
                c->Effector = (int8_t)(k % 10);
                c->MsgId = (int8_t)(k % 7 == 0 ? k % 10 : -1);
            }
        }
    }
}

const char *DenseFile()
{
    if (!Dense[0])
    {
        ScratchPath(Dense, sizeof Dense, "dense.lvl");
        FillDenseSet();
        if (!Save(Dense))
        {
            fprintf(stderr, "cannot write %s\n", Dense);
            exit(1);
        }
    }
    return Dense;
}

void EnterDataDir()
{
    if (chdir(DATA_DIR) != 0)
    {
        fprintf(stderr, "cannot enter %s\n", DATA_DIR);
        exit(1);
    }
}

// The dummy display of the tests, or a real window on the X display when
// OSTREL_BENCH_WINDOW is set, where every update reaches the server.
static void OpenScreen()
{
    if (!getenv("OSTREL_BENCH_WINDOW"))
    {
        OpenTestScreen();
        return;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) < 0)
    {
        fprintf(stderr, "no X display: %s\n", SDL_GetError());
        exit(1);
    }
    EnterDataDir();
    WIDTH = 440;
    HEIGHT = 410;
    VIDEO_INIT();
    SDL_SetEventFilter(E_FILTER);
    SDL_EnableKeyRepeat(0, 0);
    SDL_EnableUNICODE(1);
}

void OpenEditorScreen(const char *levelFile)
{
    OpenScreen();
    ResetEditorState();
    LoadSprites();
    OpenSet(levelFile);
    CreateShadeLayer();
    FillMenus();
    FillTxtMenus();
}

void SelectDensePaint()
{
    M_Fg.Sel = M_Fg.Count > 1 ? 1 : 0;
    for (int i = 1; i < M_Fg.Count; i++)
    {
        if (M_Fg.Items[i].Sprite == 'X')
        {
            M_Fg.Sel = i;
        }
    }
    M_Bg.Sel = M_Bg.Count > 1 ? 1 : 0;
}

double NowSeconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

double Percentile(double *samples, int n, double p)
{
    if (n <= 0)
    {
        return 0;
    }
    std::sort(samples, samples + n);
    int i = (int)(p * (n - 1) + 0.5);
    return samples[std::min(std::max(i, 0), n - 1)];
}
