// The blits of the board's pictures done here instead of by the library,
// each giving the library's bytes: the colour-keyed picture with a
// per-surface alpha, the keyed copy, the opaque copy, and the drawing
// library's opaque box.
//
// For a keyed picture with a per-surface alpha (the shade layer, the
// see-through background elements) the library takes its generic loop,
// which unpacks and packs every pixel through the format's shifts and
// losses one at a time; on a dense board that loop was most of the time a
// redraw took. The loop here gives the same bytes: every pixel that is not
// the key colour becomes, channel by channel, d + (((s - d) * alpha + 255)
// >> 8) in the library's unsigned arithmetic, packed back as it packs. A
// picture the library would draw another way (run-length encoded, an alpha
// channel of its own, another format, alpha 255) goes to it.
//
// The library copies an opaque picture of the target's own format row by
// row with stores that bypass the processor's caches: the copy itself is
// slow, and whatever is drawn over the copied pixels next must fetch them
// back from memory. The composed background is copied so before every
// rebuild of the board's lower picture, so it is copied here with plain
// stores instead.
//
// The keyed pictures without a blend (the foreground elements, the shades)
// and the boxes of the shade layer cost the library and the drawing
// library more in each call's set-up and their pixel-at-a-time loops than
// in the pixels; here they go a group of pixels at a time.
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <SDL_gfxPrimitives.h>

#include <algorithm>

#include <pthread.h>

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

// Blends the channels rgb over d, a pixel value of format f.
static inline Uint32 BlendChannels(const Uint32 rgb[3], Uint32 d, const SDL_PixelFormat *f,
                                   Uint32 alpha)
{
    Uint32 out = 0;
    const Uint32 masks[3] = {f->Rmask, f->Gmask, f->Bmask};
    const Uint8 shifts[3] = {f->Rshift, f->Gshift, f->Bshift};
    const Uint8 losses[3] = {f->Rloss, f->Gloss, f->Bloss};
    for (int k = 0; k < 3; k++)
    {
        Uint32 dc = ((d & masks[k]) >> shifts[k]) << losses[k];
        out |= (BlendChannel(rgb[k], dc, alpha) >> losses[k]) << shifts[k];
    }
    return out;
}

// Blends s over d, both pixel values of format f.
static inline Uint32 BlendPixel(Uint32 s, Uint32 d, const SDL_PixelFormat *f, Uint32 alpha)
{
    Uint32 rgb[3] = {((s & f->Rmask) >> f->Rshift) << f->Rloss,
                     ((s & f->Gmask) >> f->Gshift) << f->Gloss,
                     ((s & f->Bmask) >> f->Bshift) << f->Bloss};
    return BlendChannels(rgb, d, f, alpha);
}

// The same for a 32-bit layout whose three channels are the three low
// bytes in any order, where the shifts are whole bytes. Only the channel in
// the lowest byte can leave its wrap in the pixel, in bit 24.
static inline Uint32 BlendPixelBytes(Uint32 s, Uint32 d, Uint32 alpha)
{
    Uint32 hi = BlendChannel((s >> 16) & 0xff, (d >> 16) & 0xff, alpha);
    Uint32 mid = BlendChannel((s >> 8) & 0xff, (d >> 8) & 0xff, alpha);
    Uint32 lo = BlendChannel(s & 0xff, d & 0xff, alpha);
    return (hi << 16) | (mid << 8) | lo;
}

// The rows of a blend in any format the library's generic loop takes,
// a pixel at a time through the format's shifts and losses.
static void BlendRowsAnyFormat(const Uint8 *s, int sPitch, Uint8 *d, int dPitch, int w, int h,
                               const SDL_PixelFormat *f, Uint32 alpha)
{
    int bytes = f->BytesPerPixel;
    for (int j = 0; j < h; j++, s += sPitch, d += dPitch)
    {
        for (int i = 0; i < w; i++)
        {
            Uint32 sv = ReadPixel(s + i * bytes, bytes);
            if (sv != f->colorkey)
            {
                Uint32 dv = ReadPixel(d + i * bytes, bytes);
                WritePixel(d + i * bytes, bytes, BlendPixel(sv, dv, f, alpha));
            }
        }
    }
}

/*==== The rows of a 32-bit blend, a few pixels at a time ====*/

// In 16-bit lanes the blend is exact without the 32-bit products: d + ((s -
// d) * a + 255) / 256 rounded down is (d * 256 + 255 + (s - d) * a) / 256,
// whose dividend lies between 0 and 65535 for every alpha up to 256, so
// its lowest 16 bits (all a lane keeps of the product and the sums) are the
// whole of it. The wrap of the lowest channel, which goes into bit 24, is
// there exactly when (d - s) * a exceeds 255, that is when d - s exceeds
// 255 / a rounded down: a saturated difference of the bytes tells.

