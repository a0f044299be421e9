// --render run as users run it, against the board the editor itself draws:
// the PNG of one level must equal the screen pixel for pixel, and the sheet
// must hold every defined level, halved, in its place under its label.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <SDL_gfxPrimitives.h>
#include <png.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "render/render.h"
#include "support/files.h"
#include "support/support.h"

static const std::string RENDER_DIR = std::string(FIXTURES) + "/render";

// A PNG read back as 8-bit RGB.
struct Picture
{
    int w = 0;
    int h = 0;
    int indexed = 0; // written with a palette
    std::vector<Uint8> rgb;

    SDL_Color At(int x, int y) const
    {
        const Uint8 *p = &rgb[3 * ((size_t)y * w + x)];
        return SDL_Color{p[0], p[1], p[2], 0};
    }
};

static int ReadPicture(const std::string &path, Picture *pic)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        return 0;
    }
    pic->indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    image.format = PNG_FORMAT_RGB;
    pic->w = (int)image.width;
    pic->h = (int)image.height;
    pic->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pic->rgb.data(), 0, nullptr) != 0;
}

// A scratch folder for the pictures, and a HOME without settings in it.
class Export : public ::testing::Test
{
  protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/ostrel-render-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
    }

    void TearDown() override
    {
        int status;
        RunShell("rm -rf '" + dir + "'", &status);
    }

    // The binary, started in the data directory as the editor is.
    std::string Render(const std::string &args, int *status)
    {
        return RunShell(
            "cd '" DATA_DIR "' && HOME='" + dir + "' '" OSTREL_BINARY "' --render " + args, status);
    }

    // The editor's own drawing of one level, in this process.
    void DrawInProcess(const char *file, int level, Uint8 shades)
    {
        static int loaded = 0;
        OpenTestScreen();
        if (!loaded)
        {
            LoadSprites();
            loaded = 1;
        }
        for (int i = 0; i < LEVEL_COUNT; i++)
        {
            SDL_FreeSurface(Lvl[i].BgSurf);
            Lvl[i].BgSurf = nullptr;
        }
        SDL_FreeSurface(Sh);
        Sh = nullptr;
        Shades = shades;
        CreateShadeLayer();
        ASSERT_EQ(OpenSet((RENDER_DIR + "/" + file).c_str()), 1);
        SetLevel(level);
        DrawGame();
    }
};

TEST_F(Export, OneLevelIsTheEditorsBoard)
{
    struct
    {
        const char *option;
        Uint8 alpha;
        int level;
    } cases[] = {{"none", 0, 1}, {"transparent", 128, 1}, {"solid", 255, 1}, {"solid", 255, 0}};
    for (const auto &c : cases)
    {
        const std::string out = dir + "/board.png";
        int status = 0;
        std::string said = Render(RENDER_DIR + "/board.lvl -o " + out + " --level " +
                                      std::to_string(c.level) + " --shades " + c.option,
                                  &status);
        ASSERT_EQ(status, 0) << said;
        Picture pic;
        ASSERT_TRUE(ReadPicture(out, &pic));
        ASSERT_EQ(pic.w, 400);
        ASSERT_EQ(pic.h, 400);
        // The plain room has a few hundred colours and is written with a
        // palette, the level over a tiled picture has thousands and is
        // written as RGB: both ways are compared here.
        EXPECT_EQ(pic.indexed, c.level == 0) << c.option << ", level " << c.level;
        DrawInProcess("board.lvl", c.level, c.alpha);
        int differ = 0;
        for (int y = 0; y < 400; y++)
        {
            for (int x = 0; x < 400; x++)
            {
                SDL_Color want = PixelAt(screen, x, y);
                SDL_Color got = pic.At(x, y);
                differ += want.r != got.r || want.g != got.g || want.b != got.b;
            }
        }
        EXPECT_EQ(differ, 0) << c.option << ", level " << c.level;
    }
}

