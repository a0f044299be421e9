// Loading images: the shipped BMPs come out exactly as the image library
// would give them (size, pixel format, pitch and every byte), and an image
// in another format still loads, through the image library opened at run
// time.
#include <dirent.h>
#include <string>
#include <vector>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "render/render.h"
#include "support/support.h"

// Every file of the folder whose name ends in .bmp, as full paths.
static std::vector<std::string> BmpFiles(const std::string &dir)
{
    std::vector<std::string> found;
    DIR *d = opendir(dir.c_str());
    if (!d)
    {
        return found;
    }
    while (dirent *e = readdir(d))
    {
        std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0)
        {
            found.push_back(dir + "/" + name);
        }
    }
    closedir(d);
    return found;
}

// The two surfaces hold the same picture in the same layout.
static void ExpectSameSurface(SDL_Surface *got, SDL_Surface *want, const std::string &what)
{
    ASSERT_NE(got, nullptr) << what;
    ASSERT_NE(want, nullptr) << what;
    EXPECT_EQ(got->w, want->w) << what;
    EXPECT_EQ(got->h, want->h) << what;
    EXPECT_EQ(got->pitch, want->pitch) << what;
    EXPECT_EQ(got->format->BitsPerPixel, want->format->BitsPerPixel) << what;
    EXPECT_EQ(got->format->Rmask, want->format->Rmask) << what;
    EXPECT_EQ(got->format->Gmask, want->format->Gmask) << what;
    EXPECT_EQ(got->format->Bmask, want->format->Bmask) << what;
    EXPECT_EQ(got->format->Amask, want->format->Amask) << what;
    if (got->pitch == want->pitch && got->h == want->h)
    {
        EXPECT_EQ(memcmp(got->pixels, want->pixels, (size_t)got->pitch * got->h), 0) << what;
    }
}

TEST(Image, EveryShippedImageLoadsAsTheImageLibraryLoadsIt)
{
    OpenTestScreen();
    std::vector<std::string> files = BmpFiles(DATA_DIR "/img");
    std::vector<std::string> backgrounds = BmpFiles(DATA_DIR "/img/bg");
    files.insert(files.end(), backgrounds.begin(), backgrounds.end());
    ASSERT_GT(files.size(), 30u);
    for (const std::string &path : files)
    {
        SDL_Surface *got = LoadPlainImage(path.c_str());
        SDL_Surface *want = IMG_Load(path.c_str());
        ExpectSameSurface(got, want, path);
        SDL_FreeSurface(got);
        SDL_FreeSurface(want);
    }
}

TEST(Image, OtherFormatsLoadThroughTheImageLibrary)
{
    OpenTestScreen();
    const char *png = FIXTURES "/render/half-green.png";
    SDL_Surface *got = LoadPlainImage(png);
    SDL_Surface *want = IMG_Load(png);
    ExpectSameSurface(got, want, png);
    SDL_FreeSurface(got);
    SDL_FreeSurface(want);
}

TEST(Image, WhatIsNoImageGivesNull)
{
    OpenTestScreen();
    EXPECT_EQ(LoadPlainImage("/nonexistent/ostrel.bmp"), nullptr);
    EXPECT_EQ(LoadPlainImage(FIXTURES "/render/board.lvl"), nullptr);
    EXPECT_EQ(LoadPlainImage(FIXTURES), nullptr); // a folder
}
