// The help screen: F1, or h over the board, shows the key table; the key or
// click that closes it does nothing else, and every pixel is back as it was.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "level/history.h"
#include "level/levelfile.h"
#include "render/fixture.h"
#include "support/support.h"
#include "ui/ui.h"

namespace
{

std::vector<std::vector<Uint8>> Shots;
int LevelAtShot = -1;

void TakeShot()
{
    std::vector<Uint8> rgb((size_t)440 * 410 * 3);
    SDL_LockSurface(screen);
    for (int y = 0; y < 410; y++)
    {
        for (int x = 0; x < 440; x++)
        {
            Uint8 *p = &rgb[((size_t)y * 440 + x) * 3];
            ReadRGB(screen, x, y, &p[0], &p[1], &p[2]);
        }
    }
    SDL_UnlockSurface(screen);
    Shots.push_back(rgb);
    LevelAtShot = Level;
}

class Help : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        LoadArtOnce();
        UseShades(128);
        ASSERT_EQ(OpenSet("tavrik.lvl"), 1);
        ScriptClear();
        Shots.clear();
    }
    void TearDown() override
    {
        ScriptStop();
    }
    static void Shoot()
    {
        ScriptCall(TakeShot);
        ScriptNext();
    }
    static void Run()
    {
        ScriptStart();
        Edit();
        ScriptStop();
    }
};

} // namespace

TEST_F(Help, OpensOnF1OrHOverTheBoardAndClosingRestoresEveryPixel)
{
    // Each way in, then a way out that must do nothing but close it: a
    // letter, q (no quit), Up (no level change), a left click on the board
    // (no paint), a digit (no message id).
    struct
    {
        int x, y;    // pointer
        SDLKey open; // key that opens
        Uint16 openUc;
    } ways[] = {{100, 100, SDLK_F1, 0}, {430, 405, SDLK_F1, 0}, {100, 100, SDLK_h, 'h'}};
    for (const auto &w : ways)
    {
        ScriptMove(w.x, w.y);
        ScriptNext(2);
        Shoot(); // 0: before
        ScriptTap(w.open, w.openUc);
        ScriptNext(2);
        Shoot(); // 1: help
        ScriptTap(SDLK_a, 'a');
        ScriptNext(2);
        Shoot(); // 2: closed
        ScriptTap(w.open, w.openUc);
        ScriptNext(2);
        ScriptTap(SDLK_q, 'q');
        ScriptNext(2);
        ScriptTap(w.open, w.openUc);
        ScriptNext(2);
        ScriptKey(SDLK_UP, 0, 1);
        ScriptNext(2);
        ScriptKey(SDLK_UP, 0, 0);
        ScriptNext(2);
        ScriptTap(w.open, w.openUc);
        ScriptNext(2);
        ScriptMove(50, 50);
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptNext(2);
        ScriptButton(SDL_BUTTON_LEFT, 0);
        ScriptNext(2);
        ScriptMove(w.x, w.y);
        ScriptTap(w.open, w.openUc);
        ScriptNext(2);
        ScriptTap(SDLK_5, '5');
        ScriptNext(2);
        ScriptMove(w.x, w.y);
        ScriptNext(2);
        Shoot(); // 3: after all of it
        M_Fg.Sel = 1;
        LvlRec before = Lvl[0];
        Run();
        ASSERT_EQ(Shots.size(), 4u);
        EXPECT_NE(Shots[0], Shots[1]) << "the help did not show";
        EXPECT_EQ(Shots[0], Shots[2]);
        EXPECT_EQ(Shots[0], Shots[3]);
        EXPECT_EQ(LevelAtShot, 0);
        EXPECT_EQ(memcmp(Lvl[0].Cells, before.Cells, sizeof before.Cells), 0);
        EXPECT_EQ(Unsaved, 0);
        EXPECT_EQ(ScriptPollsAfterEnd(), 1) << "q ended the editor, or the help stayed open";
        ScriptClear();
        Shots.clear();
        ResetEditorState();
        ASSERT_EQ(OpenSet("tavrik.lvl"), 1);
    }
}

TEST_F(Help, HOverThePalettesOrTheBarIsNoHelp)
{
    for (int x : {405, 430})
    {
        ScriptMove(x, 100);
        ScriptNext(2);
        Shoot();
        ScriptTap(SDLK_h, 'h');
        ScriptNext(2);
        Shoot();
    }
    Run();
    ASSERT_EQ(Shots.size(), 4u);
    EXPECT_EQ(Shots[0], Shots[1]);
    EXPECT_EQ(Shots[2], Shots[3]);
}

