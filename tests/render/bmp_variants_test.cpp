// BMP files of every kind the format allows, made here, through the real
// loader: drawn as a sprite, magenta is never drawn and every other pixel
// shows its colour; composed as a background, a picture is see-through
// exactly where its header declares an alpha mask. Where the image library
// reads a kind right, the composed background equals its decoding too.
#include <string>
#include <vector>

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/render/fixture.h"

namespace
{

constexpr int W = 5; // odd, so that rows of every depth are padded
constexpr int H = 3;

// The colours of the picture: magenta first. Every channel is a multiple of
// 16, so that it survives 4-bit channels; magenta's 255 does not, which is
// why a key on 255,0,255 misses it in a 16-bit file.
const SDL_Color COLOURS[] = {
    {255, 0, 255, 0}, {224, 32, 32, 0}, {32, 192, 64, 0}, {32, 64, 224, 0}, {192, 192, 192, 0}};
const int PATTERN[H][W] = {{0, 1, 2, 0, 3}, {4, 0, 0, 1, 2}, {3, 2, 1, 4, 0}};
const Uint8 ALPHAS[H][W] = {
    {255, 128, 0, 64, 255}, {200, 255, 32, 0, 96}, {255, 16, 240, 128, 255}};

constexpr Uint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

struct BmpKind
{
    const char *Name;
    int Bits;
    Uint32 Compression;
    Uint32 HeaderSize; // 40, or 108 (V4) and 124 (V5), which hold four masks
    Uint32 Masks[4];   // R, G, B, A of BI_BITFIELDS; all 0 gives the format's own
    Uint32 Pad;        // set in every bit of a pixel that no mask takes
    int TopDown;       // rows stored from the top
    int SeeThrough;    // 1: the background shows the alpha (A mask, ALPHAS)
    int LibraryRight;  // 1: the image library decodes it as expected
};

// One row a kind: name, bits, compression, header size, masks, pad, top-down,
// see-through, whether the image library reads it right.
// clang-format off
const BmpKind KINDS[] = {
    {"1-bit", 1, BI_RGB, 40, {}, 0, 0, 0, 1},
    {"4-bit", 4, BI_RGB, 40, {}, 0, 0, 0, 1},
    {"8-bit", 8, BI_RGB, 40, {}, 0, 0, 0, 1},
    {"8-bit top-down", 8, BI_RGB, 40, {}, 0, 1, 0, 1},
    {"RLE4", 4, BI_RLE4, 40, {}, 0, 0, 0, 1},
    {"RLE8", 8, BI_RLE8, 40, {}, 0, 0, 0, 1},
    {"16-bit 555", 16, BI_RGB, 40, {}, 0, 0, 0, 1},
    {"16-bit 555, top bit set", 16, BI_RGB, 40, {}, 0xff, 0, 0, 1},
    {"16-bit 565", 16, BI_BITFIELDS, 40, {0xf800, 0x07e0, 0x001f, 0}, 0, 0, 0, 1},
    {"16-bit 444 bit fields", 16, BI_BITFIELDS, 40, {0x0f00, 0x00f0, 0x000f, 0}, 0xff, 0, 0, 1},
    {"24-bit", 24, BI_RGB, 40, {}, 0, 0, 0, 1},
    {"24-bit top-down", 24, BI_RGB, 40, {}, 0, 1, 0, 1},
    // The image library makes this one wholly transparent.
    {"32-bit, pad 0", 32, BI_RGB, 40, {}, 0, 0, 0, 0},
    {"32-bit, pad 255", 32, BI_RGB, 40, {}, 0xff, 0, 0, 1},
    {"32-bit V5, no masks, pad 255", 32, BI_RGB, 124, {}, 0xff, 0, 0, 1},
    // The image library reads an alpha mask from the first pixel here.
    {"32-bit three masks", 32, BI_BITFIELDS, 40, {0xff0000, 0xff00, 0xff, 0}, 0x7f, 0, 0, 0},
    {"32-bit V5 masks, no alpha", 32, BI_BITFIELDS, 124, {0xff0000, 0xff00, 0xff, 0}, 0xff, 0, 0, 1},
    {"32-bit V4 with alpha", 32, BI_BITFIELDS, 108, {0xff0000, 0xff00, 0xff, 0xff000000}, 0, 0, 1, 1},
    {"32-bit V5 with alpha", 32, BI_BITFIELDS, 124, {0xff0000, 0xff00, 0xff, 0xff000000}, 0, 0, 1, 1},
    {"32-bit V5 with alpha, top-down", 32, BI_BITFIELDS, 124, {0xff0000, 0xff00, 0xff, 0xff000000}, 0, 1, 1, 1},
    {"32-bit V5 with alpha, other order", 32, BI_BITFIELDS, 124, {0xff000000, 0xff0000, 0xff00, 0xff}, 0, 0, 1, 1},
};
// clang-format on

// The masks a kind's pixels are packed with.
void KindMasks(const BmpKind &k, Uint32 m[4])
{
    if (k.Compression == BI_BITFIELDS)
    {
        memcpy(m, k.Masks, sizeof k.Masks);
        return;
    }
    static const Uint32 RGB555[4] = {0x7c00, 0x03e0, 0x001f, 0};
    static const Uint32 RGB888[4] = {0xff0000, 0xff00, 0xff, 0};
    memcpy(m, k.Bits == 16 ? RGB555 : RGB888, sizeof RGB555);
}

int MaskBits(Uint32 mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
    {
        n++;
    }
    return n;
}

int MaskShift(Uint32 mask)
{
    int shift = 0;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        shift++;
    }
    return shift;
}

