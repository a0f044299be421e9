// The background chooser: reading the list file, where it starts, moving
// with Up and Down, the panel's scrolling, and how it ends.
#include <SDL_gfxPrimitives.h>
#include <gtest/gtest.h>

#include <vector>
#include <string>
#include <unistd.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

static BgList List;

// Grey name pixels on panel line k (y 10 + 10k), within the panel.
static int LineLit(int k)
{
    return CountPixels(screen, 1, 10 + 10 * k, 199, 17 + 10 * k, 200, 200, 200) > 0;
}

// What a script step saw of the chooser's last pass.
static std::string SeenBackground;
static int SeenLines[19];
static int SeenPanel = -1;

static void NotePass()
{
    SeenBackground = Lvl[0].Background;
    for (int k = 0; k < 19; k++)
    {
        SeenLines[k] = LineLit(k);
    }
    // The box and the band reach x 200 and y 200; the title is white.
    SeenPanel = PixelIs(screen, 200, 0, 32, 32, 32) && PixelIs(screen, 200, 200, 32, 32, 32) &&
                PixelIs(screen, 200, 100, 64, 64, 64) && PixelIs(screen, 200, 110, 64, 64, 64) &&
                PixelIs(screen, 200, 111, 32, 32, 32) && PixelIs(screen, 200, 99, 32, 32, 32) &&
                CountPixels(screen, 1, 1, 120, 8, 255, 255, 255) > 0;
}

// Marks the panel, so that a later look shows whether a pass redrew it.
static int Redrawn = -1;
static void Scribble()
{
    boxRGBA(screen, 150, 5, 152, 7, 255, 0, 0, 255);
}
static void NoteRedrawn()
{
    Redrawn = PixelIs(screen, 151, 6, 32, 32, 32);
}

static void WriteFile(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

TEST(BgListFile, SlotsAndSelection)
{
    std::string crlf = FIXTURES "/bgimages-blank-crlf.txt";
    std::string repeat = FIXTURES "/bgimages-repeat.txt";
    struct
    {
        std::string path;
        const char *current;
        int read, count, sel;
    } cases[] = {
        {crlf, "brick.png", 1, 4, 2}, // blank lines dropped, CR LF matched without CR
        {crlf, "sand.png", 1, 4, 3},
        {crlf, "Sand.png", 1, 4, 0}, // case counts
        {crlf, "", 1, 4, 0},
        {repeat, "a.png", 1, 5, 3}, // the last equal line wins
        {repeat, "c.png", 1, 5, 4}, // a last line without a line end
        {FIXTURES "/no-such-list.txt", "a.png", 0, 1, 0},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(ReadBgList(c.path.c_str(), c.current, &List), c.read) << c.current;
        EXPECT_EQ(List.Count, c.count) << c.current;
        EXPECT_EQ(List.Sel, c.sel) << c.current;
        EXPECT_STREQ(List.Names[0], "");
    }
    ReadBgList(crlf.c_str(), "", &List);
    EXPECT_STREQ(List.Names[1], "stone.png");
    EXPECT_STREQ(List.Names[2], "brick.png");
    EXPECT_STREQ(List.Names[3], "sand.png");
}

// Only names whose background line reads back whole are offered: up to
// 243 characters; a longer line is left out whole, not taken in pieces.
// Names beyond the 255th are left out.
TEST(BgListFile, LongLinesAndTooManyNames)
{
    char dir[] = "/tmp/ostrel-bglist-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/list.txt";

    std::string fits(BACKGROUND_NAME_MAX, 'f');
    WriteFile(path, std::string(600, 'L') + "\n" + std::string(BACKGROUND_NAME_MAX + 1, 'g') +
                        "\n" + std::string(254, 'h') + "\n" + fits + "\nlast.png\n");
    ReadBgList(path.c_str(), "last.png", &List);
    EXPECT_EQ(List.Count, 3);
    EXPECT_EQ(List.Names[1], fits);
    EXPECT_STREQ(List.Names[2], "last.png");
    EXPECT_EQ(List.Sel, 2);

    std::string many;
    for (int i = 1; i <= 300; i++)
    {
        many += "n" + std::to_string(i) + "\xe9\n"; // a trailing byte above 127 is trimmed
    }
    WriteFile(path, many);
    ReadBgList(path.c_str(), "n300", &List);
    EXPECT_EQ(List.Count, BG_SLOTS);
    EXPECT_STREQ(List.Names[255], "n255");
    EXPECT_EQ(List.Sel, 0);
    ReadBgList(path.c_str(), "n255", &List);
    EXPECT_EQ(List.Sel, 255);

    unlink(path.c_str());
    rmdir(dir);
}

class Chooser : public ::testing::Test
{
  protected:
    char Dir[64];
    char Home[4096];

    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        ActivationReset(&Lvl[0], 0);
        Lvl[0].Defined = 1;
        Level = 0;
        ScriptClear();
        SeenBackground = "<none>";
        memset(SeenLines, -1, sizeof SeenLines);
        Redrawn = -1;
        SeenPanel = -1;
        // The chooser reads "./bgimages.txt": run it inside a folder of its own.
        ASSERT_NE(getcwd(Home, sizeof Home), nullptr);
        CopyText(Dir, sizeof Dir, "/tmp/ostrel-chooser-XXXXXX");
        ASSERT_NE(mkdtemp(Dir), nullptr);
        ASSERT_EQ(chdir(Dir), 0);
    }
    void TearDown() override
    {
        ScriptStop();
        unlink("bgimages.txt");
        EXPECT_EQ(chdir(Home), 0);
        rmdir(Dir);
    }

    static void Names(int count)
    {
        std::string text;
        for (int i = 1; i <= count; i++)
        {
            text += "bg" + std::to_string(i) + ".png\n";
        }
        WriteFile("bgimages.txt", text);
    }

    static void Run()
    {
        ScriptStart();
        SelectBgImg();
        ScriptStop();
    }

    static void Tap(SDLKey key)
    {
        ScriptKey(key, 0, 1);
        ScriptNext();
        ScriptKey(key, 0, 0);
        ScriptNext();
    }
};