// The rows of a blend: w pixels of each of h rows, from s onto d.
using BlendRowsFn = void (*)(const Uint8 *s, int sPitch, Uint8 *d, int dPitch, int w, int h,
                             Uint32 key, Uint32 alpha);

static void BlendRowScalar(const Uint32 *s, Uint32 *d, int w, Uint32 key, Uint32 alpha)
{
    // Without a branch: the key's edges are too ragged to predict.
    for (int i = 0; i < w; i++)
    {
        Uint32 blended = BlendPixelBytes(s[i], d[i], alpha);
        d[i] = s[i] != key ? blended : d[i];
    }
}

static void BlendRowsScalar(const Uint8 *s, int sPitch, Uint8 *d, int dPitch, int w, int h,
                            Uint32 key, Uint32 alpha)
{
    for (int j = 0; j < h; j++, s += sPitch, d += dPitch)
    {
        BlendRowScalar((const Uint32 *)s, (Uint32 *)d, w, key, alpha);
    }
}

#if defined(__x86_64__)
// What the blend of four pixels needs, made once a blit.
struct Blend4Consts
{
    __m128i Zero, Ones, Alpha, Keys, Colour, WrapBit, Most;
};

static inline Blend4Consts MakeBlend4(Uint32 key, Uint32 alpha)
{
    Blend4Consts c;
    c.Zero = _mm_setzero_si128();
    c.Ones = _mm_set1_epi8((char)0xff);
    c.Alpha = _mm_set1_epi16((short)alpha);
    c.Keys = _mm_set1_epi32((int)key);
    c.Colour = _mm_set1_epi32(0x00ffffff);
    c.WrapBit = _mm_set1_epi32(0x01000000);
    c.Most = _mm_set1_epi8((char)(255 / alpha));
    return c;
}

// Four pixels of s over four of d.
static inline __m128i Blend4(__m128i sv, __m128i dv, const Blend4Consts &c)
{
    __m128i lo = _mm_mullo_epi16(
        _mm_sub_epi16(_mm_unpacklo_epi8(sv, c.Zero), _mm_unpacklo_epi8(dv, c.Zero)), c.Alpha);
    __m128i hi = _mm_mullo_epi16(
        _mm_sub_epi16(_mm_unpackhi_epi8(sv, c.Zero), _mm_unpackhi_epi8(dv, c.Zero)), c.Alpha);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_unpacklo_epi8(c.Ones, dv)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_unpackhi_epi8(c.Ones, dv)), 8);
    __m128i wrap = _mm_subs_epu8(_mm_subs_epu8(dv, sv), c.Most);
    wrap = _mm_min_epu8(_mm_slli_epi32(wrap, 24), c.WrapBit);
    __m128i out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), c.Colour), wrap);
    __m128i keyed = _mm_cmpeq_epi32(sv, c.Keys);
    return _mm_or_si128(_mm_and_si128(keyed, dv), _mm_andnot_si128(keyed, out));
}

// Four pixels at a time, with what every x86-64 processor has.
static void BlendRowsSse2(const Uint8 *s, int sPitch, Uint8 *d, int dPitch, int w, int h,
                          Uint32 key, Uint32 alpha)
{
    const Blend4Consts c = MakeBlend4(key, alpha);
    for (int j = 0; j < h; j++, s += sPitch, d += dPitch)
    {
        const Uint32 *sp = (const Uint32 *)s;
        Uint32 *dp = (Uint32 *)d;
        int i = 0;
        for (; i + 4 <= w; i += 4)
        {
            __m128i out = Blend4(_mm_loadu_si128((const __m128i *)(sp + i)),
                                 _mm_loadu_si128((const __m128i *)(dp + i)), c);
            _mm_storeu_si128((__m128i *)(dp + i), out);
        }
        BlendRowScalar(sp + i, dp + i, w - i, key, alpha);
    }
}

