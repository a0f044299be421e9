// Rendering: the sprite table, the board view and level activation.
#pragma once

#include <SDL.h>

#include "level/level.h"

/*==== sprites.cpp: the sprite table and the two blits ====*/

// One sprite code's pictures; either may be absent (null).
struct SprEntry
{
    SDL_Surface *Img;   // drawn on the board and in the palettes
    SDL_Surface *Shade; // drawn into the shade layer
};

constexpr int SPRITE_COUNT = 256;

extern SprEntry Spr[SPRITE_COUNT]; // indexed by sprite code; loaded once
extern SDL_Surface *SLevel;        // label in front of the level number
extern SDL_Surface *SLives;        // loaded, never drawn
extern SDL_Surface *STime;         // label in front of the time limit
extern SDL_Surface *SNumbers;      // digit strip: glyph d at x 11*d, 11x15

// Loads one image into *slot with the magenta key and, when alpha is not 0,
// that per-surface alpha, in the display format. A file that does not load
// is reported on stderr and leaves the slot null.
void LoadSprite(SDL_Surface **slot, const char *path, Uint8 alpha);

// Empties the table, enters the data directory and loads every image.
void LoadSprites();

// Blits the whole image with its top-left corner at (x, y). Null draws nothing.
void DrawSpr(SDL_Surface *image, SDL_Surface *target, int x, int y);

// Blits the rectangle (sx, sy, w, h) of the image to (dx, dy). Null draws nothing.
void R_Blit(SDL_Surface *image, SDL_Surface *target, int sx, int sy, int w, int h, int dx,
            int dy);

/*==== board.cpp: the board view ====*/

// Draws the current level onto screen and pushes the board area (400x400).
void DrawGame();

/*==== activate.cpp: level activation and the composed background ====*/

// Makes a level current: caption, blank contents for a record never entered,
// its background surface made once and composed anew. A value outside 0..99
// is ignored and leaves the current level as it is.
void SetLevel(int level);

// Sets the window caption from the current level's name and password.
void SetCaption();

// Composes rec's background surface: its Background image tiled, or dark
// grey when that does not load. Does nothing without a surface.
void ComposeBackground(LvlRec *rec);
