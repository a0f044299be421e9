// Level activation: the reset of a record never entered, the caption, the
// background surface made once and composed on every activation, and the
// tiling of background images. The images are written by the test, with
// one marked pixel in the top-left corner, so each tile can be counted.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "tests/render/fixture.h"

class Activate : public ::testing::Test
{
  protected:
    char dir[64] = "/tmp/ostrel-activate-XXXXXX";

    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        ASSERT_NE(mkdtemp(dir), nullptr);
    }
    void TearDown() override
    {
        std::string cmd = std::string("rm -rf ") + dir;
        if (system(cmd.c_str()) != 0)
        {
            ADD_FAILURE() << "cannot remove " << dir;
        }
        Level = -1;
    }

    // Writes a w x h BMP of (10, 90, 10) with its pixel (0, 0) red.
    std::string WriteTile(int w, int h)
    {
        SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xff0000, 0xff00, 0xff, 0);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 10, 90, 10));
        SDL_Rect corner = {0, 0, 1, 1};
        SDL_FillRect(s, &corner, SDL_MapRGB(s->format, 250, 0, 0));
        std::string path =
            std::string(dir) + "/tile" + std::to_string(w) + "x" + std::to_string(h) + ".bmp";
        EXPECT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
        SDL_FreeSurface(s);
        return path;
    }

    static std::string Caption()
    {
        char *title = nullptr, *icon = nullptr;
        SDL_WM_GetCaption(&title, &icon);
        EXPECT_STREQ(title ? title : "", icon ? icon : "") << "icon title differs";
        return title ? title : "";
    }
};

// A record never entered becomes a blank level named after its index; its
// password survives; the caption shows the name it had on entry.
TEST_F(Activate, RecordNeverEnteredIsReset)
{
    LvlRec *rec = &Lvl[7];
    memset(rec, 0x5a, sizeof *rec); // junk everywhere
    rec->BgSurf = nullptr;
    rec->Name[0] = '\0';
    rec->Defined = 0;
    CopyText(rec->Password, sizeof rec->Password, "secret");
    CopyText(rec->Background, sizeof rec->Background, "img/bg/stones.bmp");
    Unsaved = 0;

    SetLevel(7);
    EXPECT_EQ(Level, 7);
    EXPECT_EQ(Caption(), "Ostrel:  [secret]");
    EXPECT_STREQ(rec->Name, "Level 7 entered.");
    EXPECT_STREQ(rec->Password, "secret");
    EXPECT_STREQ(rec->Background, "");
    EXPECT_EQ(rec->Deadline, 0);
    EXPECT_EQ(rec->Defined, DEFINED_BY_LOOKING);
    EXPECT_EQ(Unsaved, 0) << "looking at a level is no change";
    for (int m = 0; m < MSG_COUNT; m++)
    {
        EXPECT_STREQ(rec->Msg[m], "");
    }
    LvlCell blank;
    BlankCell(&blank);
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            ASSERT_EQ(memcmp(&rec->Cells[x][y], &blank, sizeof blank), 0) << x << "," << y;
        }
    }
    ASSERT_NE(rec->BgSurf, nullptr);
    EXPECT_EQ(CountPixels(rec->BgSurf, 0, 0, 399, 399, 64, 64, 64), 400 * 400);

    // Only looked at, the level is no change: the caption has no "*".
    SetCaption();
    EXPECT_EQ(Caption(), "Ostrel: Level 7 entered. [secret]");
}

// The "*" comes with the first change and goes with a save, or with undo
// back to the state the file holds.
TEST_F(Activate, CaptionMarksUnsavedChanges)
{
    Lvl[0].Defined = 1;
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Cellar");
    MarkSaved();
    SetLevel(0);
    EXPECT_EQ(Caption(), "Ostrel: Cellar");
    BeginChange(0);
    Lvl[0].Deadline = 30;
    EndChange();
    SetCaption();
    EXPECT_EQ(Caption(), "*Ostrel: Cellar");
    ASSERT_TRUE(Undo(0));
    SetCaption();
    EXPECT_EQ(Caption(), "Ostrel: Cellar");
    ASSERT_TRUE(Redo(0));
    MarkSaved();
    SetCaption();
    EXPECT_EQ(Caption(), "Ostrel: Cellar");
}

