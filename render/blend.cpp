// The blit of a colour-keyed picture with a per-surface alpha onto a
// surface of the same pixel format, done here instead of by the library.
//
// For such a picture (the shade layer, the see-through background
// elements) the library takes its generic loop,
// which unpacks and packs every pixel through the format's shifts and
// losses one at a time; on a dense board that loop was most of the time a
// redraw took. The loop here gives the same bytes: every pixel that is not
// the key colour becomes, channel by channel, d + (((s - d) * alpha + 255)
// >> 8) in the library's unsigned arithmetic, packed back as it packs. A
// picture the library would draw another way (run-length encoded, an alpha
// channel of its own, another format, alpha 255) goes to it.
#include "platform/platform.h"
#include "render/render.h"

// One channel of the blend, as the library's generic loop takes it: in
// unsigned 32-bit arithmetic, so where s is below d the sum wraps and
// leaves bit 24 set above the right eight bits. Packed back unmasked, that
// bit lands in the unused top byte of a 32-bit pixel when the channel sits
// at the bottom, which is the junk the library's blends are known for.
static inline Uint32 BlendChannel(Uint32 s, Uint32 d, Uint32 alpha)
{
    return (((s - d) * alpha + 255) >> 8) + d;
}

// The pixel value at p of a surface of bytes bytes per pixel.
static inline Uint32 ReadPixel(const Uint8 *p, int bytes)
{
    switch (bytes)
    {
    case 2:
        return *(const Uint16 *)p;
    case 3:
        return (Uint32)p[0] | ((Uint32)p[1] << 8) | ((Uint32)p[2] << 16);
    default:
        return *(const Uint32 *)p;
    }
}

static inline void WritePixel(Uint8 *p, int bytes, Uint32 v)
{
    switch (bytes)
    {
    case 2:
        *(Uint16 *)p = (Uint16)v;
        break;
    case 3:
        p[0] = (Uint8)v;
        p[1] = (Uint8)(v >> 8);
        p[2] = (Uint8)(v >> 16);
        break;
    default:
        *(Uint32 *)p = v;
        break;
    }
}

// Blends s over d, both pixel values of format f.
static inline Uint32 BlendPixel(Uint32 s, Uint32 d, const SDL_PixelFormat *f, Uint32 alpha)
{
    Uint32 out = 0;
    const Uint32 masks[3] = {f->Rmask, f->Gmask, f->Bmask};
    const Uint8 shifts[3] = {f->Rshift, f->Gshift, f->Bshift};
    const Uint8 losses[3] = {f->Rloss, f->Gloss, f->Bloss};
    for (int k = 0; k < 3; k++)
    {
        Uint32 sc = ((s & masks[k]) >> shifts[k]) << losses[k];
        Uint32 dc = ((d & masks[k]) >> shifts[k]) << losses[k];
        out |= (BlendChannel(sc, dc, alpha) >> losses[k]) << shifts[k];
    }
    return out;
}

// The same for the common 32-bit layout with eight bits a channel, where
// the shifts are whole bytes.
static inline Uint32 BlendPixel888(Uint32 s, Uint32 d, Uint32 alpha)
{
    Uint32 r = BlendChannel((s >> 16) & 0xff, (d >> 16) & 0xff, alpha);
    Uint32 g = BlendChannel((s >> 8) & 0xff, (d >> 8) & 0xff, alpha);
    Uint32 b = BlendChannel(s & 0xff, d & 0xff, alpha);
    return (r << 16) | (g << 8) | b;
}

// 1 when the library would blit image onto target with its generic loop
// for a keyed picture with a per-surface alpha, which BlendKeyed matches.
static int TakesKeyedAlpha(const SDL_Surface *image, const SDL_Surface *target)
{
    const SDL_PixelFormat *f = image->format, *g = target->format;
    Uint32 both = SDL_SRCCOLORKEY | SDL_SRCALPHA;
    // A key set with run-length encoding asked for is encoded at the first
    // blit onto a surface of its own format and drawn from the runs.
    Uint32 runs = SDL_RLEACCEL | SDL_RLEACCELOK;
    return (image->flags & both) == both && !(image->flags & runs) && f->Amask == 0 &&
           f->alpha != SDL_ALPHA_OPAQUE && f->BytesPerPixel >= 2 &&
           f->BytesPerPixel == g->BytesPerPixel && f->Rmask == g->Rmask && f->Gmask == g->Gmask &&
           f->Bmask == g->Bmask && g->Amask == 0 && !(target->flags & SDL_HWSURFACE);
}

int BlendKeyed(SDL_Surface *image, SDL_Surface *target, int x, int y)
{
    if (!TakesKeyedAlpha(image, target))
    {
        return 0;
    }
    // Clip to the target's clip rectangle, as the library's blit does.
    const SDL_Rect &clip = target->clip_rect;
    int x0 = x > clip.x ? x : clip.x;
    int y0 = y > clip.y ? y : clip.y;
    int x1 = x + image->w < clip.x + clip.w ? x + image->w : clip.x + clip.w;
    int y1 = y + image->h < clip.y + clip.h ? y + image->h : clip.y + clip.h;
    Uint32 alpha = image->format->alpha;
    if (x1 <= x0 || y1 <= y0 || alpha == 0)
    {
        return 1; // nothing of it shows
    }
    const SDL_PixelFormat *f = image->format;
    Uint32 key = f->colorkey;
    int bytes = f->BytesPerPixel;
    int w = x1 - x0;
    int is888 = bytes == 4 && f->Rmask == 0xff0000 && f->Gmask == 0xff00 && f->Bmask == 0xff;
    SDL_LockSurface(image);
    SDL_LockSurface(target);
    for (int j = y0; j < y1; j++)
    {
        const Uint8 *s = (const Uint8 *)image->pixels + (j - y) * image->pitch + (x0 - x) * bytes;
        Uint8 *d = (Uint8 *)target->pixels + j * target->pitch + x0 * bytes;
        if (is888)
        {
            const Uint32 *sp = (const Uint32 *)s;
            Uint32 *dp = (Uint32 *)d;
            // Without a branch: the key's edges are too ragged to predict.
            for (int i = 0; i < w; i++)
            {
                Uint32 blended = BlendPixel888(sp[i], dp[i], alpha);
                dp[i] = sp[i] != key ? blended : dp[i];
            }
            continue;
        }
        for (int i = 0; i < w; i++, s += bytes, d += bytes)
        {
            Uint32 sv = ReadPixel(s, bytes);
            if (sv != key)
            {
                WritePixel(d, bytes, BlendPixel(sv, ReadPixel(d, bytes), f, alpha));
            }
        }
    }
    SDL_UnlockSurface(target);
    SDL_UnlockSurface(image);
    return 1;
}
