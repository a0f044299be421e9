// The keyed blit with a per-surface alpha gives the bytes of the library's
// own blit: random pictures with key-coloured pixels strewn in, blitted
// over random targets, at every depth a screen can have, for the alpha
// values around each edge of the blend and the library's half-way case,
// clipped and unclipped.
#include <SDL_gfxPrimitives.h>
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

// A random picture with key-coloured pixels strewn in. With spare set, the
// bits of a pixel that no channel uses are random too, as the junk of
// earlier blends leaves them (a key pixel with such bits is no key).
SDL_Surface *RandomSurface(const Depth &d, int w, int h, unsigned *seed, int spare = 0)
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, d.Bits, d.R, d.G, d.B, 0);
    Uint32 key = SDL_MapRGB(s->format, 255, 0, 255);
    Uint32 unused = ~(d.R | d.G | d.B);
    SDL_LockSurface(s);
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            Uint32 v = rand_r(seed) % 4 == 0 ? key
                                             : SDL_MapRGB(s->format, (Uint8)rand_r(seed),
                                                          (Uint8)rand_r(seed), (Uint8)rand_r(seed));
            if (spare && rand_r(seed) % 2)
            {
                v |= (Uint32)rand_r(seed) & unused;
            }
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

// One keyed picture with alpha blitted by the library and by DrawSpr over
// the same random target, clipped in half the rounds; 1 when the bytes
// agree.
int BlendsAlike(const Depth &d, Uint8 alpha, int round, unsigned *seed)
{
    SDL_Surface *image =
        RandomSurface(d, 1 + rand_r(seed) % 40, 1 + rand_r(seed) % 40, seed, round % 3 == 0);
    SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 255, 0, 255));
    SDL_SetAlpha(image, SDL_SRCALPHA, alpha);
    SDL_Surface *ours = RandomSurface(d, 48, 48, seed, round % 3 != 2);
    SDL_Surface *theirs = Copy(ours);
    if (round % 2)
    {
        SDL_Rect clip = {(Sint16)(rand_r(seed) % 30), (Sint16)(rand_r(seed) % 30),
                         (Uint16)(1 + rand_r(seed) % 30), (Uint16)(1 + rand_r(seed) % 30)};
        SDL_SetClipRect(ours, &clip);
        SDL_SetClipRect(theirs, &clip);
    }
    int x = (int)(rand_r(seed) % 60) - 20, y = (int)(rand_r(seed) % 60) - 20;
    SDL_Rect at = {(Sint16)x, (Sint16)y, 0, 0};
    SDL_BlitSurface(image, nullptr, theirs, &at);
    DrawSpr(image, ours, x, y);
    int same = SameBytes(ours, theirs);
    SDL_FreeSurface(image);
    SDL_FreeSurface(ours);
    SDL_FreeSurface(theirs);
    return same;
}

// Every loop the processor can run: one pixel, four and eight at a time
// (the widths up to 40 leave every kind of tail).
TEST(Blend, GivesTheLibrarysBytesAtEveryDepthAndAlpha)
{
    SDL_Init(SDL_INIT_VIDEO);
    unsigned seed = 5;
    for (int lanes : {1, 4, 8})
    {
        if (!UseBlendLanes(lanes))
        {
            continue; // no AVX2 here
        }
        for (const Depth &d : DEPTHS)
        {
            for (Uint8 alpha : ALPHAS)
            {
                for (int round = 0; round < 12; round++)
                {
                    EXPECT_TRUE(BlendsAlike(d, alpha, round, &seed))
                        << d.Name << ", alpha " << (int)alpha << ", round " << round << ", "
                        << lanes << " lanes";
                }
            }
        }
    }
    UseBlendLanes(8) || UseBlendLanes(4);
}