// A defined level keeps everything, even with an empty name, and marks
// nothing changed; its surface is made once and composed every time.
TEST_F(Activate, DefinedLevelKeepsItsContents)
{
    LvlRec *rec = &Lvl[3];
    FillShowcase(rec);
    rec->Name[0] = '\0';
    rec->Deadline = 77;
    CopyText(rec->Msg[2], sizeof rec->Msg[2], "Mind the ice");
    static LvlRec before;
    memcpy(&before, rec, sizeof before);
    Unsaved = 0;

    SetLevel(3);
    SDL_Surface *made = rec->BgSurf;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->w, 400);
    EXPECT_EQ(made->h, 400);
    EXPECT_EQ(made->format->BitsPerPixel, screen->format->BitsPerPixel);
    EXPECT_EQ(memcmp(before.Cells, rec->Cells, sizeof before.Cells), 0);
    EXPECT_EQ(memcmp(before.Msg, rec->Msg, sizeof before.Msg), 0);
    EXPECT_STREQ(rec->Name, "");
    EXPECT_STREQ(rec->Background, before.Background);
    EXPECT_STREQ(rec->Password, before.Password);
    EXPECT_EQ(rec->Deadline, 77);
    EXPECT_EQ(Unsaved, 0);
    EXPECT_EQ(Caption(), "Ostrel: ");

    // Paint over it: the next activation composes it again on the same surface.
    SDL_FillRect(made, nullptr, SDL_MapRGB(made->format, 1, 2, 3));
    SetLevel(3);
    EXPECT_EQ(rec->BgSurf, made);
    EXPECT_EQ(CountPixels(made, 0, 0, 399, 399, 64, 64, 64), 400 * 400);
}

// Only the current level needs a background: one surface passes from level
// to level, and each activation shows that level's own background on it.
TEST_F(Activate, OneSurfaceServesEveryLevel)
{
    std::string tile = WriteTile(64, 48);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        Lvl[i].Defined = 1;
        FormatText(Lvl[i].Name, sizeof Lvl[i].Name, "L%d", i);
    }
    CopyText(Lvl[4].Background, sizeof Lvl[4].Background, tile.c_str());

    SetLevel(4);
    SDL_Surface *made = Lvl[4].BgSurf;
    ASSERT_NE(made, nullptr);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        SetLevel(i);
        int holders = 0;
        for (const LvlRec &rec : Lvl)
        {
            holders += rec.BgSurf != nullptr;
        }
        ASSERT_EQ(holders, 1) << "after activating " << i;
        ASSERT_EQ(Lvl[i].BgSurf, made) << "after activating " << i;
    }
    // The grey of the last level, then the tiles of level 4 again.
    EXPECT_EQ(CountPixels(made, 0, 0, 399, 399, 64, 64, 64), 400 * 400);
    SetLevel(4);
    EXPECT_EQ(CountPixels(made, 0, 0, 399, 399, 250, 0, 0), 7 * 9);
    EXPECT_EQ(CountPixels(made, 0, 0, 399, 399, 10, 90, 10), 400 * 400 - 7 * 9);
}

// The surface passed on from another level must not show through a
// background whose tiles are see-through: a level looks the same whichever
// level was shown before it, as on a surface made for it alone.
TEST_F(Activate, PassedSurfaceKeepsNothingOfTheLevelBefore)
{
    // A 4x4 true-colour image with its alpha at 0 everywhere.
    std::string clear = std::string(dir) + "/clear.tga";
    FILE *f = fopen(clear.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x28};
    fwrite(header, 1, sizeof header, f);
    const unsigned char pixel[4] = {0, 0, 255, 0};
    for (int i = 0; i < 16; i++)
    {
        fwrite(pixel, 1, sizeof pixel, f);
    }
    fclose(f);
    std::string tile = WriteTile(64, 48);
    Lvl[1].Defined = 1;
    CopyText(Lvl[1].Background, sizeof Lvl[1].Background, tile.c_str());
    Lvl[2].Defined = 1;
    CopyText(Lvl[2].Background, sizeof Lvl[2].Background, clear.c_str());

    SetLevel(2);
    ASSERT_NE(Lvl[2].BgSurf, nullptr);
    EXPECT_EQ(CountPixels(Lvl[2].BgSurf, 0, 0, 399, 399, 0, 0, 0), 400 * 400) << "alone";
    SetLevel(1);
    SetLevel(2);
    ASSERT_NE(Lvl[2].BgSurf, nullptr);
    EXPECT_EQ(CountPixels(Lvl[2].BgSurf, 0, 0, 399, 399, 0, 0, 0), 400 * 400)
        << "after another level";
}

