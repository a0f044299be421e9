// The keyed blit with a per-surface alpha gives the bytes of the library's
// own blit: random pictures with key-coloured pixels strewn in, blitted
// over random targets, at every depth a screen can have, for the alpha
// values around each edge of the blend and the library's half-way case,
// clipped and unclipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "render/render.h"

namespace
{

struct Depth
{
    const char *Name;
    int Bits;
    Uint32 R, G, B;
};

const Depth DEPTHS[] = {
    {"32-bit 888", 32, 0xff0000, 0xff00, 0xff}, {"32-bit BGR", 32, 0xff, 0xff00, 0xff0000},
    {"24-bit", 24, 0xff0000, 0xff00, 0xff},     {"16-bit 565", 16, 0xf800, 0x7e0, 0x1f},
    {"15-bit 555", 15, 0x7c00, 0x3e0, 0x1f},
};

const Uint8 ALPHAS[] = {0, 1, 127, 128, 129, 200, 254, 255};

SDL_Surface *RandomSurface(const Depth &d, int w, int h, unsigned *seed)
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, d.Bits, d.R, d.G, d.B, 0);
    Uint32 key = SDL_MapRGB(s->format, 255, 0, 255);
    SDL_LockSurface(s);
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            Uint32 v = rand_r(seed) % 4 == 0 ? key
                                             : SDL_MapRGB(s->format, (Uint8)rand_r(seed),
                                                          (Uint8)rand_r(seed), (Uint8)rand_r(seed));
            Uint8 *p = (Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
            memcpy(p, &v, s->format->BytesPerPixel); // little-endian machine
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

SDL_Surface *Copy(SDL_Surface *s)
{
    return SDL_ConvertSurface(s, s->format, SDL_SWSURFACE);
}

int SameBytes(SDL_Surface *a, SDL_Surface *b)
{
    int row = a->w * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; y++)
    {
        if (memcmp((Uint8 *)a->pixels + y * a->pitch, (Uint8 *)b->pixels + y * b->pitch,
                   (size_t)row) != 0)
        {
            return 0;
        }
    }
    return 1;
}

TEST(Blend, GivesTheLibrarysBytesAtEveryDepthAndAlpha)
{
    SDL_Init(SDL_INIT_VIDEO);
    unsigned seed = 5;
    for (const Depth &d : DEPTHS)
    {
        for (Uint8 alpha : ALPHAS)
        {
            for (int round = 0; round < 12; round++)
            {
                SDL_Surface *image =
                    RandomSurface(d, 1 + rand_r(&seed) % 40, 1 + rand_r(&seed) % 40, &seed);
                SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 255, 0, 255));
                SDL_SetAlpha(image, SDL_SRCALPHA, alpha);
                SDL_Surface *ours = RandomSurface(d, 48, 48, &seed);
                SDL_Surface *theirs = Copy(ours);
                // Half the rounds with a clip rectangle that cuts the image.
                if (round % 2)
                {
                    SDL_Rect clip = {(Sint16)(rand_r(&seed) % 30), (Sint16)(rand_r(&seed) % 30),
                                     (Uint16)(1 + rand_r(&seed) % 30),
                                     (Uint16)(1 + rand_r(&seed) % 30)};
                    SDL_SetClipRect(ours, &clip);
                    SDL_SetClipRect(theirs, &clip);
                }
                int x = (int)(rand_r(&seed) % 60) - 20, y = (int)(rand_r(&seed) % 60) - 20;
                SDL_Rect at = {(Sint16)x, (Sint16)y, 0, 0};
                SDL_BlitSurface(image, nullptr, theirs, &at);
                DrawSpr(image, ours, x, y);
                EXPECT_TRUE(SameBytes(ours, theirs))
                    << d.Name << ", alpha " << (int)alpha << ", round " << round;
                SDL_FreeSurface(image);
                SDL_FreeSurface(ours);
                SDL_FreeSurface(theirs);
            }
        }
    }
}

// The pictures it leaves to the library: the key run-length encoded, an
// alpha channel, another format than the target's.
TEST(Blend, LeavesOtherKindsToTheLibrary)
{
    SDL_Init(SDL_INIT_VIDEO);
    unsigned seed = 9;
    const Depth &d = DEPTHS[0];
    SDL_Surface *target = RandomSurface(d, 8, 8, &seed);
    SDL_Surface *rle = RandomSurface(d, 4, 4, &seed);
    SDL_SetColorKey(rle, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
    SDL_SetAlpha(rle, SDL_SRCALPHA | SDL_RLEACCEL, 100);
    SDL_Surface *channel =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
    SDL_SetColorKey(channel, SDL_SRCCOLORKEY, 0);
    SDL_SetAlpha(channel, SDL_SRCALPHA, 100);
    SDL_Surface *other = RandomSurface(DEPTHS[3], 4, 4, &seed);
    SDL_SetColorKey(other, SDL_SRCCOLORKEY, 0);
    SDL_SetAlpha(other, SDL_SRCALPHA, 100);
    for (SDL_Surface *s : {rle, channel, other})
    {
        EXPECT_EQ(BlendKeyed(s, target, 0, 0), 0);
        SDL_FreeSurface(s);
    }
    SDL_FreeSurface(target);
}

} // namespace