// --scale N writes the same board N times as large, each pixel an N x N
// block; it goes with --level alone.
TEST_F(Export, ScaledLevelIsTheBoardEnlarged)
{
    DrawInProcess("board.lvl", 1, 128);
    for (int n : {1, 2, 4})
    {
        const std::string out = dir + "/big.png";
        int status = 0;
        std::string said =
            Render(RENDER_DIR + "/board.lvl -o " + out +
                       " --level 1 --shades transparent --scale " + std::to_string(n),
                   &status);
        ASSERT_EQ(status, 0) << said;
        Picture pic;
        ASSERT_TRUE(ReadPicture(out, &pic));
        ASSERT_EQ(pic.w, 400 * n);
        ASSERT_EQ(pic.h, 400 * n);
        int differ = 0;
        for (int y = 0; y < pic.h; y++)
        {
            for (int x = 0; x < pic.w; x++)
            {
                SDL_Color want = PixelAt(screen, x / n, y / n);
                SDL_Color got = pic.At(x, y);
                differ += want.r != got.r || want.g != got.g || want.b != got.b;
            }
        }
        EXPECT_EQ(differ, 0) << "scale " << n;
    }
    for (const char *bad : {"--level 1 --scale 5", "--level 1 --scale auto", "--scale 2"})
    {
        int status = 0;
        std::string said = Render(RENDER_DIR + "/board.lvl -o " + dir + "/x.png " + bad, &status);
        EXPECT_EQ(status, 2) << bad << ": " << said;
    }
}

// Relative FILE and -o are the caller's, although the render enters the
// data directory before it reads and writes: run in this process with the
// data directory elsewhere, started in a scratch folder.
TEST_F(Export, RelativePathsAreTheCallersOwn)
{
    int status = 0;
    RunShell("cp '" + RENDER_DIR + "/board.lvl' '" + dir + "/mine.lvl'", &status);
    ASSERT_EQ(status, 0);
    char started[4096];
    ASSERT_TRUE(getcwd(started, sizeof started));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    SHARE_DIR = DATA_DIR;
    ResetCliOptions();
    char arg0[] = "ostrel", arg1[] = "--render", arg2[] = "mine.lvl", arg3[] = "-o",
         arg4[] = "out.png", arg5[] = "--level", arg6[] = "1";
    char *argv[] = {arg0, arg1, arg2, arg3, arg4, arg5, arg6, nullptr};
    ASSERT_EQ(ParseCommandLine(7, argv, &status), 1);
    EXPECT_EQ(RunCliMode(arg0), 0);
    char now[4096];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_STREQ(now, DATA_DIR); // it did enter the data directory
    Picture pic;
    EXPECT_TRUE(ReadPicture(dir + "/out.png", &pic));
    EXPECT_EQ(pic.w, 400);
    EXPECT_NE(access(DATA_DIR "/out.png", F_OK), 0);
    EXPECT_EQ(chdir(started), 0);
}

