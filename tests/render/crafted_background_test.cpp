// Background names from a crafted level file: a folder, a named pipe and a
// device are no images. Activation must go on at once with the dark grey
// fill, never wait on a pipe or hand a folder to the image loader.
#include <csetjmp>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <png.h>

#include "tests/render/fixture.h"

TEST(CraftedBackground, NoImageFileGivesTheGreyFill)
{
    OpenTestScreen();
    ResetEditorState();
    char dir[] = "/tmp/ostrel-crafted-bg-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fifo = std::string(dir) + "/pipe.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string names[] = {dir, fifo, "/dev/null"};
    for (const std::string &name : names)
    {
        SCOPED_TRACE(name);
        Lvl[1].Defined = 1;
        CopyText(Lvl[1].Background, sizeof Lvl[1].Background, name.c_str());
        signal(SIGALRM, SIG_DFL); // a read that waits on the pipe ends the test here
        alarm(10);
        SetLevel(1);
        alarm(0);
        ASSERT_NE(Lvl[1].BgSurf, nullptr);
        EXPECT_EQ(CountPixels(Lvl[1].BgSurf, 0, 0, 399, 399, 64, 64, 64), 400 * 400);
        EXPECT_STREQ(Lvl[1].Background, name.c_str());
    }
    unlink(fifo.c_str());
    rmdir(dir);
    Level = -1;
}

// Writes a one-bit grey PNG of w x h pixels: a huge picture in few bytes.
static bool WriteHugePng(const std::string &path, int w, int h)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
    {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((size_t)(w + 7) / 8, 0);
    for (int y = 0; y < h; y++)
    {
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

// A background wider or taller than 4096 pixels does not load: decoding a
// 16000 x 16000 picture cost seconds and hundreds of megabytes at every
// activation. The PNG and BMP headers are read first, so such a picture is
// never decoded; other formats are measured after loading.
TEST(CraftedBackground, PicturesLargerThanTheLimitAreNotLoaded)
{
    OpenTestScreen();
    char dir[] = "/tmp/ostrel-crafted-bg-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    struct
    {
        const char *name;
        int w, h;
        bool loads;
    } cases[] = {
        {"edge.png", BG_IMAGE_MAX, 2, true},      {"wide.png", BG_IMAGE_MAX + 1, 2, false},
        {"tall.png", 2, BG_IMAGE_MAX + 1, false}, {"huge.png", 16000, 16000, false},
        {"edge.bmp", BG_IMAGE_MAX, 1, true},      {"wide.bmp", BG_IMAGE_MAX + 1, 1, false},
        {"wide.tga", BG_IMAGE_MAX + 1, 1, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = std::string(dir) + "/" + c.name;
        std::string ext = path.substr(path.size() - 3);
        if (ext == "png")
        {
            ASSERT_TRUE(WriteHugePng(path, c.w, c.h));
        }
        else if (ext == "bmp")
        {
            SDL_Surface *s =
                SDL_CreateRGBSurface(SDL_SWSURFACE, c.w, c.h, 24, 0xff, 0xff00, 0xff0000, 0);
            ASSERT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
            SDL_FreeSurface(s);
        }
        else
        {
            // An uncompressed true-colour TGA: it has no header mark to read.
            FILE *f = fopen(path.c_str(), "wb");
            ASSERT_TRUE(f);
            const unsigned char header[18] = {0,
                                              0,
                                              2,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              (unsigned char)(c.w & 0xff),
                                              (unsigned char)(c.w >> 8),
                                              (unsigned char)c.h,
                                              0,
                                              24,
                                              0x20};
            fwrite(header, 1, sizeof header, f);
            std::vector<unsigned char> pixels((size_t)c.w * c.h * 3, 128);
            fwrite(pixels.data(), 1, pixels.size(), f);
            fclose(f);
        }
        SDL_Surface *image = LoadBackgroundImage(path.c_str());
        EXPECT_EQ(image != nullptr, c.loads);
        SDL_FreeSurface(image);
        unlink(path.c_str());
    }
    rmdir(dir);
}
