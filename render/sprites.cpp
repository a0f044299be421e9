// Placeholder until this part is built.
#include "render/render.h"
SprEntry Spr[SPRITE_COUNT];
SDL_Surface *SLevel, *SLives, *STime, *SNumbers;
void LoadSprite(SDL_Surface **, const char *, Uint8) {}
void LoadSprites() {}
void DrawSpr(SDL_Surface *, SDL_Surface *, int, int) {}
void R_Blit(SDL_Surface *, SDL_Surface *, int, int, int, int, int, int) {}