// The first pass applies the matching slot and shows it on the highlighted
// line, with the slots before it above.
TEST_F(Chooser, StartsOnTheMatchingLine)
{
    Names(3);
    CopyText(Lvl[0].Background, sizeof Lvl[0].Background, "bg2.png");
    ScriptCall(NotePass);
    ScriptNext();
    Tap(SDLK_RETURN);
    Run();
    EXPECT_EQ(SeenBackground, "bg2.png");
    EXPECT_EQ(SeenPanel, 1);
    int expected[19] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}; // slot 0 shows as an empty line
    for (int k = 0; k < 19; k++)
    {
        EXPECT_EQ(SeenLines[k], expected[k]) << "line " << k;
    }
    EXPECT_STREQ(Lvl[0].Background, "bg2.png");
    EXPECT_EQ(Unsaved, 0);
    EXPECT_EQ(ScriptPollsAfterEnd(), 0);
}

// Up and Down move one slot a press, and never past either end; a press at
// an end still redraws.
TEST_F(Chooser, MovesAndEnds)
{
    struct
    {
        const char *start;
        const char *moves; // U up, D down
        const char *end;
    } cases[] = {
        {"bg1.png", "DD", "bg3.png"},
        {"bg12.png", "D", "bg12.png"},
        {"", "U", ""},
        {"bg2.png", "UUD", "bg1.png"},
        {"nothere.png", "", "nothere.png"}, // its own slot, right after slot 0
        {"nothere.png", "U", ""},
        {"nothere.png", "D", "bg1.png"},
        {"nothere.png", "UD", "nothere.png"},
        {"bg10.png", "DDDU", "bg11.png"},
    };
    for (const auto &c : cases)
    {
        ResetInput();
        ClearHistory();
        ScriptClear();
        Names(12);
        CopyText(Lvl[0].Background, sizeof Lvl[0].Background, c.start);
        for (const char *m = c.moves; *m; m++)
        {
            Tap(*m == 'U' ? SDLK_UP : SDLK_DOWN);
        }
        Tap(SDLK_RETURN);
        Run();
        EXPECT_STREQ(Lvl[0].Background, c.end) << c.start << " " << c.moves;
        EXPECT_EQ(Unsaved, strcmp(c.start, c.end) != 0) << c.start << " " << c.moves;
        EXPECT_EQ(ScriptPollsAfterEnd(), 0) << c.start << " " << c.moves;
    }
}