// Every pair of a source and a destination channel, at every alpha: the
// wrap of the lowest channel and the rounding at each edge, in whole rows
// of each loop.
TEST(Blend, GivesTheLibrarysBytesForEveryChannelPair)
{
    SDL_Init(SDL_INIT_VIDEO);
    const Depth &d = DEPTHS[0];
    SDL_Surface *image = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 32, d.R, d.G, d.B, 0);
    SDL_Surface *ours = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 32, d.R, d.G, d.B, 0);
    for (int y = 0; y < 256; y++)
    {
        for (int x = 0; x < 256; x++)
        {
            // Each channel of the source runs over x and the target's over
            // y, in a different order per channel.
            Uint32 *s = (Uint32 *)((Uint8 *)image->pixels + y * image->pitch) + x;
            Uint32 *t = (Uint32 *)((Uint8 *)ours->pixels + y * ours->pitch) + x;
            *s = (Uint32)(x << 16 | (255 - x) << 8 | x);
            *t = (Uint32)(y << 16 | y << 8 | (255 - y));
        }
    }
    SDL_SetColorKey(image, SDL_SRCCOLORKEY, 0xff00ff);
    for (int lanes : {1, 4, 8})
    {
        for (int alpha = 1; alpha < 255 && UseBlendLanes(lanes); alpha++)
        {
            SDL_SetAlpha(image, SDL_SRCALPHA, (Uint8)alpha);
            SDL_Surface *theirs = Copy(ours);
            SDL_Surface *mine = Copy(ours);
            SDL_BlitSurface(image, nullptr, theirs, nullptr);
            DrawSpr(image, mine, 0, 0);
            EXPECT_TRUE(SameBytes(mine, theirs)) << "alpha " << alpha << ", " << lanes << " lanes";
            SDL_FreeSurface(theirs);
            SDL_FreeSurface(mine);
        }
    }
    UseBlendLanes(8) || UseBlendLanes(4);
    SDL_FreeSurface(image);
    SDL_FreeSurface(ours);
}

// An opaque picture of the target's format is copied byte for byte, spare
// bits and all, clipped as the library clips it; one with a key, a blend
// or another format is left to the library.
TEST(Blend, CopiesOpaquePicturesAsTheLibraryDoes)
{
    SDL_Init(SDL_INIT_VIDEO);
    unsigned seed = 7;
    for (const Depth &d : DEPTHS)
    {
        for (int round = 0; round < 24; round++)
        {
            SDL_Surface *image =
                RandomSurface(d, 1 + rand_r(&seed) % 60, 1 + rand_r(&seed) % 60, &seed, 1);
            if (round % 3 == 0)
            {
                SDL_SetAlpha(image, SDL_SRCALPHA, SDL_ALPHA_OPAQUE); // still a copy
            }
            SDL_Surface *ours = RandomSurface(d, 48, 48, &seed, 1);
            SDL_Surface *theirs = Copy(ours);
            if (round % 2)
            {
                SDL_Rect clip = {(Sint16)(rand_r(&seed) % 30), (Sint16)(rand_r(&seed) % 30),
                                 (Uint16)(1 + rand_r(&seed) % 30),
                                 (Uint16)(1 + rand_r(&seed) % 30)};
                SDL_SetClipRect(ours, &clip);
                SDL_SetClipRect(theirs, &clip);
            }
            int x = (int)(rand_r(&seed) % 90) - 40, y = (int)(rand_r(&seed) % 90) - 40;
            SDL_Rect at = {(Sint16)x, (Sint16)y, 0, 0};
            SDL_BlitSurface(image, nullptr, theirs, &at);
            EXPECT_EQ(CopyOpaque(image, ours, x, y), 1) << d.Name;
            EXPECT_TRUE(SameBytes(ours, theirs)) << d.Name << ", round " << round;
            SDL_FreeSurface(image);
            SDL_FreeSurface(ours);
            SDL_FreeSurface(theirs);
        }
    }
    SDL_Surface *target = RandomSurface(DEPTHS[0], 8, 8, &seed);
    SDL_Surface *keyed = RandomSurface(DEPTHS[0], 4, 4, &seed);
    SDL_SetColorKey(keyed, SDL_SRCCOLORKEY, 0);
    SDL_Surface *blended = RandomSurface(DEPTHS[0], 4, 4, &seed);
    SDL_SetAlpha(blended, SDL_SRCALPHA, 100);
    SDL_Surface *other = RandomSurface(DEPTHS[1], 4, 4, &seed);
    SDL_Surface *bytes = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 8, 0, 0, 0, 0);
    SDL_Surface *bytesTarget = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 8, 0, 0, 0, 0);
    EXPECT_EQ(CopyOpaque(bytes, bytesTarget, 0, 0), 0);
    EXPECT_EQ(CopyOpaque(target, target, 0, 0), 0);
    for (SDL_Surface *s : {keyed, blended, other, bytes, bytesTarget})
    {
        EXPECT_EQ(CopyOpaque(s, target, 0, 0), 0);
        SDL_FreeSurface(s);
    }
    SDL_FreeSurface(target);
}