// A half see-through image looks the same however often it is composed:
// by activating its level again, as the chooser's preview does, as undo and
// redo do. Half green over the cleared surface is (0, 128, 0); composed over
// its own last picture it would grow greener each time.
TEST_F(Activate, HalfSeeThroughImageComposesTheSameEveryTime)
{
    Lvl[3].Defined = 1;
    CopyText(Lvl[3].Background, sizeof Lvl[3].Background, FIXTURES "/render/half-green.png");
    for (int i = 0; i < 3; i++)
    {
        SetLevel(3);
        ASSERT_NE(Lvl[3].BgSurf, nullptr);
        EXPECT_EQ(CountPixels(Lvl[3].BgSurf, 0, 0, 399, 399, 0, 128, 0), 400 * 400)
            << "activation " << i;
    }
    for (int i = 0; i < 2; i++)
    {
        ComposeBackground(&Lvl[3]);
        EXPECT_EQ(CountPixels(Lvl[3].BgSurf, 0, 0, 399, 399, 0, 128, 0), 400 * 400)
            << "composition " << i;
    }
}

// Values outside the set are ignored and leave the current level.
TEST_F(Activate, LevelOutsideTheSetIsIgnored)
{
    SetLevel(2);
    Unsaved = 0;
    for (int level : {-1, 100, 255, -128, 1000})
    {
        SetLevel(level);
        EXPECT_EQ(Level, 2) << level;
    }
    EXPECT_EQ(Unsaved, 0);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        EXPECT_EQ(Lvl[i].Defined != UNDEFINED, i == 2) << i;
    }
}

TEST_F(Activate, CaptionShowsNameAndPassword)
{
    struct
    {
        const char *name, *password, *caption;
    } cases[] = {
        {"Cellar", "", "Ostrel: Cellar"},
        {"Cellar", "x1", "Ostrel: Cellar [x1]"},
        {"", "", "Ostrel: "},
        {"Two  blanks ", "[]", "Ostrel: Two  blanks  [[]]"},
    };
    Level = 0;
    for (const auto &c : cases)
    {
        CopyText(Lvl[0].Name, sizeof Lvl[0].Name, c.name);
        CopyText(Lvl[0].Password, sizeof Lvl[0].Password, c.password);
        SetCaption();
        EXPECT_EQ(Caption(), c.caption);
    }

    // The longest name and password are held whole.
    std::string name(NAME_SIZE - 1, 'n'), password(PASSWORD_SIZE - 1, 'p');
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, name.c_str());
    CopyText(Lvl[0].Password, sizeof Lvl[0].Password, password.c_str());
    SetCaption();
    EXPECT_EQ(Caption(), "Ostrel: " + name + " [" + password + "]");
}

// Tiles go at x = 0, w, 2w ... and y = 0, h, 2h ... while below 400; a
// missing, unreadable or empty image gives the dark grey.
TEST_F(Activate, BackgroundIsTiled)
{
    struct
    {
        int w, h, columns, rows;
    } cases[] = {{64, 48, 7, 9},   {32, 32, 13, 13}, {400, 400, 1, 1},
                 {500, 500, 1, 1}, {1, 400, 400, 1}, {399, 7, 2, 58}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::string path = WriteTile(c.w, c.h);
        Lvl[1].Defined = 1;
        CopyText(Lvl[1].Background, sizeof Lvl[1].Background, path.c_str());
        SetLevel(1);
        SDL_Surface *bg = Lvl[1].BgSurf;
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(CountPixels(bg, 0, 0, 399, 399, 250, 0, 0), c.columns * c.rows);
        EXPECT_TRUE(PixelIs(bg, (c.columns - 1) * c.w, (c.rows - 1) * c.h, 250, 0, 0));
        EXPECT_EQ(CountPixels(bg, 0, 0, 399, 399, 10, 90, 10), 400 * 400 - c.columns * c.rows);
        EXPECT_STREQ(Lvl[1].Background, path.c_str());
    }

    // An empty image would never advance the tiling: it counts as missing.
    std::string empty = std::string(dir) + "/empty.bmp";
    SDL_Surface *none = SDL_CreateRGBSurface(SDL_SWSURFACE, 0, 0, 24, 0xff0000, 0xff00, 0xff, 0);
    if (none)
    {
        SDL_SaveBMP(none, empty.c_str());
        SDL_FreeSurface(none);
    }
    const std::string missing[] = {"", std::string(dir) + "/absent.bmp", empty, std::string(dir)};
    for (const std::string &name : missing)
    {
        SCOPED_TRACE(name);
        CopyText(Lvl[1].Background, sizeof Lvl[1].Background, name.c_str());
        SetLevel(1);
        EXPECT_EQ(CountPixels(Lvl[1].BgSurf, 0, 0, 399, 399, 64, 64, 64), 400 * 400);
        EXPECT_STREQ(Lvl[1].Background, name.c_str());
    }
}