// A left click on a name selects it, and the preview follows; a second
// click on the selected name, wherever it stands, ends the chooser like
// Return, and its button is let go before the chooser returns. Clicks
// beside the names select nothing.
TEST_F(Chooser, TakesTheMouse)
{
    // The panel opens with slot sel - 9 + k on line k, at y 10 + 10 k: the
    // selected slot on line 9. A click does not scroll it.
    struct
    {
        const char *start;
        std::vector<std::pair<int, int>> clicks; // (x, y) left clicks
        const char *end;
        int ended; // 1: the last click ended it (no Return needed)
    } cases[] = {
        {"bg2.png", {{5, 115}, {5, 115}}, "bg3.png", 1}, // line 10: the next slot, then it
        {"bg2.png", {{199, 90}, {0, 99}}, "bg1.png", 1}, // line 8, at the edges of the line
        {"bg2.png", {{5, 115}, {5, 105}}, "bg2.png", 0}, // line 10, then line 9 shows slot 2 still
        {"bg2.png", {{100, 109}}, "bg2.png", 1},         // the selected name at once: no change
        {"bg2.png", {{200, 115}, {5, 5}, {5, 200}}, "bg2.png", 0}, // beside the lines
        {"bg2.png", {{5, 20}}, "bg2.png", 0},                      // line 1 is before slot 0: empty
        {"bg12.png", {{5, 15}, {5, 15}}, "bg3.png", 1}, // line 0: slot 3, confirmed there
        {"bg12.png", {{5, 15}, {5, 65}}, "bg8.png", 0}, // line 0, then line 5: slot 8
    };
    for (const auto &c : cases)
    {
        ResetInput();
        ClearHistory();
        ScriptClear();
        Names(12);
        CopyText(Lvl[0].Background, sizeof Lvl[0].Background, c.start);
        for (const auto &xy : c.clicks)
        {
            ScriptMove(xy.first, xy.second);
            ScriptNext();
            ScriptButton(SDL_BUTTON_LEFT, 1);
            ScriptNext(3);
            ScriptButton(SDL_BUTTON_LEFT, 0);
            ScriptNext();
        }
        ScriptCall(NotePass);
        ScriptNext();
        if (!c.ended)
        {
            Tap(SDLK_RETURN);
        }
        Run();
        std::string shown = std::string(c.start) + " " + std::to_string(c.clicks.size());
        EXPECT_STREQ(Lvl[0].Background, c.end) << shown;
        EXPECT_EQ(Unsaved, strcmp(c.start, c.end) != 0) << shown;
        EXPECT_EQ(MB, 0) << shown;
        // Ended by its click, the chooser never saw the step after it.
        EXPECT_EQ(SeenBackground == "<none>", c.ended == 1) << shown;
        EXPECT_EQ(ScriptPollsAfterEnd(), 0) << shown;
        SeenBackground = "<none>";
    }
}