// A random clip rectangle on both targets in odd rounds.
void MaybeClip(int round, SDL_Surface *a, SDL_Surface *b, unsigned *seed)
{
    if (round % 2)
    {
        SDL_Rect clip = {(Sint16)(rand_r(seed) % 30), (Sint16)(rand_r(seed) % 30),
                         (Uint16)(1 + rand_r(seed) % 30), (Uint16)(1 + rand_r(seed) % 30)};
        SDL_SetClipRect(a, &clip);
        SDL_SetClipRect(b, &clip);
    }
}

// A keyed picture without blend, as the sprites and shades are loaded: run-
// length encoding asked for in half the rounds, which the library then
// uses and which copies the spare bits along; alpha 255 in some.
TEST(Blend, CopiesKeyedPicturesAsTheLibraryDoes)
{
    SDL_Init(SDL_INIT_VIDEO);
    unsigned seed = 11;
    for (int lanes : {1, 4, 8})
    {
        for (const Depth &d : DEPTHS)
        {
            for (int round = 0; round < 24 && UseBlendLanes(lanes); round++)
            {
                SDL_Surface *picture =
                    RandomSurface(d, 1 + rand_r(&seed) % 40, 1 + rand_r(&seed) % 40, &seed, 1);
                SDL_Surface *image = Copy(picture);
                SDL_Surface *libraries = Copy(picture);
                Uint32 flags = SDL_SRCCOLORKEY | (round % 4 < 2 ? SDL_RLEACCEL : 0);
                for (SDL_Surface *s : {image, libraries})
                {
                    SDL_SetColorKey(s, flags, SDL_MapRGB(s->format, 255, 0, 255));
                    if (round % 3 == 0)
                    {
                        SDL_SetAlpha(s, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
                    }
                }
                SDL_Surface *ours = RandomSurface(d, 48, 48, &seed, 1);
                SDL_Surface *theirs = Copy(ours);
                MaybeClip(round, ours, theirs, &seed);
                int x = (int)(rand_r(&seed) % 60) - 20, y = (int)(rand_r(&seed) % 60) - 20;
                SDL_Rect at = {(Sint16)x, (Sint16)y, 0, 0};
                SDL_BlitSurface(libraries, nullptr, theirs, &at);
                EXPECT_EQ(CopyKeyed(image, ours, x, y), 1) << d.Name;
                EXPECT_TRUE(SameBytes(ours, theirs))
                    << d.Name << ", round " << round << ", " << lanes << " lanes";
                for (SDL_Surface *s : {picture, image, libraries, ours, theirs})
                {
                    SDL_FreeSurface(s);
                }
            }
        }
    }
    UseBlendLanes(8) || UseBlendLanes(4);
    // Once the library has encoded a picture, only it can draw it.
    unsigned again = 3;
    SDL_Surface *image = RandomSurface(DEPTHS[0], 8, 8, &again);
    SDL_Surface *target = RandomSurface(DEPTHS[0], 8, 8, &again);
    SDL_SetColorKey(image, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0xff00ff);
    SDL_BlitSurface(image, nullptr, target, nullptr);
    EXPECT_EQ(CopyKeyed(image, target, 0, 0), 0);
    SDL_FreeSurface(image);
    SDL_FreeSurface(target);
}

// A target for a box: one of the depths, random with spare bits, or past
// them an 8-bit surface; made twice alike from the same seed.
SDL_Surface *BoxTarget(size_t depth, unsigned seed)
{
    if (depth < sizeof DEPTHS / sizeof DEPTHS[0])
    {
        return RandomSurface(DEPTHS[depth], 48, 48, &seed, 1);
    }
    return SDL_CreateRGBSurface(SDL_SWSURFACE, 48, 48, 8, 0, 0, 0, 0);
}

// The opaque box of the drawing library, corners in either order, on the
// edge, outside, and a single row, column or pixel, clipped or not, at
// every depth and on an 8-bit surface.
TEST(Blend, FillsBoxesAsTheDrawingLibraryDoes)
{
    SDL_Init(SDL_INIT_VIDEO);
    unsigned seed = 13;
    for (size_t depth = 0; depth <= sizeof DEPTHS / sizeof DEPTHS[0]; depth++)
    {
        for (int round = 0; round < 60; round++)
        {
            unsigned content = (unsigned)rand_r(&seed);
            SDL_Surface *ours = BoxTarget(depth, content);
            SDL_Surface *theirs = BoxTarget(depth, content);
            MaybeClip(round, ours, theirs, &seed);
            int x1 = (int)(rand_r(&seed) % 70) - 10, y1 = (int)(rand_r(&seed) % 70) - 10;
            int x2 = round % 5 == 0 ? x1 : (int)(rand_r(&seed) % 70) - 10;
            int y2 = round % 7 == 0 ? y1 : (int)(rand_r(&seed) % 70) - 10;
            Uint8 r = (Uint8)rand_r(&seed), g = (Uint8)rand_r(&seed), b = (Uint8)rand_r(&seed);
            boxRGBA(theirs, (Sint16)x1, (Sint16)y1, (Sint16)x2, (Sint16)y2, r, g, b, 255);
            FillBox(ours, x1, y1, x2, y2, r, g, b);
            EXPECT_TRUE(SameBytes(ours, theirs))
                << (int)ours->format->BitsPerPixel << " bits, round " << round;
            SDL_FreeSurface(ours);
            SDL_FreeSurface(theirs);
        }
    }
}

// The drawing library's text in every glyph of a label, and others, at
// random places reaching past the edges, in random colours and alphas
// (the labels' own among them), clipped or not, at every depth.
TEST(Blend, DrawsTextAsTheDrawingLibraryDoes)
{
    SDL_Init(SDL_INIT_VIDEO);
    unsigned seed = 17;
    const char *texts[] = {"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "Tx#", "@"};
    for (const Depth &d : DEPTHS)
    {
        for (int round = 0; round < 400; round++)
        {
            unsigned content = (unsigned)rand_r(&seed);
            SDL_Surface *ours = RandomSurface(d, 48, 48, &content, 1);
            SDL_Surface *theirs = Copy(ours);
            MaybeClip(round, ours, theirs, &seed);
            const char *text = texts[round % (sizeof texts / sizeof texts[0])];
            int x = (int)(rand_r(&seed) % 60) - 12, y = (int)(rand_r(&seed) % 60) - 12;
            Uint8 r = 224, g = 224, b = 224, a = 150;
            if (round % 3)
            {
                r = (Uint8)rand_r(&seed), g = (Uint8)rand_r(&seed), b = (Uint8)rand_r(&seed);
                a = round % 5 == 1 ? 255 : (Uint8)(1 + rand_r(&seed) % 254);
            }
            stringRGBA(theirs, (Sint16)x, (Sint16)y, text, r, g, b, a);
            EXPECT_EQ(DrawText(ours, x, y, text, r, g, b, a), 1);
            EXPECT_TRUE(SameBytes(ours, theirs))
                << d.Name << ", round " << round << ", \"" << text << "\" alpha " << (int)a;
            SDL_FreeSurface(ours);
            SDL_FreeSurface(theirs);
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