// The shared composition does nothing for a record without a surface.
TEST_F(Activate, ComposeNeedsASurface)
{
    Lvl[5].BgSurf = nullptr;
    ComposeBackground(&Lvl[5]);
    ComposeBackground(nullptr);
    EXPECT_EQ(Lvl[5].BgSurf, nullptr);
}

// The shipped background list names at least four tileable images of
// different sizes, and each of them loads.
TEST_F(Activate, ShippedBackgroundsLoad)
{
    FILE *f = fopen("bgimages.txt", "r");
    ASSERT_NE(f, nullptr);
    char line[255];
    int count = 0;
    std::string sizes;
    while (ReadTrimmedLine(f, line, sizeof line))
    {
        if (!line[0])
        {
            continue;
        }
        count++;
        SCOPED_TRACE(line);
        Lvl[0].Defined = 1;
        CopyText(Lvl[0].Background, sizeof Lvl[0].Background, line);
        SetLevel(0);
        EXPECT_LT(CountPixels(Lvl[0].BgSurf, 0, 0, 399, 399, 64, 64, 64), 1000) << "not loaded";
        SDL_Surface *img = SDL_LoadBMP(line);
        ASSERT_NE(img, nullptr);
        std::string size = std::to_string(img->w) + "x" + std::to_string(img->h) + ";";
        EXPECT_EQ(sizes.find(size), std::string::npos) << "two backgrounds of one size";
        sizes += size;
        SDL_FreeSurface(img);
    }
    fclose(f);
    EXPECT_GE(count, 4);
}

// A picture drawn once (DrawLevel: the background composed on the screen
// itself, the board straight over it) shows the pixels of the editor's own
// activation and redraw, over every kind of background and shade setting;
// the record is given no surface, and nothing is drawn past the board.
TEST_F(Activate, APictureDrawnOnceIsTheEditorsBoard)
{
    LoadArtOnce();
    const std::string tile = WriteTile(3, 7);
    const char *const kinds[] = {"", "img/bg/stones.bmp", FIXTURES "/render/half-green.png",
                                 tile.c_str(), "missing.bmp"};
    for (const char *kind : kinds)
    {
        for (Uint8 shades : {0, 128, 255})
        {
            UseShades(shades);
            FillShowcase(&Lvl[4]);
            CopyText(Lvl[4].Background, sizeof Lvl[4].Background, kind);
            SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 1, 2, 3));
            DrawLevel(4);
            EXPECT_EQ(Lvl[4].BgSurf, nullptr) << kind;
            EXPECT_EQ(CountPixels(screen, 400, 0, screen->w - 1, screen->h - 1, 1, 2, 3),
                      (screen->w - 400) * screen->h)
                << kind << ", shades " << (int)shades;
            SDL_Surface *once = CopyBoard();
            SetLevel(4);
            DrawGame();
            int differ = 0;
            for (int y = 0; y < 400; y++)
            {
                for (int x = 0; x < 400; x++)
                {
                    SDL_Color a = PixelAt(once, x, y), b = PixelAt(screen, x, y);
                    differ += a.r != b.r || a.g != b.g || a.b != b.b;
                }
            }
            EXPECT_EQ(differ, 0) << kind << ", shades " << (int)shades;
            SDL_FreeSurface(once);
            SDL_FreeSurface(Lvl[4].BgSurf);
            Lvl[4].BgSurf = nullptr;
        }
    }
}