// A click moves the highlight to the line clicked and leaves every name
// where it was drawn; Up and Down then go on from the clicked name, the list
// scrolling under the highlight.
TEST_F(Chooser, TheListStaysUnderAClick)
{
    Names(30);
    CopyText(Lvl[0].Background, sizeof Lvl[0].Background, "bg15.png"); // slots 6..24 shown
    ScriptMove(5, 175);                                                // line 16: slot 22
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptCall(NotePass);
    ScriptNext();
    Tap(SDLK_RETURN);
    Run();
    EXPECT_EQ(SeenBackground, "bg22.png");
    for (int k = 0; k < 19; k++)
    {
        EXPECT_EQ(SeenLines[k], 1) << "line " << k;
    }
    // The band lies on line 16 (y 170..180), and line 9 is dark again.
    EXPECT_TRUE(PixelIs(screen, 200, 170, 64, 64, 64));
    EXPECT_TRUE(PixelIs(screen, 200, 105, 32, 32, 32));
    // Line 17's top row lies in the band, as the middle line's next one does.
    for (int k = 0; k < 19; k++)
    {
        if (k == 17)
        {
            continue;
        }
        char name[16];
        FormatText(name, sizeof name, "bg%d.png", 6 + k);
        SDL_Color box = k == 16 ? SDL_Color{64, 64, 64, 0} : SDL_Color{32, 32, 32, 0};
        EXPECT_TRUE(ScreenShowsText(1, 10 + 10 * k, name, SDL_Color{200, 200, 200, 0}, box))
            << "line " << k << " still shows " << name;
    }
}

// After a click, Down goes on from the name clicked and the highlight stays
// on its line; a click there then confirms the slot that moved under it.
TEST_F(Chooser, KeysGoOnFromTheClickedName)
{
    Names(30);
    CopyText(Lvl[0].Background, sizeof Lvl[0].Background, "bg15.png");
    ScriptMove(5, 35); // line 2: slot 8
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    Tap(SDLK_DOWN);
    Tap(SDLK_DOWN);
    ScriptButton(SDL_BUTTON_LEFT, 1); // the pointer still on line 2, now slot 10
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    Run();
    EXPECT_STREQ(Lvl[0].Background, "bg10.png");
    EXPECT_EQ(ScriptPollsAfterEnd(), 0);
}

// Coming back to the starting slot, past a longer name, is no change.
TEST_F(Chooser, BackWhereItStartedIsNoChange)
{
    WriteFile("bgimages.txt", "a.png\nmuch-longer-name.png\n");
    CopyText(Lvl[0].Background, sizeof Lvl[0].Background, "a.png");
    Tap(SDLK_DOWN);
    Tap(SDLK_UP);
    Tap(SDLK_RETURN);
    Run();
    EXPECT_STREQ(Lvl[0].Background, "a.png");
    EXPECT_EQ(Unsaved, 0);
}

TEST_F(Chooser, APressAtAnEndStillRedraws)
{
    struct
    {
        const char *start;
        SDLKey key;
    } cases[] = {{"", SDLK_UP}, {"bg3.png", SDLK_DOWN}};
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        Names(3);
        CopyText(Lvl[0].Background, sizeof Lvl[0].Background, c.start);
        ScriptCall(Scribble);
        ScriptKey(c.key, 0, 1);
        ScriptNext();
        ScriptCall(NoteRedrawn);
        ScriptKey(c.key, 0, 0);
        ScriptNext();
        Tap(SDLK_RETURN);
        Run();
        EXPECT_EQ(Redrawn, 1) << c.key;
        EXPECT_STREQ(Lvl[0].Background, c.start);
    }
}

// With more than 19 slots the list scrolls so that the selection stays on
// the highlighted line, nine slots above it and nine below.
TEST_F(Chooser, ManySlotsScroll)
{
    const int count = 30; // slots 0..30
    struct
    {
        const char *start;
        int sel;
    } cases[] = {{"bg1.png", 1}, {"bg15.png", 15}, {"bg30.png", 30}, {"bg22.png", 22}};
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        Names(count);
        CopyText(Lvl[0].Background, sizeof Lvl[0].Background, c.start);
        ScriptCall(NotePass);
        ScriptNext();
        Tap(SDLK_RETURN);
        Run();
        for (int k = 0; k < 19; k++)
        {
            int slot = c.sel - 9 + k;
            EXPECT_EQ(SeenLines[k], slot >= 1 && slot <= count) << c.start << " line " << k;
        }
    }
}