TEST_F(Export, SheetLaysOutEveryLevelUnderItsLabel)
{
    const std::string out = dir + "/sheet.png";
    int status = 0;
    std::string said =
        Render(RENDER_DIR + "/sheet.lvl -o " + out + " --shades transparent", &status);
    ASSERT_EQ(status, 0) << said;
    Picture pic;
    ASSERT_TRUE(ReadPicture(out, &pic));
    // Ten columns of 200 and gaps of 8; two rows of a 12-pixel label and a board.
    ASSERT_EQ(pic.w, 8 + 10 * 208);
    ASSERT_EQ(pic.h, 8 + 2 * 220);
    SDL_Surface *label =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 12, 32, 0xff0000, 0xff00, 0xff, 0);
    for (int k = 0; k < 12; k++)
    {
        DrawInProcess("sheet.lvl", k, 128);
        int bx = 8 + (k % 10) * 208;
        int by = 8 + (k / 10) * 220 + 12;
        int differ = 0;
        for (int y = 0; y < 200; y++)
        {
            for (int x = 0; x < 200; x++)
            {
                int sum[3] = {0, 0, 0};
                for (int j = 0; j < 4; j++)
                {
                    SDL_Color c = PixelAt(screen, 2 * x + j % 2, 2 * y + j / 2);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
                SDL_Color got = pic.At(bx + x, by + y);
                differ += got.r != (sum[0] + 2) / 4 || got.g != (sum[1] + 2) / 4 ||
                          got.b != (sum[2] + 2) / 4;
            }
        }
        EXPECT_EQ(differ, 0) << "board of level " << k;
        // The label: number and name, cut at the tile's 25 characters.
        std::string text = (k < 10 ? "0" : "") + std::to_string(k) + " " + Lvl[k].Name;
        text = text.substr(0, 25);
        SDL_FillRect(label, nullptr, SDL_MapRGB(label->format, 24, 24, 24));
        stringRGBA(label, 0, 2, text.c_str(), 224, 224, 224, 255);
        differ = 0;
        for (int y = 0; y < 12; y++)
        {
            for (int x = 0; x < 200; x++)
            {
                SDL_Color want = PixelAt(label, x, y);
                SDL_Color got = pic.At(bx + x, by - 12 + y);
                differ += want.r != got.r || want.g != got.g || want.b != got.b;
            }
        }
        EXPECT_EQ(differ, 0) << "label of level " << k << ": " << text;
    }
    SDL_FreeSurface(label);
    // The gaps and the empty places of the second row are the ground.
    for (int x : {0, 7, 208, 215, 2 * 208 + 3, pic.w - 1})
    {
        SDL_Color c = pic.At(x, 300);
        EXPECT_TRUE(c.r == 24 && c.g == 24 && c.b == 24) << x;
    }
    SDL_Color empty = pic.At(8 + 5 * 208 + 100, 8 + 220 + 112);
    EXPECT_TRUE(empty.r == 24 && empty.g == 24 && empty.b == 24);
}

// Options that do not fit stop with one line and status 2; a render that
// cannot be done stops with one line and status 1. No picture is left.
TEST_F(Export, BadArgumentsAndFailures)
{
    const std::string bin = OSTREL_BINARY;
    const std::string board = RENDER_DIR + "/board.lvl";
    const std::string out = dir + "/out.png";
    struct
    {
        std::string args;
        int status;
        std::string said;
    } cases[] = {
        {"--check", 2, bin + ": --check needs a level file name\n"},
        {"--render", 2, bin + ": --render needs a level file name\n"},
        {"--render " + board, 2, bin + ": --render needs -o <out.png>\n"},
        {"--render " + board + " -o", 2, bin + ": -o needs a file name\n"},
        {"--render " + board + " -o " + out + " --level", 2,
         bin + ": --level needs a level number from 0 to 99\n"},
        {"--render " + board + " -o " + out + " --level 100", 2,
         bin + ": --level needs a level number from 0 to 99\n"},
        {"--render " + board + " -o " + out + " --level -1", 2,
         bin + ": --level needs a level number from 0 to 99\n"},
        {"--render " + board + " -o " + out + " --level 1a", 2,
         bin + ": --level needs a level number from 0 to 99\n"},
        {"--render " + board + " -o " + out + " --shades half", 2,
         bin + ": --shades takes none, transparent or solid\n"},
        {"--check " + board + " -o " + out, 2,
         bin + ": -o, --level and --shades go with --render <file>\n"},
        {"--level 3", 2, bin + ": -o, --level and --shades go with --render <file>\n"},
        {"--check " + board + " --render " + board, 2,
         bin + ": --check and --render do not go together\n"},
        {"--render " + dir + "/nosuch.lvl -o " + out, 1,
         bin + ": cannot read " + dir + "/nosuch.lvl: No such file or directory\n"},
        // Only a plain file is read: a folder is not "a file of no level".
        {"--render " + dir + " -o " + out, 1, bin + ": cannot read " + dir + ": Is a directory\n"},
        {"--render /dev/zero -o " + out, 1, bin + ": cannot read /dev/zero: not a plain file\n"},
        // The picture never replaces the level file it is drawn from.
        {"--render " + board + " -o " + board, 2,
         bin + ": -o " + board + " is the level file itself\n"},
        {"--render " + board + " -o " + out + " --level 7", 1,
         bin + ": level 7 is not defined in the level file\n"},
        {"--render " + RENDER_DIR + "/../check/nolevel.lvl -o " + out, 1,
         bin + ": the level file defines no level\n"},
        {"--render " + board + " -o " + dir + "/no/such/dir.png", 1,
         bin + ": cannot write " + dir + "/no/such/dir.png: No such file or directory\n"},
        // A device is written as given and, when that fails, left in place.
        {"--render " + board + " -o /dev/full --level 0", 1,
         bin + ": cannot write /dev/full: No space left on device\n"},
    };
    for (const auto &c : cases)
    {
        int status = 0;
        std::string said = RunShell("cd '" DATA_DIR "' && '" + bin + "' " + c.args, &status);
        EXPECT_EQ(status, c.status) << c.args;
        EXPECT_EQ(said, c.said) << c.args;
        EXPECT_NE(access(out.c_str(), F_OK), 0) << c.args;
    }
    EXPECT_EQ(access("/dev/full", F_OK), 0);
}

