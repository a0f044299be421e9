// The scale's settings: "auto" against desktop sizes, the editor's own
// settings file and the command line over it, and the margin around a
// picture smaller than its window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/support.h"

TEST(ScaleSetting, AutoFitsNinetyPercentOfTheDesktop)
{
    struct
    {
        int w, h, scale;
    } cases[] = {
        {0, 0, 1},       {1024, 0, 1},    {800, 600, 1},   {1024, 768, 1},  {1280, 1024, 2},
        {978, 912, 2},   {977, 912, 1},   {978, 911, 1}, // 880 and 820 at 90 %
        {1920, 1080, 2}, {1920, 1200, 2}, {2560, 1440, 3}, {3840, 2160, 4}, {7680, 4320, 4},
        {3840, 1300, 2}, {3840, 1367, 3}, {1467, 1367, 3}, {1466, 1367, 2}, {1467, 1366, 2},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(AutoScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
    }
}

// A scale whose window does not fit falls back to the largest that does: in
// the desktop for a window, in one full-screen mode for full-screen (both
// sides in the same mode). Unknown sizes and "any mode" keep the scale.
TEST(ScaleSetting, AScaleThatDoesNotFitFallsBack)
{
    SDL_Rect small = {0, 0, 1000, 900}, wide = {0, 0, 1800, 800}, tall = {0, 0, 850, 1700},
             big = {0, 0, 1760, 1640};
    SDL_Rect *one[] = {&small, nullptr};
    SDL_Rect *sides[] = {&wide, &tall, nullptr}; // neither holds 880 x 820
    SDL_Rect *many[] = {&big, &small, nullptr};
    SDL_Rect *none[] = {nullptr};
    SDL_Rect **any = (SDL_Rect **)-1;
    struct
    {
        int asked, fullscreen, w, h;
        SDL_Rect **modes;
        int scale;
    } cases[] = {
        {4, 0, 1000, 900, nullptr, 2},  {4, 0, 1320, 1230, nullptr, 3},
        {4, 0, 1319, 1230, nullptr, 2}, {4, 0, 1760, 1640, nullptr, 4},
        {2, 0, 1024, 768, nullptr, 1},  {1, 0, 300, 200, nullptr, 1},
        {3, 0, 0, 0, nullptr, 3}, // the dummy driver knows no desktop
        {4, 1, 1000, 900, one, 2},      {4, 1, 1000, 900, sides, 1},
        {4, 1, 1000, 900, many, 4},     {3, 1, 1000, 900, none, 1},
        {4, 1, 1000, 900, any, 4},      {4, 1, 1000, 900, nullptr, 4},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(FitScale(c.asked, c.fullscreen, c.w, c.h, c.modes), c.scale)
            << "scale " << c.asked << (c.fullscreen ? " full-screen" : " windowed") << " on " << c.w
            << "x" << c.h;
    }
}

// ostrel.cfg sets the scale, tavrik.cfg never does, and --scale wins.
TEST(ScaleSetting, SettingsFileAndCommandLine)
{
    char name[] = "/tmp/ostrel-scale-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string home = name;
    mkdir((home + "/.tavrik").c_str(), 0755);
    const char *oldHome = getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    struct
    {
        const char *editorFile; // null: no ostrel.cfg
        const char *gameFile;
        std::vector<std::string> args;
        int scale;
    } cases[] = {
        {nullptr, "", {}, 1},
        {"scale=3\n", "", {}, 3},
        {"scale=auto\n", "", {}, SCALE_AUTO},
        {"# big\nscale=2\r\nscale=4\n", "", {}, 4},
        {"scale=5\n", "", {}, 1},
        {"scale=0\n", "", {}, 1},
        {"scale=22\n", "", {}, 1},
        {"scale= 2\n", "", {}, 1},
        {"Scale=2\n", "", {}, 1},
        {nullptr, "scale=3\n", {}, 1}, // the game's file gains no editor key
        {"scale=3\n", "", {"--scale", "1"}, 1},
        {"scale=auto\n", "", {"--scale", "2"}, 2},
        {"scale=2\n", "", {"--scale", "auto"}, SCALE_AUTO},
        {nullptr, "", {"-f", "--scale", "4", "-f"}, 4},
    };
    for (const auto &c : cases)
    {
        std::string editorPath = home + "/.tavrik/ostrel.cfg";
        remove(editorPath.c_str());
        if (c.editorFile)
        {
            FILE *f = fopen(editorPath.c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs(c.editorFile, f);
            fclose(f);
        }
        FILE *g = fopen((home + "/.tavrik/tavrik.cfg").c_str(), "w");
        ASSERT_NE(g, nullptr);
        fputs(c.gameFile, g);
        fclose(g);
        Scale = 1;
        CommandScale = -1;
        BuildPaths();
        EXPECT_EQ(std::string(EditorConfName), editorPath);
        ReadSettings();
        std::vector<char *> argv = {(char *)"ostrel"};
        for (const std::string &a : c.args)
        {
            argv.push_back((char *)a.c_str());
        }
        int status = 99;
        EXPECT_EQ(ParseCommandLine((int)argv.size(), argv.data(), &status), 1);
        EXPECT_EQ(Scale, c.scale) << (c.editorFile ? c.editorFile : "(none)") << " "
                                  << c.args.size();
    }
    // Bad values on the command line end the program with status 2.
    for (const char *bad : {"0", "5", "two", "", "2x"})
    {
        char *argv[] = {(char *)"ostrel", (char *)"--scale", (char *)bad, nullptr};
        int status = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParseCommandLine(3, argv, &status), 0) << bad;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(status, 2);
    }
    char *argv[] = {(char *)"ostrel", (char *)"--scale", nullptr};
    int status = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ParseCommandLine(2, argv, &status), 0);
    testing::internal::GetCapturedStderr();
    Scale = 1;
    CommandScale = -1;
    if (oldHome)
    {
        setenv("HOME", savedHome.c_str(), 1);
    }
    else
    {
        unsetenv("HOME");
    }
    BuildPaths();
    EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
}