// Fire or Quit already set: the list is read, nothing changes, and the
// board is drawn once.
TEST_F(Chooser, FireOrQuitAlreadySet)
{
    for (int which = 0; which < 3; which++)
    {
        ResetInput();
        ScriptClear();
        Names(3);
        CopyText(Lvl[0].Background, sizeof Lvl[0].Background, "nothere.png");
        Fire = which == 0;
        Quit = which == 1 ? 1 : which == 2 ? 2 : 0;
        Run();
        EXPECT_STREQ(Lvl[0].Background, "nothere.png") << which;
        EXPECT_EQ(ScriptPolls(), 0) << which;
        EXPECT_EQ(Unsaved, 0);
    }
}

// Escape ends it as fire does, keeping what is shown; Quit stays set for
// the editing loop.
TEST_F(Chooser, EscapeKeepsTheShownSlotAndStaysSet)
{
    Names(3);
    Tap(SDLK_DOWN);
    ScriptKey(SDLK_ESCAPE, 27, 1);
    ScriptNext();
    Run();
    EXPECT_STREQ(Lvl[0].Background, "bg1.png");
    EXPECT_EQ(Quit, 1);
    EXPECT_EQ(Unsaved, 1);
}

// Without a list file only slot 0 and the level's own background are
// offered, and the chooser works as usual.
TEST_F(Chooser, NoListFile)
{
    CopyText(Lvl[0].Background, sizeof Lvl[0].Background, "old.png");
    ScriptCall(NotePass);
    ScriptNext();
    Tap(SDLK_DOWN);
    Tap(SDLK_UP);
    Tap(SDLK_RETURN);
    Run();
    EXPECT_EQ(SeenBackground, "old.png");
    for (int k = 0; k < 19; k++)
    {
        EXPECT_EQ(SeenLines[k], k == 9) << k;
    }
    EXPECT_STREQ(Lvl[0].Background, "");
    EXPECT_EQ(ScriptPollsAfterEnd(), 0);
}

// Looking changes nothing: a level whose background the list does not hold
// opens on that background, offered right after slot 0 (also with the
// table full), and Return or Escape at once leaves it as it was.
TEST_F(Chooser, ALevelsOwnBackgroundIsOffered)
{
    const SDLKey endings[] = {SDLK_RETURN, SDLK_ESCAPE};
    const int lists[] = {3, 300};
    for (int names : lists)
    {
        for (SDLKey end : endings)
        {
            ResetInput();
            ClearHistory();
            ScriptClear();
            Names(names);
            CopyText(Lvl[0].Background, sizeof Lvl[0].Background, "mine.png");
            ScriptCall(NotePass);
            ScriptNext();
            Tap(end);
            Run();
            SCOPED_TRACE(std::to_string(names) + " names, key " + std::to_string(end));
            EXPECT_EQ(SeenBackground, "mine.png");
            EXPECT_EQ(SeenLines[8], 0) << "slot 0 above it";
            EXPECT_EQ(SeenLines[9], 1);
            EXPECT_EQ(SeenLines[10], 1) << "the list's first name below it";
            EXPECT_STREQ(Lvl[0].Background, "mine.png");
            EXPECT_EQ(Unsaved, 0);
        }
    }
}

// A name longer than the panel is cut at its right edge (x 200): drawn
// whole, a name of 60 characters would leave its tail on the board and the
// palettes, which the board's redraw does not reach.
TEST_F(Chooser, ALongNameStaysInsideThePanel)
{
    WriteFile("bgimages.txt", std::string(60, 'N') + ".png\n");
    CopyText(Lvl[0].Background, sizeof Lvl[0].Background, (std::string(60, 'N') + ".png").c_str());
    SDL_FillRect(screen, nullptr, 0);
    ScriptCall(NotePass);
    ScriptNext();
    Tap(SDLK_RETURN);
    Run();
    EXPECT_EQ(SeenLines[9], 1);
    EXPECT_EQ(CountPixels(screen, 400, 0, 439, 409, 0, 0, 0), 40 * 410) << "a tail on the palettes";
}

TEST_F(Chooser, AnOpenChooserSleepsBetweenPolls)
{
    Names(3);
    ScriptNext(40);
    Tap(SDLK_RETURN);
    Run();
    EXPECT_GE(ScriptSleptMs(), (Uint32)ScriptPolls());
}
