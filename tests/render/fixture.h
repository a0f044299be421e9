// Shared by the rendering tests: the shipped artwork loaded once, the shade
// layer at a chosen alpha, plain test images of one colour, and a fixture
// level that holds every element the sprite table knows, some cells moved
// by offsets and the labels T0 to T9 (what the golden image draws).
#pragma once

#include <cstring>

#include "app/app.h"
#include "render/render.h"
#include "support/support.h"

// Loads the shipped images into the sprite table, once per process: the
// table keeps them for the run, as the editor does.
static inline void LoadArtOnce()
{
    static int loaded = 0;
    static SprEntry art[SPRITE_COUNT];
    static SDL_Surface *status[4];
    if (!loaded)
    {
        LoadSprites();
        memcpy(art, Spr, sizeof Spr);
        status[0] = SLevel;
        status[1] = SLives;
        status[2] = STime;
        status[3] = SNumbers;
        loaded = 1;
    }
    memcpy(Spr, art, sizeof Spr);
    SLevel = status[0];
    SLives = status[1];
    STime = status[2];
    SNumbers = status[3];
}

// Sets Shades, with a shade layer made as start-up makes it.
static inline void UseShades(Uint8 alpha)
{
    Shades = alpha;
    if (alpha == 0)
    {
        return;
    }
    if (!Sh)
    {
        CreateShadeLayer();
    }
    SDL_SetAlpha(Sh, SDL_SRCALPHA, alpha);
}

// A w x h image of one colour in the screen's format; free it yourself.
static inline SDL_Surface *PlainImage(int w, int h, Uint8 r, Uint8 g, Uint8 b)
{
    const SDL_PixelFormat *f = screen->format;
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, f->Rmask, f->Gmask, f->Bmask, 0);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, r, g, b));
    return s;
}

// A copy of the board area of the screen (400x400); free it yourself.
static inline SDL_Surface *CopyBoard()
{
    SDL_Surface *s = PlainImage(400, 400, 0, 0, 0);
    SDL_Rect area = {0, 0, 400, 400};
    SDL_BlitSurface(screen, &area, s, nullptr);
    return s;
}

// Foreground and background of each row, one character a cell. A digit 1
// to 8 stands for the byte of that value (explosion, burnt floor, fire).
static const char *const SHOWCASE_FG[BOARD_H] = {
    "XXXXXXXXXXXXXXXXXXXX", //
    "X  c   x    o    B X", //
    "X cc   x  O   o    X", //
    "X      xxxxx       X", //
    "X  XXX       XXX   X", //
    "X  X c   B     X   X", //
    "X  X   OOO     X c X", //
    "X      ooo         X", //
    "Xxxxx         xxxxxX", //
    "X    123   5678    X", //
    "X                  X", //
    "X  B     cc     c  X", //
    "X XX   X     X  XX X", //
    "X  c   X ccc X     X", //
    "X      XXXXXXX  o  X", //
    "X  O            B  X", //
    "X   ccc    xxx     X", //
    "X o      B      O  X", //
    "X                  X", //
    "XXXXXXXXXXXXXXXXXXXX", //
};
static const char *const SHOWCASE_BG[BOARD_H] = {
    "                    ", //
    " *       ###        ", //
    "         ###   %%%  ", //
    "               %%%  ", //
    "                    ", //
    "     &&&       TT   ", //
    "     &&&            ", //
    "                @@@ ", //
    "                @@@ ", //
    "    444    &&&&     ", //
    "  %  4  ##  &&  T   ", //
    "  %     ##          ", //
    "                    ", //
    "        ###    @    ", //
    "  T                 ", //
    "       ####         ", //
    "       ####    &&&  ", //
    "                &&  ", //
    "   #   +        *   ", //
    "                    ", //
};

// Where the labels go, T0 to T9 in order, and the cells moved by offsets.
static const int SHOWCASE_LABELS[MSG_COUNT][2] = {{1, 1},   {3, 1},  {17, 1},  {9, 5},  {2, 10},
                                                  {10, 11}, {7, 18}, {16, 10}, {3, 15}, {17, 18}};
static const int SHOWCASE_OFFSETS[][4] = {
    {3, 11, 6, 0},   // the BEM on its way right
    {16, 14, 0, -7}, // a barrel rolling up
    {6, 16, -5, 3},  // a crate pushed left and down
};

static inline uint8_t ShowcaseCode(char c)
{
    return (c >= '1' && c <= '8') ? (uint8_t)(c - '0') : (uint8_t)c;
}

// Fills rec with the showcase level: a defined level named "Showcase".
static inline void FillShowcase(LvlRec *rec)
{
    memset(rec, 0, sizeof *rec);
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            LvlCell *c = &rec->Cells[x][y];
            BlankCell(c);
            c->FgSprite = ShowcaseCode(SHOWCASE_FG[y][x]);
            c->FgType = (char)c->FgSprite;
            c->BgSprite = ShowcaseCode(SHOWCASE_BG[y][x]);
            c->BgType = (char)c->BgSprite;
        }
    }
    for (int i = 0; i < MSG_COUNT; i++)
    {
        rec->Cells[SHOWCASE_LABELS[i][0]][SHOWCASE_LABELS[i][1]].MsgId = (int8_t)i;
    }
    for (const auto &o : SHOWCASE_OFFSETS)
    {
        rec->Cells[o[0]][o[1]].OffX = (int8_t)o[2];
        rec->Cells[o[0]][o[1]].OffY = (int8_t)o[3];
    }
    CopyText(rec->Name, sizeof rec->Name, "Showcase");
    rec->Deadline = 245;
    rec->Defined = 1;
}