// A full-screen surface larger than the enlarged picture: the picture sits
// in the middle, pushes land there, and the black margin takes no input.
TEST(ScaleSetting, FullScreenMarginTakesNoInput)
{
    OpenTestScreen();
    ResetInput();
    const SDL_PixelFormat *f = screen->format;
    SDL_Surface *big =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 1000, 900, 32, f->Rmask, f->Gmask, f->Bmask, 0);
    Scale = 2;
    OpenPicture(big);
    EXPECT_EQ(PictureX, 60);
    EXPECT_EQ(PictureY, 40);
    EXPECT_NE(screen, big);
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 200, 10, 10));
    PushPicture(0, 0, 0, 0);
    EXPECT_TRUE(PixelIs(big, 60, 40, 200, 10, 10));
    EXPECT_TRUE(PixelIs(big, 939, 859, 200, 10, 10));
    EXPECT_TRUE(PixelIs(big, 59, 40, 0, 0, 0));
    EXPECT_TRUE(PixelIs(big, 940, 859, 0, 0, 0));
    EXPECT_TRUE(PixelIs(big, 60, 39, 0, 0, 0));
    EXPECT_TRUE(PixelIs(big, 60, 860, 0, 0, 0));
    struct
    {
        int wx, wy;
        int x, y, press; // picture pixel, and whether a press is taken there
    } cases[] = {
        {60, 40, 0, 0, 1},       {59, 40, -1, 0, 0},      {60, 39, 0, -1, 0},
        {0, 0, -30, -20, 0},     {939, 859, 439, 409, 1}, {940, 859, 440, 409, 0},
        {939, 860, 439, 410, 0}, {999, 899, 469, 429, 0},
    };
    for (const auto &c : cases)
    {
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEMOTION;
        e.motion.x = (Uint16)c.wx;
        e.motion.y = (Uint16)c.wy;
        E_FILTER(&e);
        EXPECT_EQ(MX, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(MY, c.y) << c.wx << "," << c.wy;
        memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        E_FILTER(&e);
        EXPECT_EQ(MB, c.press) << c.wx << "," << c.wy;
        e.type = SDL_MOUSEBUTTONUP;
        E_FILTER(&e);
        PollInput();
    }
    Scale = 1;
    OpenTestScreen();
    SDL_FreeSurface(big);
    EXPECT_EQ(screen, WindowSurface);
}