// Eight pixels at a time, on processors with AVX2, and the last four of a
// row as above. The unpacking and the packing work within each half of the
// register alike, so the pixels come back where they were.
__attribute__((target("avx2"))) static void BlendRowsAvx2(const Uint8 *s, int sPitch, Uint8 *d,
                                                          int dPitch, int w, int h, Uint32 key,
                                                          Uint32 alpha)
{
    const Blend4Consts c4 = MakeBlend4(key, alpha);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8((char)0xff);
    const __m256i a = _mm256_set1_epi16((short)alpha);
    const __m256i keys = _mm256_set1_epi32((int)key);
    const __m256i colour = _mm256_set1_epi32(0x00ffffff);
    const __m256i wrapBit = _mm256_set1_epi32(0x01000000);
    const __m256i most = _mm256_set1_epi8((char)(255 / alpha));
    for (int j = 0; j < h; j++, s += sPitch, d += dPitch)
    {
        const Uint32 *sp = (const Uint32 *)s;
        Uint32 *dp = (Uint32 *)d;
        int i = 0;
        for (; i + 8 <= w; i += 8)
        {
            __m256i sv = _mm256_loadu_si256((const __m256i *)(sp + i));
            __m256i keyed = _mm256_cmpeq_epi32(sv, keys);
            if (_mm256_movemask_epi8(keyed) == -1)
            {
                continue; // the shade layer is mostly key: nothing of these shows
            }
            __m256i dv = _mm256_loadu_si256((const __m256i *)(dp + i));
            __m256i lo = _mm256_mullo_epi16(
                _mm256_sub_epi16(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero)),
                a);
            __m256i hi = _mm256_mullo_epi16(
                _mm256_sub_epi16(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero)),
                a);
            lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_unpacklo_epi8(ones, dv)), 8);
            hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_unpackhi_epi8(ones, dv)), 8);
            __m256i wrap = _mm256_subs_epu8(_mm256_subs_epu8(dv, sv), most);
            wrap = _mm256_min_epu8(_mm256_slli_epi32(wrap, 24), wrapBit);
            __m256i out =
                _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), colour), wrap);
            _mm256_storeu_si256((__m256i *)(dp + i), _mm256_blendv_epi8(out, dv, keyed));
        }
        for (; i + 4 <= w; i += 4)
        {
            __m128i out = Blend4(_mm_loadu_si128((const __m128i *)(sp + i)),
                                 _mm_loadu_si128((const __m128i *)(dp + i)), c4);
            _mm_storeu_si128((__m128i *)(dp + i), out);
        }
        BlendRowScalar(sp + i, dp + i, w - i, key, alpha);
    }
}
#endif

/*==== The rows of a keyed copy ====*/

// The rows of a keyed copy of 32-bit pixels: each that is not the key put
// down with only the bits of mask.
static void CopyKeyedRowsScalar(const Uint8 *s, int sPitch, Uint8 *d, int dPitch, int w, int h,
                                Uint32 key, Uint32 mask)
{
    for (int j = 0; j < h; j++, s += sPitch, d += dPitch)
    {
        const Uint32 *sp = (const Uint32 *)s;
        Uint32 *dp = (Uint32 *)d;
        for (int i = 0; i < w; i++)
        {
            dp[i] = sp[i] != key ? sp[i] & mask : dp[i];
        }
    }
}

#if defined(__x86_64__)
// Eight pixels at a time where the processor has AVX2, four at a time
// otherwise. A sprite is mostly runs of key or of picture: a group with no
// key pixel is stored without reading the target, a group of key alone is
// passed over.
__attribute__((target("avx2"))) static void CopyKeyedRowsAvx2(const Uint8 *s, int sPitch, Uint8 *d,
                                                              int dPitch, int w, int h, Uint32 key,
                                                              Uint32 mask)
{
    const __m256i keys = _mm256_set1_epi32((int)key);
    const __m256i bits = _mm256_set1_epi32((int)mask);
    for (int j = 0; j < h; j++, s += sPitch, d += dPitch)
    {
        const Uint32 *sp = (const Uint32 *)s;
        Uint32 *dp = (Uint32 *)d;
        int i = 0;
        for (; i + 8 <= w; i += 8)
        {
            __m256i sv = _mm256_and_si256(_mm256_loadu_si256((const __m256i *)(sp + i)), bits);
            __m256i keyed = _mm256_cmpeq_epi32(_mm256_loadu_si256((const __m256i *)(sp + i)), keys);
            int which = _mm256_movemask_epi8(keyed);
            if (which == -1)
            {
                continue;
            }
            if (which != 0)
            {
                sv = _mm256_blendv_epi8(sv, _mm256_loadu_si256((const __m256i *)(dp + i)), keyed);
            }
            _mm256_storeu_si256((__m256i *)(dp + i), sv);
        }
        // Four more as half a group: a sprite's rows are twenty pixels
        // long. (A masked store would do any rest, but is slow on some
        // processors; a load of pixels the group before just stored would
        // wait for them.)
        if (i + 4 <= w)
        {
            __m128i raw = _mm_loadu_si128((const __m128i *)(sp + i));
            __m128i keyed = _mm_cmpeq_epi32(raw, _mm256_castsi256_si128(keys));
            int which = _mm_movemask_epi8(keyed);
            if (which != 0xffff)
            {
                __m128i sv = _mm_and_si128(raw, _mm256_castsi256_si128(bits));
                if (which != 0)
                {
                    sv = _mm_blendv_epi8(sv, _mm_loadu_si128((const __m128i *)(dp + i)), keyed);
                }
                _mm_storeu_si128((__m128i *)(dp + i), sv);
            }
            i += 4;
        }
        for (; i < w; i++)
        {
            dp[i] = sp[i] != key ? sp[i] & mask : dp[i];
        }
    }
}