// An 8-bit channel in a mask of fewer bits, and what a conversion that
// shifts gives back from it.
Uint32 Pack(Uint8 v, Uint32 mask)
{
    return mask ? (Uint32)(v >> (8 - MaskBits(mask))) << MaskShift(mask) : 0;
}

Uint8 Kept(Uint8 v, Uint32 mask)
{
    int lost = 8 - MaskBits(mask);
    return (Uint8)(v >> lost << lost);
}

// The colour pixel (x, y) shows when drawn from a file of this kind.
SDL_Color Shown(const BmpKind &k, int x, int y)
{
    SDL_Color c = COLOURS[PATTERN[y][x] % (1 << (k.Bits < 8 ? k.Bits : 8))];
    if (k.Bits == 16)
    {
        Uint32 m[4];
        KindMasks(k, m);
        c = {Kept(c.r, m[0]), Kept(c.g, m[1]), Kept(c.b, m[2]), 0};
    }
    return c;
}

int IsMagenta(const BmpKind &k, int x, int y)
{
    return PATTERN[y][x] % (1 << (k.Bits < 8 ? k.Bits : 8)) == 0;
}

void Le(std::string &out, Uint32 v, int bytes)
{
    for (int i = 0; i < bytes; i++)
    {
        out += (char)(v >> (8 * i));
    }
}

// One row of pixel data, padded to four bytes (not for RLE).
std::string PixelRow(const BmpKind &k, int y)
{
    std::string row;
    Uint32 m[4];
    KindMasks(k, m);
    Uint32 whole = k.Bits == 32 ? 0xffffffffu : (1u << k.Bits) - 1;
    Uint32 unused = whole & ~(m[0] | m[1] | m[2] | m[3]);
    unsigned acc = 0;
    int used = 0;
    for (int x = 0; x < W; x++)
    {
        int index = PATTERN[y][x] % (1 << (k.Bits < 8 ? k.Bits : 8));
        if (k.Bits <= 8)
        {
            acc = acc << k.Bits | (unsigned)index;
            used += k.Bits;
            if (used == 8)
            {
                row += (char)acc;
                acc = 0;
                used = 0;
            }
            continue;
        }
        SDL_Color c = COLOURS[index];
        Uint32 v = Pack(c.r, m[0]) | Pack(c.g, m[1]) | Pack(c.b, m[2]) |
                   Pack(k.SeeThrough ? ALPHAS[y][x] : 0, m[3]) | (unused & (k.Pad * 0x01010101u));
        Le(row, v, k.Bits / 8);
    }
    if (used > 0)
    {
        row += (char)(acc << (8 - used));
    }
    while (row.size() % 4)
    {
        row += '\0';
    }
    return row;
}

// The rows run-length encoded: a run of equal indices a pair of bytes.
std::string RleRows(const BmpKind &k)
{
    std::string out;
    for (int y = H - 1; y >= 0; y--)
    {
        for (int x = 0; x < W;)
        {
            int index = PATTERN[y][x];
            int n = 1;
            while (x + n < W && PATTERN[y][x + n] == index)
            {
                n++;
            }
            out += (char)n;
            out += (char)(k.Bits == 4 ? (index << 4 | index) : index);
            x += n;
        }
        out += std::string("\0\0", 2); // end of line
    }
    out += std::string("\0\1", 2); // end of picture
    return out;
}

std::string MakeBmp(const BmpKind &k)
{
    std::string info;
    Le(info, k.HeaderSize, 4);
    Le(info, W, 4);
    Le(info, k.TopDown ? (Uint32)-H : (Uint32)H, 4);
    Le(info, 1, 2);
    Le(info, (Uint32)k.Bits, 2);
    Le(info, k.Compression, 4);
    std::string pixels;
    if (k.Compression == BI_RLE4 || k.Compression == BI_RLE8)
    {
        pixels = RleRows(k);
    }
    else
    {
        for (int i = 0; i < H; i++)
        {
            pixels += PixelRow(k, k.TopDown ? i : H - 1 - i);
        }
    }
    Le(info, (Uint32)pixels.size(), 4);
    Le(info, 2835, 4);
    Le(info, 2835, 4);
    Le(info, k.Bits <= 8 ? 1u << k.Bits : 0, 4);
    Le(info, 0, 4);
    std::string extra; // masks after a 40-byte header, the palette
    if (k.HeaderSize > 40)
    {
        for (Uint32 mask : k.Masks)
        {
            Le(info, mask, 4);
        }
        Le(info, 0x73524742, 4); // "sRGB"
        info.resize(k.HeaderSize, '\0');
    }
    else if (k.Compression == BI_BITFIELDS)
    {
        for (int i = 0; i < 3; i++)
        {
            Le(extra, k.Masks[i], 4);
        }
    }
    for (int i = 0; k.Bits <= 8 && i < (1 << k.Bits); i++)
    {
        SDL_Color c = i < 5 ? COLOURS[i] : SDL_Color{0, 0, 0, 0};
        extra += (char)c.b;
        extra += (char)c.g;
        extra += (char)c.r;
        extra += '\0';
    }
    std::string file = "BM";
    Uint32 offset = 14 + (Uint32)(info.size() + extra.size());
    Le(file, offset + (Uint32)pixels.size(), 4);
    Le(file, 0, 4);
    Le(file, offset, 4);
    return file + info + extra + pixels;
}

