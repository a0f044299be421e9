// Crafted settings files: NUL bytes, binary junk, a 10 MB line and every
// byte value at a line's end. Each must load and give exactly the settings
// the format says.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "app/app.h"

static const std::string CRAFTED = std::string(FIXTURES) + "/crafted/";

// A value no settings line gives, so "left alone" shows.
constexpr Uint8 UNSET = 77;

class CraftedSettings : public ::testing::Test
{
  protected:
    char dir[32] = "/tmp/ostrel-settings-XXXXXX";
    std::string path;
    Uint8 savedShades = Shades;
    Uint8 savedFull = FULLSCR;

    void SetUp() override
    {
        ASSERT_TRUE(mkdtemp(dir));
        path = std::string(dir) + "/tavrik.cfg";
        Shades = UNSET;
        FULLSCR = UNSET;
    }
    void TearDown() override
    {
        unlink(path.c_str());
        rmdir(dir);
        Shades = savedShades;
        FULLSCR = savedFull;
    }
    void Write(const std::string &bytes)
    {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    }
};

TEST_F(CraftedSettings, Fixtures)
{
    struct
    {
        const char *file;
        Uint8 shades;
        Uint8 fullscr;
    } cases[] = {
        {"nul.cfg", UNSET, UNSET},
        // Junk holds no "=", so only the two real lines in it apply.
        {"junk.cfg", 0, 4},
        // Control characters are trimmed; DEL is not, so that line is no key.
        {"ctrl-ends.cfg", 255, 0},
    };
    for (const auto &c : cases)
    {
        Shades = UNSET;
        FULLSCR = UNSET;
        EXPECT_EQ(LoadConfig((CRAFTED + c.file).c_str()), 1) << c.file;
        EXPECT_EQ(Shades, c.shades) << c.file;
        EXPECT_EQ(FULLSCR, c.fullscr) << c.file;
    }
}

TEST_F(CraftedSettings, TenMegabyteLineIsReadInPieces)
{
    // The first piece is "fullscreen=" and an x: not a digit, so full-screen
    // (255). The last piece, after a multiple of 254 characters, is a line
    // of its own.
    std::string line = "fullscreen=" + std::string(254 * 41285 - 11, 'x') + "shades=none\n";
    ASSERT_GT(line.size(), 10u << 20);
    Write(line);
    EXPECT_EQ(LoadConfig(path.c_str()), 1);
    EXPECT_EQ(Shades, 0);
    EXPECT_EQ(FULLSCR, 255);
}

TEST_F(CraftedSettings, EveryByteAtTheLineEnd)
{
    // Bytes below 32 and from 128 on are trimmed and the line applies; any
    // other byte makes it no key at all.
    for (int c = 0; c < 256; c++)
    {
        Write(std::string("shades=none") + (char)c + "\n");
        Shades = UNSET;
        EXPECT_EQ(LoadConfig(path.c_str()), 1);
        bool trimmed = c < 32 || c >= 128;
        EXPECT_EQ(Shades, trimmed ? 0 : UNSET) << "byte " << c;
    }
}