static void CopyKeyedRowsSse2(const Uint8 *s, int sPitch, Uint8 *d, int dPitch, int w, int h,
                              Uint32 key, Uint32 mask)
{
    const __m128i keys = _mm_set1_epi32((int)key);
    const __m128i bits = _mm_set1_epi32((int)mask);
    for (int j = 0; j < h; j++, s += sPitch, d += dPitch)
    {
        const Uint32 *sp = (const Uint32 *)s;
        Uint32 *dp = (Uint32 *)d;
        int i = 0;
        for (; i + 4 <= w; i += 4)
        {
            __m128i raw = _mm_loadu_si128((const __m128i *)(sp + i));
            __m128i keyed = _mm_cmpeq_epi32(raw, keys);
            int which = _mm_movemask_epi8(keyed);
            if (which == 0xffff)
            {
                continue;
            }
            __m128i out = _mm_and_si128(raw, bits);
            if (which != 0)
            {
                __m128i dv = _mm_loadu_si128((const __m128i *)(dp + i));
                out = _mm_or_si128(_mm_and_si128(keyed, dv), _mm_andnot_si128(keyed, out));
            }
            _mm_storeu_si128((__m128i *)(dp + i), out);
        }
        for (; i < w; i++)
        {
            dp[i] = sp[i] != key ? sp[i] & mask : dp[i];
        }
    }
}
#endif

/*==== Globals: the rows' loops, chosen at the first blit or by a test ====*/

static BlendRowsFn BlendRows = nullptr;
static void (*CopyKeyedRows)(const Uint8 *, int, Uint8 *, int, int, int, Uint32, Uint32) = nullptr;

int UseBlendLanes(int lanes)
{
    switch (lanes)
    {
    case 1:
        BlendRows = BlendRowsScalar;
        CopyKeyedRows = CopyKeyedRowsScalar;
        return 1;
#if defined(__x86_64__)
    case 4:
        BlendRows = BlendRowsSse2;
        CopyKeyedRows = CopyKeyedRowsSse2;
        return 1;
    case 8:
        if (!__builtin_cpu_supports("avx2"))
        {
            return 0;
        }
        BlendRows = BlendRowsAvx2;
        CopyKeyedRows = CopyKeyedRowsAvx2;
        return 1;
#endif
    default:
        return 0;
    }
}

static void ChooseWidestLanes()
{
    if (!BlendRows && !UseBlendLanes(8) && !UseBlendLanes(4))
    {
        UseBlendLanes(1);
    }
}

// The first blits of a whole redraw run on several threads at once: the
// choice is made once, and every thread sees it made before it blits.
static void ChooseLanes()
{
    static pthread_once_t chosen = PTHREAD_ONCE_INIT;
    pthread_once(&chosen, ChooseWidestLanes);
}

/*==== Which pictures go which way ====*/