class BmpVariants : public ::testing::Test
{
  protected:
    char Dir[40] = "/tmp/ostrel-bmp-XXXXXX";
    std::vector<std::string> Made;

    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        ASSERT_NE(mkdtemp(Dir), nullptr);
    }
    void TearDown() override
    {
        for (const std::string &path : Made)
        {
            unlink(path.c_str());
        }
        rmdir(Dir);
        Level = -1;
    }

    std::string Write(const BmpKind &k, int n)
    {
        std::string path = std::string(Dir) + "/kind" + std::to_string(n) + ".bmp";
        std::string bytes = MakeBmp(k);
        FILE *f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f)
        {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        Made.push_back(path);
        return path;
    }
};

const SDL_Color UNDER = {90, 90, 90, 0}; // what a sprite is drawn over

int Near(Uint8 a, int b)
{
    return a >= b - 2 && a <= b + 2;
}

TEST_F(BmpVariants, SpritesNeverShowMagenta)
{
    SDL_Surface *target = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 32, 0xff0000, 0xff00, 0xff, 0);
    for (size_t n = 0; n < sizeof KINDS / sizeof KINDS[0]; n++)
    {
        const BmpKind &k = KINDS[n];
        SCOPED_TRACE(k.Name);
        std::string path = Write(k, (int)n);
        SDL_Surface *sprite = nullptr;
        LoadSprite(&sprite, path.c_str(), 0);
        ASSERT_NE(sprite, nullptr);
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, UNDER.r, UNDER.g, UNDER.b));
        DrawSpr(sprite, target, 0, 0);
        for (int y = 0; y < H; y++)
        {
            for (int x = 0; x < W; x++)
            {
                SDL_Color want = IsMagenta(k, x, y) ? UNDER : Shown(k, x, y);
                SDL_Color got = PixelAt(target, x, y);
                EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
                    << "pixel " << x << "," << y << " is " << (int)got.r << "," << (int)got.g << ","
                    << (int)got.b << ", not " << (int)want.r << "," << (int)want.g << ","
                    << (int)want.b;
            }
        }
        SDL_FreeSurface(sprite);
    }
    SDL_FreeSurface(target);
}

TEST_F(BmpVariants, BackgroundsAreSeeThroughWhereTheirHeaderSaysSo)
{
    for (size_t n = 0; n < sizeof KINDS / sizeof KINDS[0]; n++)
    {
        const BmpKind &k = KINDS[n];
        SCOPED_TRACE(k.Name);
        std::string path = Write(k, (int)n);
        Lvl[1].Defined = 1;
        CopyText(Lvl[1].Background, sizeof Lvl[1].Background, path.c_str());
        SetLevel(1);
        SDL_Surface *board = Lvl[1].BgSurf;
        ASSERT_NE(board, nullptr);
        // The library's decoding, tiled over black as the editor tiles it.
        SDL_Surface *library = IMG_Load(path.c_str());
        ASSERT_NE(library, nullptr);
        SDL_Surface *theirs =
            SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 32, 0xff0000, 0xff00, 0xff, 0);
        SDL_FillRect(theirs, nullptr, 0);
        SDL_BlitSurface(library, nullptr, theirs, nullptr);
        for (int y = 0; y < H; y++)
        {
            for (int x = 0; x < W; x++)
            {
                SDL_Color c = Shown(k, x, y);
                int a = k.SeeThrough ? ALPHAS[y][x] : 255;
                SDL_Color got = PixelAt(board, x, y);
                EXPECT_TRUE(Near(got.r, c.r * a / 255) && Near(got.g, c.g * a / 255) &&
                            Near(got.b, c.b * a / 255))
                    << "pixel " << x << "," << y << " is " << (int)got.r << "," << (int)got.g << ","
                    << (int)got.b << ", not " << c.r * a / 255 << "," << c.g * a / 255 << ","
                    << c.b * a / 255;
                SDL_Color lib = PixelAt(theirs, x, y);
                if (k.LibraryRight)
                {
                    EXPECT_TRUE(lib.r == got.r && lib.g == got.g && lib.b == got.b)
                        << "pixel " << x << "," << y << " differs from the image library's";
                }
            }
        }
        SDL_FreeSurface(theirs);
        SDL_FreeSurface(library);
    }
}

} // namespace
