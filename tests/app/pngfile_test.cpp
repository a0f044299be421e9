// The PNG writer read back by libpng itself: every kind of picture, one
// pixel and many, a deflate stream of one IDAT chunk and of several, comes
// back with exactly its pixels, and every chunk's CRC passes libpng's check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <png.h>

#include "app/app.h"

// The picture read back with libpng's simple reader, as RGBA; 0 when libpng
// refuses the file (a bad CRC, a cut stream, a wrong header).
static int ReadBack(const PngFile &file, int *w, int *h, std::vector<Uint8> *rgba)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.Data, file.Size))
    {
        return 0;
    }
    image.format = PNG_FORMAT_RGBA;
    *w = (int)image.width;
    *h = (int)image.height;
    rgba->resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) != 0;
}

TEST(PngFile, EveryKindReadsBackAsWritten)
{
    struct
    {
        int kind, w, h, level;
    } cases[] = {
        {PNG_KIND_PALETTE, 1, 1, 1},  {PNG_KIND_PALETTE, 400, 400, 1}, {PNG_KIND_RGB, 1, 1, 1},
        {PNG_KIND_RGB, 123, 77, 1},   {PNG_KIND_RGB, 300, 300, 9},     {PNG_KIND_RGBA, 2, 3, 9},
        {PNG_KIND_RGBA, 200, 200, 1},
    };
    srand(7);
    Uint8 palette[3 * 256];
    for (Uint8 &c : palette)
    {
        c = (Uint8)rand();
    }
    for (const auto &c : cases)
    {
        const int bytes = c.kind == PNG_KIND_PALETTE ? 1 : c.kind == PNG_KIND_RGB ? 3 : 4;
        // Noise where the picture is large, so the stream spans many chunks;
        // runs elsewhere, so it fits in one.
        std::vector<Uint8> pixels((size_t)c.w * c.h * bytes);
        for (size_t i = 0; i < pixels.size(); i++)
        {
            pixels[i] = c.w > 100 ? (Uint8)rand() : (Uint8)(i / 7);
        }
        PngFile png;
        ASSERT_TRUE(
            StartPng(&png, c.w, c.h, c.kind, palette, 256, c.level, c.kind == PNG_KIND_RGBA));
        for (int y = 0; y < c.h; y++)
        {
            memcpy(PngRow(&png), &pixels[(size_t)y * c.w * bytes], (size_t)c.w * bytes);
            ASSERT_TRUE(AddPngRow(&png));
        }
        ASSERT_TRUE(EndPng(&png));
        int w = 0, h = 0;
        std::vector<Uint8> back;
        ASSERT_TRUE(ReadBack(png, &w, &h, &back)) << "kind " << c.kind << ", " << c.w << "x" << c.h;
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        int differ = 0;
        for (int i = 0; i < c.w * c.h; i++)
        {
            const Uint8 *p = &pixels[(size_t)i * bytes];
            Uint8 want[4] = {p[0], p[0], p[0], 255};
            if (c.kind == PNG_KIND_PALETTE)
            {
                memcpy(want, &palette[3 * p[0]], 3);
            }
            else
            {
                memcpy(want, p, (size_t)bytes);
            }
            differ += memcmp(want, &back[(size_t)i * 4], 4) != 0;
        }
        EXPECT_EQ(differ, 0) << "kind " << c.kind << ", " << c.w << "x" << c.h;
        FreePng(&png);
    }
}

// A picture that cannot be made frees what it holds, and a palette of no
// colours (or more than a PNG can hold) is refused.
TEST(PngFile, RefusedPicturesHoldNothing)
{
    Uint8 palette[3] = {1, 2, 3};
    for (int colours : {0, 257})
    {
        PngFile png;
        EXPECT_FALSE(StartPng(&png, 4, 4, PNG_KIND_PALETTE, palette, colours, 1, 0));
        EXPECT_FALSE(AddPngRow(&png));
        EXPECT_FALSE(EndPng(&png));
        FreePng(&png);
        EXPECT_EQ(png.Data, nullptr);
    }
}