// 1 when the 32-bit format f has its three channels in the three low
// bytes, one each, and nothing else.
static int ChannelsInLowBytes(const SDL_PixelFormat *f)
{
    Uint32 m[3] = {f->Rmask, f->Gmask, f->Bmask};
    int seen = 0;
    for (Uint32 mask : m)
    {
        int at = mask == 0xff ? 1 : mask == 0xff00 ? 2 : mask == 0xff0000 ? 4 : 0;
        seen |= at;
    }
    return f->BytesPerPixel == 4 && f->Amask == 0 && seen == 7;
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

// 1 when the library would copy image onto target byte for byte: the same
// format (so the library maps one onto the other unchanged), neither key
// nor blend, neither of them in video memory, and not onto itself.
static int TakesPlainCopy(const SDL_Surface *image, const SDL_Surface *target)
{
    const SDL_PixelFormat *f = image->format, *g = target->format;
    int blends = (image->flags & SDL_SRCALPHA) && (f->alpha != SDL_ALPHA_OPAQUE || f->Amask);
    return image != target && !(image->flags & SDL_SRCCOLORKEY) && !blends &&
           f->BytesPerPixel >= 2 && f->BytesPerPixel == g->BytesPerPixel && f->Rmask == g->Rmask &&
           f->Gmask == g->Gmask && f->Bmask == g->Bmask && f->Amask == g->Amask &&
           !((image->flags | target->flags) & SDL_HWSURFACE);
}

// 1 when the library would draw image onto target as a keyed copy, each
// pixel that is not the key put down as it is: a key, no blend, the
// target's format, neither with an alpha channel. A picture that asks for
// run-length encoding is encoded by the library at its first blit and its
// pixels are then kept only as runs: such a picture, once encoded, is left
// to the library.
static int TakesKeyedCopy(const SDL_Surface *image, const SDL_Surface *target)
{
    const SDL_PixelFormat *f = image->format, *g = target->format;
    int blends = (image->flags & SDL_SRCALPHA) && f->alpha != SDL_ALPHA_OPAQUE;
    return image != target && (image->flags & SDL_SRCCOLORKEY) && !blends &&
           !(image->flags & SDL_RLEACCEL) && image->pixels && f->Amask == 0 && g->Amask == 0 &&
           f->BytesPerPixel >= 2 && f->BytesPerPixel == g->BytesPerPixel && f->Rmask == g->Rmask &&
           f->Gmask == g->Gmask && f->Bmask == g->Bmask &&
           !((image->flags | target->flags) & SDL_HWSURFACE);
}

// The part of an image placed at (x, y) that the clip rectangle lets
// through, as the library's blit clips it; 0 when none.
struct Clipped
{
    int X0, Y0, X1, Y1;
};

static int ClipTo(const SDL_Surface *image, const SDL_Rect &clip, int x, int y, Clipped *c)
{
    c->X0 = x > clip.x ? x : clip.x;
    c->Y0 = y > clip.y ? y : clip.y;
    c->X1 = x + image->w < clip.x + clip.w ? x + image->w : clip.x + clip.w;
    c->Y1 = y + image->h < clip.y + clip.h ? y + image->h : clip.y + clip.h;
    return c->X1 > c->X0 && c->Y1 > c->Y0;
}

/*==== The blits, within a given clip rectangle, the surfaces at hand ====*/

static void BlendKeyedIn(SDL_Surface *image, SDL_Surface *target, int x, int y,
                         const SDL_Rect &clip)
{
    Clipped c;
    Uint32 alpha = image->format->alpha;
    if (!ClipTo(image, clip, x, y, &c) || alpha == 0)
    {
        return; // nothing of it shows
    }
    const SDL_PixelFormat *f = image->format;
    int bytes = f->BytesPerPixel;
    int w = c.X1 - c.X0, h = c.Y1 - c.Y0;
    const Uint8 *s = (const Uint8 *)image->pixels + (c.Y0 - y) * image->pitch + (c.X0 - x) * bytes;
    Uint8 *d = (Uint8 *)target->pixels + c.Y0 * target->pitch + c.X0 * bytes;
    if (ChannelsInLowBytes(f))
    {
        BlendRows(s, image->pitch, d, target->pitch, w, h, f->colorkey, alpha);
    }
    else
    {
        BlendRowsAnyFormat(s, image->pitch, d, target->pitch, w, h, f, alpha);
    }
}

static void CopyOpaqueIn(SDL_Surface *image, SDL_Surface *target, int x, int y,
                         const SDL_Rect &clip)
{
    Clipped c;
    if (!ClipTo(image, clip, x, y, &c))
    {
        return;
    }
    int bytes = image->format->BytesPerPixel;
    size_t row = (size_t)((c.X1 - c.X0) * bytes);
    for (int j = c.Y0; j < c.Y1; j++)
    {
        memcpy((Uint8 *)target->pixels + j * target->pitch + c.X0 * bytes,
               (const Uint8 *)image->pixels + (j - y) * image->pitch + (c.X0 - x) * bytes, row);
    }
}

static void CopyKeyedIn(SDL_Surface *image, SDL_Surface *target, int x, int y, const SDL_Rect &clip)
{
    Clipped c;
    if (!ClipTo(image, clip, x, y, &c))
    {
        return;
    }
    const SDL_PixelFormat *f = image->format;
    int bytes = f->BytesPerPixel;
    int w = c.X1 - c.X0, h = c.Y1 - c.Y0;
    const Uint8 *s = (const Uint8 *)image->pixels + (c.Y0 - y) * image->pitch + (c.X0 - x) * bytes;
    Uint8 *d = (Uint8 *)target->pixels + c.Y0 * target->pitch + c.X0 * bytes;
    if (bytes == 4)
    {
        // Run-length encoded, the pixels go down as they are; otherwise the
        // library takes each apart into its channels and puts them
        // together again, which leaves the unused bits 0.
        Uint32 channels = f->Rmask | f->Gmask | f->Bmask;
        Uint32 mask = (image->flags & SDL_RLEACCELOK) ? 0xffffffff : channels;
        CopyKeyedRows(s, image->pitch, d, target->pitch, w, h, f->colorkey, mask);
        return;
    }
    // Two or three bytes: the library puts the pixels down as they are
    // either way.
    for (int j = 0; j < h; j++, s += image->pitch, d += target->pitch)
    {
        for (int i = 0; i < w; i++)
        {
            Uint32 v = ReadPixel(s + i * bytes, bytes);
            if (v != f->colorkey)
            {
                WritePixel(d + i * bytes, bytes, v);
            }
        }
    }
}

// Which of the blits above takes image onto target: 1 keyed with alpha,
// 2 keyed, 3 opaque, 0 none.
static int ByHandKind(const SDL_Surface *image, const SDL_Surface *target)
{
    if (TakesKeyedAlpha(image, target))
    {
        return 1;
    }
    if (TakesKeyedCopy(image, target))
    {
        return 2;
    }
    return TakesPlainCopy(image, target) ? 3 : 0;
}

static void DrawKindIn(int kind, SDL_Surface *image, SDL_Surface *target, int x, int y,
                       const SDL_Rect &clip)
{
    ChooseLanes();
    if (kind == 1)
    {
        BlendKeyedIn(image, target, x, y, clip);
    }
    else if (kind == 2)
    {
        CopyKeyedIn(image, target, x, y, clip);
    }
    else if (kind == 3)
    {
        CopyOpaqueIn(image, target, x, y, clip);
    }
}

// Draws with kind as the library's blit would, within the target's clip,
// the surfaces locked around it; 0 when kind is none.
static int DrawKind(int kind, SDL_Surface *image, SDL_Surface *target, int x, int y)
{
    if (!kind)
    {
        return 0;
    }
    SDL_LockSurface(image);
    SDL_LockSurface(target);
    DrawKindIn(kind, image, target, x, y, target->clip_rect);
    SDL_UnlockSurface(target);
    SDL_UnlockSurface(image);
    return 1;
}

/*==== The blits ====*/

int BlendKeyed(SDL_Surface *image, SDL_Surface *target, int x, int y)
{
    return DrawKind(TakesKeyedAlpha(image, target) ? 1 : 0, image, target, x, y);
}

int CopyOpaque(SDL_Surface *image, SDL_Surface *target, int x, int y)
{
    return DrawKind(TakesPlainCopy(image, target) ? 3 : 0, image, target, x, y);
}

int CopyKeyed(SDL_Surface *image, SDL_Surface *target, int x, int y)
{
    return DrawKind(TakesKeyedCopy(image, target) ? 2 : 0, image, target, x, y);
}

int DrawsByHand(const SDL_Surface *image, const SDL_Surface *target)
{
    return ByHandKind(image, target) && !SDL_MUSTLOCK(image) && !SDL_MUSTLOCK(target);
}

int DrawByHandIn(SDL_Surface *image, SDL_Surface *target, int x, int y, const SDL_Rect *clip)
{
    if (!DrawsByHand(image, target))
    {
        return 0;
    }
    // The library takes the place as 16-bit numbers; so do the blits here.
    DrawKindIn(ByHandKind(image, target), image, target, (Sint16)x, (Sint16)y, *clip);
    return 1;
}

/*==== The opaque box ====*/

// Fills the rectangle (x, y, w, h), already inside the clip, with pixel.
static void FillRows(SDL_Surface *s, int x, int y, int w, int h, Uint32 pixel)
{
    int bytes = s->format->BytesPerPixel;
    for (int j = y; j < y + h; j++)
    {
        Uint8 *row = (Uint8 *)s->pixels + j * s->pitch + x * bytes;
        if (bytes == 4)
        {
            std::fill_n((Uint32 *)row, w, pixel);
        }
        else if (bytes == 2)
        {
            std::fill_n((Uint16 *)row, w, (Uint16)pixel);
        }
        else
        {
            for (int i = 0; i < w; i++)
            {
                WritePixel(row + i * bytes, bytes, pixel);
            }
        }
    }
}

// The box between the corners, both inside it, cut by clip, filled with
// pixel.
static void FillBoxIn(SDL_Surface *s, int x1, int y1, int x2, int y2, Uint32 pixel,
                      const SDL_Rect &clip)
{
    // The corners as the drawing library takes them: 16-bit, either order.
    int left = (Sint16)x1 < (Sint16)x2 ? (Sint16)x1 : (Sint16)x2;
    int right = (Sint16)x1 < (Sint16)x2 ? (Sint16)x2 : (Sint16)x1;
    int top = (Sint16)y1 < (Sint16)y2 ? (Sint16)y1 : (Sint16)y2;
    int bottom = (Sint16)y1 < (Sint16)y2 ? (Sint16)y2 : (Sint16)y1;
    left = left > clip.x ? left : clip.x;
    top = top > clip.y ? top : clip.y;
    right = right < clip.x + clip.w - 1 ? right : clip.x + clip.w - 1;
    bottom = bottom < clip.y + clip.h - 1 ? bottom : clip.y + clip.h - 1;
    if (right >= left && bottom >= top)
    {
        FillRows(s, left, top, right - left + 1, bottom - top + 1, pixel);
    }
}

int FillsByHand(const SDL_Surface *s)
{
    return s && s->format->BytesPerPixel >= 2 && !(s->flags & SDL_HWSURFACE);
}

void FillBox(SDL_Surface *s, int x1, int y1, int x2, int y2, Uint8 r, Uint8 g, Uint8 b)
{
    if (!FillsByHand(s))
    {
        boxRGBA(s, (Sint16)x1, (Sint16)y1, (Sint16)x2, (Sint16)y2, r, g, b, 255);
        return;
    }
    SDL_LockSurface(s);
    FillBoxIn(s, x1, y1, x2, y2, SDL_MapRGBA(s->format, r, g, b, 255), s->clip_rect);
    SDL_UnlockSurface(s);
}

int FillBoxByHandIn(SDL_Surface *s, int x1, int y1, int x2, int y2, Uint8 r, Uint8 g, Uint8 b,
                    const SDL_Rect *clip)
{
    if (!FillsByHand(s) || SDL_MUSTLOCK(s))
    {
        return 0;
    }
    FillBoxIn(s, x1, y1, x2, y2, SDL_MapRGBA(s->format, r, g, b, 255), *clip);
    return 1;
}

/*==== The text of the drawing library ====*/

// The drawing library's text is 8 by 8 pixel glyphs, one after the other,
// each drawn as a picture of its own with the colour and alpha in every
// pixel of the glyph and nothing elsewhere: the library blends such a
// picture pixel by pixel through its generic loop, the same blend as that
// of a keyed picture with a per-surface alpha. Each glyph's pixels are
// learnt from the drawing library itself, once.
constexpr int GLYPH = 8;

static Uint8 GlyphRows[256][GLYPH]; // the pixels of each glyph, the leftmost in the top bit
static Uint8 GlyphKnown[256];       // 1 once the glyph's pixels are learnt

// Learns the pixels of glyph c by drawing it opaque onto black. Returns 0
// when the probe cannot be made.
static int LearnGlyph(unsigned char c)
{
    SDL_Surface *probe =
        SDL_CreateRGBSurface(SDL_SWSURFACE, GLYPH, GLYPH, 32, 0xff0000, 0xff00, 0xff, 0);
    if (!probe)
    {
        return 0;
    }
    characterRGBA(probe, 0, 0, (char)c, 255, 255, 255, 255);
    for (int row = 0; row < GLYPH; row++)
    {
        const Uint32 *p = (const Uint32 *)((const Uint8 *)probe->pixels + row * probe->pitch);
        Uint8 bits = 0;
        for (int col = 0; col < GLYPH; col++)
        {
            bits |= p[col] ? (Uint8)(0x80 >> col) : 0;
        }
        GlyphRows[c][row] = bits;
    }
    SDL_FreeSurface(probe);
    GlyphKnown[c] = 1;
    return 1;
}

// A pixel value no glyph pixel takes: their top byte is 0.
constexpr Uint32 GLYPH_KEY = 0xffffffff;

// Glyph c whole across, at (x, y) of a 32-bit target with its channels in
// the three low bytes: its rows inside clip as a keyed picture of the
// colour, through the blend of keyed pictures, which gives the same bytes
// as the pixel-by-pixel blend below (and is eight pixels at a time).
static void DrawGlyphRows(SDL_Surface *target, int x, int y, unsigned char c, Uint32 colour,
                          Uint32 alpha, const SDL_Rect &clip)
{
    int first = clip.y > y ? clip.y - y : 0;
    int last = clip.y + clip.h < y + GLYPH ? clip.y + clip.h - y : GLYPH;
    if (first >= last)
    {
        return;
    }
    Uint32 picture[GLYPH][GLYPH];
    for (int row = first; row < last; row++)
    {
        for (int col = 0; col < GLYPH; col++)
        {
            picture[row][col] = (GlyphRows[c][row] & (0x80 >> col)) ? colour : GLYPH_KEY;
        }
    }
    BlendRows((const Uint8 *)picture[first], (int)sizeof picture[0],
              (Uint8 *)target->pixels + (y + first) * target->pitch + x * 4, target->pitch, GLYPH,
              last - first, GLYPH_KEY, alpha);
}

// Blends the colour into the pixels of glyph c at (x, y) that the clip lets
// through.
static void DrawGlyph(SDL_Surface *target, int x, int y, unsigned char c, const Uint32 rgb[3],
                      Uint32 alpha, const SDL_Rect &clip)
{
    const SDL_PixelFormat *f = target->format;
    if (ChannelsInLowBytes(f) && x >= clip.x && x + GLYPH <= clip.x + clip.w)
    {
        Uint32 colour = (rgb[0] << f->Rshift) | (rgb[1] << f->Gshift) | (rgb[2] << f->Bshift);
        DrawGlyphRows(target, x, y, c, colour, alpha, clip);
        return;
    }
    int bytes = f->BytesPerPixel;
    for (int row = 0; row < GLYPH; row++)
    {
        int py = y + row;
        if (py < clip.y || py >= clip.y + clip.h || !GlyphRows[c][row])
        {
            continue;
        }
        Uint8 *line = (Uint8 *)target->pixels + py * target->pitch;
        for (int col = 0; col < GLYPH; col++)
        {
            int px = x + col;
            if ((GlyphRows[c][row] & (0x80 >> col)) && px >= clip.x && px < clip.x + clip.w)
            {
                Uint8 *p = line + px * bytes;
                WritePixel(p, bytes, BlendChannels(rgb, ReadPixel(p, bytes), f, alpha));
            }
        }
    }
}

int TextByHand(const SDL_Surface *target, const char *text, Uint8 a)
{
    const SDL_PixelFormat *f = target ? target->format : nullptr;
    if (!f || f->BytesPerPixel < 2 || f->Amask != 0 || a == 0 || (target->flags & SDL_HWSURFACE))
    {
        return 0;
    }
    for (const char *c = text; *c; c++)
    {
        if (!GlyphKnown[(unsigned char)*c] && !LearnGlyph((unsigned char)*c))
        {
            return 0;
        }
    }
    return 1;
}

// The text's glyphs blended in, within clip.
static void DrawTextIn(SDL_Surface *target, int x, int y, const char *text, const Uint32 rgb[3],
                       Uint8 a, const SDL_Rect &clip)
{
    ChooseLanes();
    // The library takes the place as 16-bit numbers.
    int left = (Sint16)x, top = (Sint16)y;
    for (const char *c = text; *c; c++, left += GLYPH)
    {
        DrawGlyph(target, left, top, (unsigned char)*c, rgb, a, clip);
    }
}

int DrawText(SDL_Surface *target, int x, int y, const char *text, Uint8 r, Uint8 g, Uint8 b,
             Uint8 a)
{
    if (!TextByHand(target, text, a))
    {
        return 0;
    }
    // The glyphs carry all eight bits of each channel, whatever the target's.
    const Uint32 rgb[3] = {r, g, b};
    SDL_LockSurface(target);
    DrawTextIn(target, x, y, text, rgb, a, target->clip_rect);
    SDL_UnlockSurface(target);
    return 1;
}

void PutText(SDL_Surface *target, int x, int y, const char *text, Uint8 r, Uint8 g, Uint8 b,
             Uint8 a)
{
    if (!DrawText(target, x, y, text, r, g, b, a))
    {
        stringRGBA(target, (Sint16)x, (Sint16)y, text, r, g, b, a);
    }
}

int DrawTextByHandIn(SDL_Surface *target, int x, int y, const char *text, Uint8 r, Uint8 g, Uint8 b,
                     Uint8 a, const SDL_Rect *clip)
{
    if (SDL_MUSTLOCK(target) || !TextByHand(target, text, a))
    {
        return 0;
    }
    const Uint32 rgb[3] = {r, g, b};
    DrawTextIn(target, x, y, text, rgb, a, *clip);
    return 1;
}