// The picture is written as a level file is saved. A file size limit that
// the picture passes ends neither the process (SIGXFSZ) nor the earlier
// picture; through a link the link stays and its target keeps the old
// bytes; nothing half-written is left beside it.
TEST_F(Export, APictureThatCannotBeWrittenKeepsTheEarlierOne)
{
    const std::string board = RENDER_DIR + "/board.lvl";
    const std::string real = dir + "/real.png";
    const std::string link = dir + "/link.png";
    int status = 0;
    Render(board + " -o " + real + " --level 1", &status);
    ASSERT_EQ(status, 0);
    const std::string earlier = ReadFile(real);
    ASSERT_GT(earlier.size(), 4096u);
    ASSERT_EQ(symlink("real.png", link.c_str()), 0);
    for (const std::string &out : {real, link})
    {
        // A limit of 4 KB: the level 0 picture does not fit.
        std::string said =
            RunShell("cd '" DATA_DIR "' && ulimit -f 4 && HOME='" + dir +
                         "' '" OSTREL_BINARY "' --render " + board + " -o " + out + " --level 0",
                     &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_EQ(said,
                  std::string(OSTREL_BINARY) + ": cannot write " + out + ": File too large\n");
        EXPECT_EQ(ReadFile(real), earlier) << out;
        char target[64] = "";
        EXPECT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, "real.png");
    }
    status = 0;
    std::string listing = RunShell("ls -A '" + dir + "'", &status);
    EXPECT_EQ(listing, "link.png\nreal.png\n");
}

// A read error in the level file is no short file: one line, status 1,
// and no picture of the levels read before it.
TEST_F(Export, AReadErrorIsReportedNotDrawn)
{
    const std::string sheet = RENDER_DIR + "/sheet.lvl";
    const std::string out = dir + "/sheet.png";
    int status = 0;
    std::string said = RunShell("cd '" DATA_DIR "' && HOME='" + dir + "' FAILREAD_FILE='" + sheet +
                                    "' FAILREAD_LINES=60 LD_PRELOAD='" FAILREAD_SHIM
                                    "' ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 '" +
                                    OSTREL_BINARY "' --render " + sheet + " -o " + out,
                                &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said, std::string(OSTREL_BINARY) + ": cannot read " + sheet +
                        " to its end: Input/output error\n");
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}