// How often each gesture of the table was seen at the start of a help line,
// over the pages shown so far.
std::map<std::string, int> SeenKeys;

void NoteKeys()
{

    const SDL_Color white = {255, 255, 255, 0};
    const SDL_Color box = {24, 24, 40, 0};
    std::set<std::string> keys;
    for (int i = 0; i < KEY_TABLE_COUNT; i++)
    {
        keys.insert(KEY_TABLE[i].Keys);
    }
    for (const std::string &k : keys)
    {
        for (int row = 0; row < HELP_LINES; row++)
        {
            // The column after a gesture is always blank.
            SeenKeys[k] += ScreenShowsText(12, 4 + 9 * row, (k + " ").c_str(), white, box);
        }
    }
}

// Space and Page Down turn the pages, the last to the first again, Page Up
// turns back; every entry of the table is on exactly one page, whole; any
// other key closes the help as ever.
TEST_F(Help, PagesShowEveryEntryOnceAndTurnBothWays)
{
    int pages = HelpPages();
    ASSERT_GE(pages, 1);
    SeenKeys.clear();
    ScriptMove(100, 100);
    ScriptNext(2);
    Shoot(); // 0: the board
    ScriptTap(SDLK_F1, 0);
    ScriptNext(2);
    Shoot(); // 1: the first page
    ScriptCall(NoteKeys);
    ScriptNext();
    for (int p = 1; p < pages; p++)
    {
        ScriptTap(p % 2 ? SDLK_SPACE : SDLK_PAGEDOWN, p % 2 ? ' ' : 0);
        ScriptNext(2);
        ScriptCall(NoteKeys);
        ScriptNext();
    }
    Shoot(); // 2: the last page
    ScriptTap(SDLK_PAGEUP, 0);
    ScriptNext(2);
    ScriptTap(SDLK_PAGEDOWN, 0);
    ScriptNext(2);
    Shoot(); // 3: the last page again
    ScriptTap(SDLK_SPACE, ' ');
    ScriptNext(2);
    Shoot(); // 4: the first again
    ScriptTap(SDLK_a, 'a');
    ScriptNext(2);
    Shoot(); // 5: closed
    Run();
    ASSERT_EQ(Shots.size(), 6u);
    EXPECT_EQ(Shots[1], Shots[4]);
    EXPECT_EQ(Shots[2], Shots[3]);
    EXPECT_EQ(Shots[0], Shots[5]);
    EXPECT_NE(Shots[0], Shots[1]);
    if (pages > 1)
    {
        EXPECT_NE(Shots[1], Shots[2]);
    }
    std::map<std::string, int> want;
    for (int i = 0; i < KEY_TABLE_COUNT; i++)
    {
        want[KEY_TABLE[i].Keys]++;
    }
    for (const auto &w : want)
    {
        EXPECT_EQ(SeenKeys[w.first], w.second) << w.first;
    }
}

// Every page of the table fits the board, and every gesture fits its column.
TEST(KeyTable, FitsTheHelpScreen)
{
    EXPECT_LE(HelpLines(), HELP_LINES);
    for (int i = 0; i < KEY_TABLE_COUNT; i++)
    {
        EXPECT_LE(strlen(KEY_TABLE[i].Keys), 14u) << KEY_TABLE[i].Keys;
        EXPECT_GE(KEY_TABLE[i].Group, 0);
        EXPECT_LT(KEY_TABLE[i].Group, KEY_GROUPS);
        EXPECT_GT(strlen(KEY_TABLE[i].What), 0u);
    }
}

TEST(KeyTable, WrapsAtSpaces)
{
    struct
    {
        const char *text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 10, {}},
        {"short", 10, {"short"}},
        {"exactly ten", 11, {"exactly ten"}},
        {"one two three", 7, {"one two", "three"}},
        {"one  two", 4, {"one", "two"}},
        {"unbreakableword", 5, {"unbre", "akabl", "eword"}},
        {"a b c d e f g h i j", 3, {"a b", "c d", "e f", "g h"}}, // at most four lines
    };
    for (const auto &c : cases)
    {
        int starts[4], lengths[4];
        int n = WrapHelpText(c.text, c.width, starts, lengths, 4);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++)
        {
            got.emplace_back(c.text + starts[i], (size_t)lengths[i]);
        }
        EXPECT_EQ(got, c.lines) << c.text;
    }
}
