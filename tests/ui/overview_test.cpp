// The overview, run inside the editing loop with scripted input: going to a
// level, moving one by dragging, inserting, duplicating and deleting at the
// ends and the middle of the set, in a full set and at a gap, undo and redo
// of each; what it draws; and levels only looked at, which add nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>
#include <unistd.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

static std::string BarSeen; // set by the callbacks
static int BarRedSeen = 0;

class Overview : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        ScriptClear();
        BarSeen.clear();
        BarRedSeen = 0;
    }
    void TearDown() override
    {
        ScriptStop();
        ResetEditorState();
    }

    // A set as a file would give it: one letter a level (its name), "_" a gap.
    static void MakeSet(const std::string &letters)
    {
        for (int i = 0; i < (int)letters.size() && i < LEVEL_COUNT; i++)
        {
            if (letters[i] != '_')
            {
                ReaderReset(&Lvl[i]);
                Lvl[i].Name[0] = letters[i];
                Lvl[i].Name[1] = '\0';
                Lvl[i].Defined = DEFINED;
            }
        }
        MarkSaved();
    }

    // The set as it would be written: a letter for each level, "+N" for a
    // blank level named for slot N, "_" for a gap.
    static std::string Order()
    {
        std::string out;
        for (int i = 0; i <= LastWrittenLevel(); i++)
        {
            const LvlRec &r = Lvl[i];
            if (!r.Defined)
            {
                out += "_";
            }
            else if (strncmp(r.Name, "Level ", 6) == 0)
            {
                out += "+" + std::to_string(atoi(r.Name + 6));
            }
            else
            {
                out += r.Name;
            }
        }
        return out;
    }

    static void Run()
    {
        ScriptStart();
        Edit();
        ScriptStop();
    }
};

static int ListView = 0; // 1: the gestures aim at the rows of the list view

static void MoveToSlot(int slot)
{
    if (ListView)
    {
        ScriptMove((slot / 50) * 200 + 100, (slot % 50) * 8 + 4);
    }
    else
    {
        ScriptMove((slot % 10) * 40 + 20, (slot / 10) * 40 + 20);
    }
    ScriptNext();
}

// Turns a line of gestures into script steps. Words, separated by spaces:
//   tab          Tab (opens or closes the overview)
//   g7           a click on slot 7
//   m3>0         a drag from slot 3, over slot 1, released on slot 0
//   d7 i7 I7     d, i or the Insert key over slot 7
//   x7y x7n X7y  x (or the Delete key) over slot 7, answered y or n
//   z y          left Ctrl+z, left Ctrl+y
//   s4           a click on slot 4 with left Shift held
//   l            l (switches between the grid and the list)
static void Gestures(const char *line)
{
    std::string words(line);
    size_t at = 0;
    while (at < words.size())
    {
        size_t end = words.find(' ', at);
        if (end == std::string::npos)
        {
            end = words.size();
        }
        std::string w = words.substr(at, end - at);
        at = end + 1;
        if (w == "tab")
        {
            ScriptKeys("\t");
        }
        else if (w == "z" || w == "y")
        {
            ScriptKeys(w == "z" ? "\x1a" : "\x19");
        }
        else if (w == "l")
        {
            ScriptTap(SDLK_l, 'l');
            ScriptNext();
            ListView = !ListView;
        }
        else if (w[0] == 's')
        {
            ScriptKey(SDLK_LSHIFT, 0, 1);
            ScriptNext();
            MoveToSlot(atoi(w.c_str() + 1));
            ScriptButton(SDL_BUTTON_LEFT, 1);
            ScriptButton(SDL_BUTTON_LEFT, 0);
            ScriptNext();
            ScriptKey(SDLK_LSHIFT, 0, 0);
            ScriptNext();
        }
        else if (w[0] == 'g')
        {
            MoveToSlot(atoi(w.c_str() + 1));
            ScriptButton(SDL_BUTTON_LEFT, 1);
            ScriptButton(SDL_BUTTON_LEFT, 0);
            ScriptNext(2); // the release closes the view at the next poll
        }
        else if (w[0] == 'm')
        {
            int from = atoi(w.c_str() + 1);
            int to = atoi(w.c_str() + w.find('>') + 1);
            MoveToSlot(from);
            ScriptButton(SDL_BUTTON_LEFT, 1);
            ScriptNext();
            MoveToSlot(from < to ? from + 1 : from - 1);
            MoveToSlot(to);
            ScriptButton(SDL_BUTTON_LEFT, 0);
            ScriptNext();
        }
        else
        {
            MoveToSlot(atoi(w.c_str() + 1));
            switch (w[0])
            {
            case 'd':
                ScriptTap(SDLK_d, 'd');
                break;
            case 'i':
                ScriptTap(SDLK_i, 'i');
                break;
            case 'I':
                ScriptTap(SDLK_INSERT, 0);
                break;
            case 'x':
                ScriptTap(SDLK_x, 'x');
                break;
            default:
                ScriptTap(SDLK_DELETE, 127);
                break;
            }
            ScriptNext();
            char answer = w.back();
            if (w[0] == 'x' || w[0] == 'X')
            {
                // Y is the y key with Shift held.
                ScriptTap((SDLKey)tolower(answer), (Uint16)answer);
                ScriptNext();
            }
        }
    }
}

TEST_F(Overview, EveryOperationAtTheEndsTheMiddleAFullSetAndAGap)
{
    std::string full;
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        full += (char)('A' + i % 26);
    }
    struct
    {
        std::string set;
        const char *gestures;
        std::string after;
        int current;
        int unsaved;
    } cases[] = {
        // Go: a click chooses the level and closes the view.
        {"ABC", "tab g2", "ABC", 2, 0},
        {"ABC", "tab g70", "ABC", 70, 0}, // an empty slot: looking adds nothing
        // Move by dragging; the current level follows its record.
        {"ABC", "tab m0>2", "BCA", 2, 1},
        {"ABCDE", "tab m4>0", "EABCD", 1, 1},
        {"ABCDE", "tab g2 tab m1>3", "ACDBE", 1, 1},
        {"ABC", "tab m0>99", "BC" + std::string(97, '_') + "A", 99, 1},
        {"ABC", "tab m7>0", "ABC", 0, 0}, // nothing to move
        // Insert and duplicate, at both ends and in the middle.
        {"ABC", "tab i0", "+0ABC", 1, 1},
        {"ABC", "tab I1", "A+1BC", 0, 1},
        {"ABC", "tab i99", "ABC" + std::string(96, '_') + "+99", 0, 1},
        {"ABC", "tab d0", "AABC", 0, 1},
        {"ABC", "tab d2", "ABCC", 0, 1},
        // Delete asks first; only y deletes.
        {"ABC", "tab x0y", "BC", 0, 1},
        {"ABC", "tab x0Y", "BC", 0, 1},
        {"ABC", "tab g2 tab X2y", "AB", 1, 1},
        {"ABC", "tab x1n", "ABC", 0, 0},
        {"ABC", "tab x1q", "ABC", 0, 0}, // q answers no here
        // A gap: deleting closes it, inserting adds a level before it,
        // duplicating it does nothing.
        {"AB_D", "tab x2y", "ABD", 0, 1},
        {"AB_D", "tab i2", "AB+2_D", 0, 1},
        {"AB_D", "tab d2", "AB_D", 0, 0},
        // A full set refuses to grow, but moves and deletes.
        {full, "tab i0 d50 d99", full, 0, 0},
        {full, "tab x99y i0", "+0" + full.substr(0, 99), 1, 1},
        {full, "tab m99>0", full.substr(99) + full.substr(0, 99), 1, 1},
        // Undo and redo of each, back to the saved order and mark.
        {"ABC", "tab m0>2 z", "ABC", 0, 0},
        {"ABC", "tab m0>2 z y", "BCA", 2, 1},
        {"ABC", "tab i1 z", "ABC", 0, 0},
        {"ABC", "tab i1 z y", "A+1BC", 0, 1},
        {"ABC", "tab d1 z", "ABC", 0, 0},
        {"ABC", "tab d1 z y", "ABBC", 0, 1},
        {"ABC", "tab x0y z", "ABC", 0, 0},
        {"ABC", "tab x0y z y", "BC", 0, 1},
        {"ABC", "tab d0 x3y m0>2 z z z", "ABC", 0, 0},
        {"ABC", "tab d0 z z z y y", "AABC", 0, 1},
        // The view closes and opens again without losing its history.
        {"ABC", "tab d0 tab tab z", "ABC", 0, 0},
    };
    // The list view takes every gesture the grid takes, with the same result.
    for (int list : {0, 1})
    {
        for (const auto &c : cases)
        {
            ResetEditorState();
            ScriptClear();
            MakeSet(c.set);
            Ov.List = list;
            ListView = list;
            Gestures(c.gestures);
            Run();
            std::string what = (list ? "list " : "grid ") + c.set.substr(0, 8) + ": " + c.gestures;
            EXPECT_EQ(Order(), c.after) << what;
            EXPECT_EQ(Level, c.current) << what;
            EXPECT_EQ(Unsaved, c.unsaved) << what;
        }
    }
    ListView = 0;
}

TEST_F(Overview, BlocksSelectedWithShiftMoveDuplicateAndDeleteAsOneStep)
{
    std::string many;
    for (int i = 0; i < 98; i++)
    {
        many += (char)('A' + i % 26);
    }
    struct
    {
        std::string set;
        const char *gestures;
        std::string after;
        int current;
    } cases[] = {
        // A drag of a selected slot moves the block; the pressed slot goes
        // where the pointer is, and the block stays within the slots.
        {"ABCDEF", "tab s2 s4 m2>0", "CDEABF", 3},
        {"ABCDEF", "tab s4 s2 m3>0", "CDEABF", 3}, // selected backwards, clamped at 0
        {"ABCDEFG", "tab s1 s3 m2>5", "AEFGBCD", 0},
        {"ABC", "tab s0 s1 m0>99", "C" + std::string(97, '_') + "AB", 98},
        // d over a selected slot copies the block after its end; the copies
        // are selected, so a second d copies them again.
        {"ABC", "tab s0 s1 d1", "ABABC", 0},
        {"ABC", "tab s1 s2 d1 d3", "ABCBCBC", 0},
        {many, "tab s0 s2 d0", many, 0}, // three copies would not fit
        // x asks once for the whole block.
        {"ABCDE", "tab s1 s3 x2y", "AE", 0},
        {"ABCDE", "tab g4 tab s3 s4 x4y", "ABC", 2},
        {"ABCDE", "tab s1 s3 x2n", "ABCDE", 0},
        // One undo step each, and redo.
        {"ABCDEF", "tab s2 s4 m2>0 z", "ABCDEF", 0},
        {"ABCDEF", "tab s2 s4 m2>0 z y", "CDEABF", 3},
        {"ABC", "tab s0 s1 d1 z", "ABC", 0},
        {"ABCDE", "tab s1 s3 x2y z", "ABCDE", 0},
        {"ABCDE", "tab s1 s3 x2y z y", "AE", 0},
        // The range reaches only as far as the set; a Shift+click with no
        // slot clicked yet selects that slot alone.
        {"ABC", "tab s7 s1 d1", "ABCBC", 0},
        {"ABC", "tab s1 d1", "ABBC", 0},
        // Outside the selection, keys and drags act on one slot; a press
        // without Shift clears the selection.
        {"ABCD", "tab s0 s1 d3", "ABCDD", 0},
        {"ABCDE", "tab s0 s1 m3>4 d0", "AABCED", 0},
    };
    for (int list : {0, 1})
    {
        for (const auto &c : cases)
        {
            ResetEditorState();
            ScriptClear();
            MakeSet(c.set);
            Ov.List = list;
            ListView = list;
            Gestures(c.gestures);
            Run();
            std::string what = (list ? "list " : "grid ") + c.set.substr(0, 8) + ": " + c.gestures;
            EXPECT_EQ(Order(), c.after) << what;
            EXPECT_EQ(Level, c.current) << what;
            EXPECT_EQ(Unsaved, c.after != c.set) << what;
        }
    }
    ListView = 0;
}

TEST_F(Overview, EachLevelTakesItsOwnUndoAlongAndBoardUndoStaysWithTheLevel)
{
    MakeSet("ABC");
    M_Fg.Sel = 1; // "Wall"
    // Paint cell (0, 0) of A, then move A to slot 2 and undo on the board:
    // the paint of A goes, the move stays.
    ScriptMove(10, 10);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    Gestures("tab m0>2 tab z");
    Run();
    EXPECT_EQ(Order(), "BCA");
    EXPECT_EQ(Level, 2);
    EXPECT_EQ(Lvl[2].Cells[0][0].FgSprite, ' ') << "A's paint undone where A now is";
    EXPECT_EQ(Unsaved, 1) << "the order still differs";
}

TEST_F(Overview, KeysActOnlyWhileThePointerIsInTheWindow)
{
    // Leaving at the left edge, the pointer's place is clamped to x 0: no
    // slot is under it, so d there duplicates nothing.
    MakeSet("ABC");
    Gestures("tab");
    ScriptMove(0, 20);
    ScriptFocus(0);
    ScriptNext();
    ScriptTap(SDLK_d, 'd');
    ScriptNext();
    ScriptFocus(1);
    MoveToSlot(1);
    ScriptTap(SDLK_d, 'd');
    ScriptNext();
    Run();
    EXPECT_EQ(Order(), "ABBC");
}

static void SeeBar()
{
    // The bar's text, read back as the pixels of one character's width.
    BarSeen = PixelIs(screen, 100, 405, 64, 64, 64) ? "grey" : "?";
    BarRedSeen = CountPixels(screen, 2, 402, 100, 409, 250, 51, 51);
}

TEST_F(Overview, ASetThatIsFullSaysSoInRedOnTheBar)
{
    std::string full(LEVEL_COUNT, 'A');
    MakeSet(full);
    Gestures("tab i5");
    ScriptCall(SeeBar);
    ScriptNext();
    Run();
    EXPECT_GT(BarRedSeen, 20);
    EXPECT_EQ(Order(), full);
}

// Pixels of the open view: what each kind of slot looks like.
static int Seen[16];

static void LookAtGrid()
{
    int i = 0;
    // Slot 0: current (framed yellow), lacks a start and an exit (the red
    // corner on its edge).
    Seen[i++] = PixelIs(screen, 0, 20, 255, 210, 0);
    Seen[i++] = PixelIs(screen, 34, 0, 230, 30, 30) && PixelIs(screen, 39, 6, 230, 30, 30);
    // Slot 1: has both and no message: no red mark, no frame.
    Seen[i++] = !PixelIs(screen, 40 + 34, 0, 230, 30, 30);
    Seen[i++] = !PixelIs(screen, 40, 20, 255, 210, 0);
    // Slot 2: a message id that leads to an empty message: red mark.
    Seen[i++] = PixelIs(screen, 80 + 34, 0, 230, 30, 30);
    // Slot 5: empty, dark.
    Seen[i++] = PixelIs(screen, 5 * 40 + 20, 20, 20, 20, 20);
    // Slot 1's thumbnail: wall, ice and crate cells in three colours, the
    // blank cell in the dark grey of a board without a background.
    SDL_Color wall = PixelAt(screen, 40 + 2 * 10, 2 * 15);
    SDL_Color ice = PixelAt(screen, 40 + 2 * 11, 2 * 15);
    SDL_Color crate = PixelAt(screen, 40 + 2 * 12, 2 * 15);
    Seen[i++] = memcmp(&wall, &ice, 3) != 0 && memcmp(&ice, &crate, 3) != 0 &&
                memcmp(&wall, &crate, 3) != 0;
    Seen[i++] = PixelIs(screen, 40 + 2 * 13 + 1, 2 * 15 + 1, 64, 64, 64);
    // Hovering slot 1 shows its number, name and password on the bar.
    Seen[i++] = CountPixels(screen, 2, 402, 349, 409, 250, 250, 250) > 40;
}

static void PaintCode(LvlRec *rec, int x, int y, char fg, char bg)
{
    rec->Cells[x][y].FgSprite = (Uint8)fg;
    rec->Cells[x][y].FgType = fg;
    rec->Cells[x][y].BgSprite = (Uint8)bg;
    rec->Cells[x][y].BgType = bg;
}

TEST_F(Overview, DrawsThumbnailsMarksTheCurrentFrameAndEmptySlots)
{
    LoadSprites();
    MakeSet("ABC");
    PaintCode(&Lvl[1], 0, 0, ' ', '*');
    PaintCode(&Lvl[1], 1, 0, ' ', '+');
    PaintCode(&Lvl[1], 10, 15, 'X', ' ');
    PaintCode(&Lvl[1], 11, 15, ' ', '#');
    PaintCode(&Lvl[1], 12, 15, 'c', '#');
    CopyText(Lvl[1].Password, sizeof Lvl[1].Password, "PW1");
    PaintCode(&Lvl[2], 0, 0, ' ', '*');
    PaintCode(&Lvl[2], 1, 0, ' ', '+');
    Lvl[2].Cells[5][5].MsgId = 3;
    MarkSaved();
    Gestures("tab");
    MoveToSlot(1);
    ScriptCall(LookAtGrid);
    ScriptNext();
    Run();
    const char *what[] = {"current framed", "red mark",      "no red mark",
                          "no frame",       "empty message", "empty slot",
                          "three colours",  "blank cell",    "hover text"};
    for (int i = 0; i < 9; i++)
    {
        EXPECT_EQ(Seen[i], 1) << what[i];
    }
}

static SDL_Surface *BoardBefore = nullptr;

static void KeepBoard()
{
    BoardBefore = SDL_CreateRGBSurface(SDL_SWSURFACE, 440, 410, 32, 0xff0000, 0xff00, 0xff, 0);
    SDL_BlitSurface(screen, nullptr, BoardBefore, nullptr);
}

static int SameAsKept()
{
    int diff = 0;
    for (int y = 0; y < 410; y += 3)
    {
        for (int x = 0; x < 440; x += 3)
        {
            SDL_Color a = PixelAt(screen, x, y);
            SDL_Color b = PixelAt(BoardBefore, x, y);
            diff += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    }
    return diff == 0;
}

static int ClosedLikeBefore = -1;

static void CompareBoard()
{
    ClosedLikeBefore = SameAsKept();
}

TEST_F(Overview, TabOrEscapeBringsTheBoardBackAsItWas)
{
    for (const char *close : {"\t", "\x1b"})
    {
        ResetEditorState();
        ScriptClear();
        MakeSet("ABC");
        PaintCode(&Lvl[0], 3, 3, 'X', '#');
        ScriptMove(200, 200);
        ScriptNext();
        ScriptCall(KeepBoard);
        ScriptKeys("\t");
        ScriptKeys(close);
        ScriptNext();
        ScriptCall(CompareBoard);
        ScriptNext();
        ClosedLikeBefore = -1;
        Run();
        EXPECT_EQ(ClosedLikeBefore, 1) << (close[0] == '\t' ? "Tab" : "Escape");
        SDL_FreeSurface(BoardBefore);
        BoardBefore = nullptr;
    }
}

static int PromptShown = 0;

static void SeePrompt()
{
    PromptShown = PixelIs(screen, 390, 240, 55, 55, 55);
}

TEST_F(Overview, AQuitRequestClosesTheViewAndAsksAboutUnsavedChanges)
{
    MakeSet("ABC");
    Gestures("tab d0");
    ScriptClose();
    ScriptNext();
    ScriptCall(SeePrompt); // the quit question over the board
    ScriptNext();
    ScriptType("n");
    ScriptNext();
    ScriptType("q");
    ScriptNext();
    ScriptType("y");
    ScriptNext();
    Run();
    EXPECT_EQ(PromptShown, 1);
    EXPECT_EQ(ScriptPollsAfterEnd(), 0) << "y at the question quit";
    EXPECT_EQ(Order(), "AABC");
}

static int LevelsInFile(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
    {
        return -1;
    }
    int count = 0;
    char line[300];
    while (fgets(line, sizeof line, f))
    {
        count += line[0] == '>';
    }
    fclose(f);
    return count;
}

TEST_F(Overview, LookingAddsNothing)
{
    MakeSet("ABC");
    // Up past the end, GoTo 50, a look at slot 70 from the overview; then q
    // ends the editor at once, with no question.
    for (int i = 0; i < 5; i++)
    {
        ScriptTap(SDLK_UP, 0);
        ScriptNext(2);
    }
    ScriptMove(215, 405); // "GoTo|"
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptKeys("\b\b50\r");
    Gestures("tab g70");
    ScriptType("q");
    ScriptNext();
    Run();
    EXPECT_EQ(Level, 70);
    EXPECT_EQ(Unsaved, 0);
    EXPECT_EQ(ScriptPollsAfterEnd(), 0) << "q quit without a question";

    char path[] = "/tmp/ostrel-overview-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(Save(path), 1);
    EXPECT_EQ(LevelsInFile(path), 3);

    // Changing a level only looked at makes it count, with the gap below it.
    BeginChange(50);
    Lvl[50].Deadline = 20;
    EndChange();
    ASSERT_EQ(Save(path), 1);
    EXPECT_EQ(LevelsInFile(path), 51);
    unlink(path);
}

// After a resize from outside, the open overview and its delete question
// come back over the whole picture at once.
static int GridSeen = 0;
static int QuestionSeen = 0;

static void LookAfterResize()
{
    GridSeen = screen->w == 600 && PixelIs(screen, 220, 20, 20, 20, 20) &&
               PixelIs(screen, 0, 20, 255, 210, 0) &&
               CountPixels(screen, 2, 402, 349, 409, 250, 250, 250) > 0;
    QuestionSeen = PixelIs(screen, 300, 240, 55, 55, 55) &&
                   CountPixels(screen, 1, 151, 399, 158, 255, 255, 255) > 0;
}

TEST_F(Overview, AResizeDrawsTheViewAndItsQuestionAgain)
{
    MakeSet("ABC");
    Gestures("tab");
    MoveToSlot(1);
    ScriptTap(SDLK_x, 'x');
    ScriptNext();
    ScriptResize(600, 500);
    ScriptNext();
    ScriptCall(LookAfterResize);
    ScriptNext();
    ScriptType("n");
    ScriptNext();
    Run();
    OpenTestScreen();
    EXPECT_EQ(GridSeen, 1);
    EXPECT_EQ(QuestionSeen, 1);
    EXPECT_EQ(Order(), "ABC");
}

// Every cell of a thumbnail stays in sight: the same level drawn plain
// (elsewhere than the current one, lacking nothing) and drawn current and
// lacking shows every cell in the same colour at the pixel inside its edge.
static int VisiblePixel(int cell)
{
    return 2 * cell + (cell == 0 ? 1 : 0);
}

TEST_F(Overview, ThumbnailsKeepAllFourHundredCellsInSight)
{
    LoadSprites();
    OpenTestScreen();
    const char codes[][2] = {{'X', ' '}, {' ', '#'}, {'c', '#'},
                             {' ', '+'}, {' ', '*'}, {' ', ' '}};
    MakeSet("A");
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const char *c = codes[(x * 7 + y * 3) % 6];
            PaintCode(&Lvl[0], x, y, c[0], c[1]);
        }
    }
    Level = 1;
    DrawOverview();
    SDL_Color plain[BOARD_W][BOARD_H];
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            plain[x][y] = PixelAt(screen, VisiblePixel(x), VisiblePixel(y));
        }
    }
    Level = 0;
    Lvl[0].Cells[19][0].MsgId = 4; // an empty message: the level lacks it
    ASSERT_TRUE(LevelLacks(&Lvl[0]));
    DrawOverview();
    EXPECT_TRUE(PixelIs(screen, 0, 20, 255, 210, 0)) << "the current frame";
    EXPECT_TRUE(PixelIs(screen, 39, 5, 230, 30, 30)) << "the red corner";
    int hidden = 0;
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            SDL_Color c = PixelAt(screen, VisiblePixel(x), VisiblePixel(y));
            hidden += memcmp(&c, &plain[x][y], 3) != 0;
        }
    }
    EXPECT_EQ(hidden, 0);
    Level = -1;
}

// The list view: two columns of 50 rows of 8 pixels. What a row shows.
struct RowLook
{
    int Ink;    // pixels of text in the row (past the current level's bar)
    int Red;    // pixels of the red mark
    int Yellow; // the current level's bar
    SDL_Color Ground;
};

static RowLook LookAtRow(int slot)
{
    int x = (slot / 50) * 200, y = (slot % 50) * 8;
    RowLook look;
    look.Ground = PixelAt(screen, x + 150, y + 7);
    look.Ink = 0;
    for (int py = y; py < y + 8; py++)
    {
        for (int px = x + 3; px < x + 188; px++)
        {
            SDL_Color c = PixelAt(screen, px, py);
            look.Ink += memcmp(&c, &look.Ground, 3) != 0;
        }
    }
    look.Red = CountPixels(screen, x + 188, y, x + 198, y + 7, 230, 30, 30);
    look.Yellow = CountPixels(screen, x, y, x + 1, y + 7, 255, 210, 0);
    return look;
}

static RowLook Rows[100];
static int ListShown = 0;

static void LookAtList()
{
    for (int slot = 0; slot < LEVEL_COUNT; slot++)
    {
        Rows[slot] = LookAtRow(slot);
    }
    // The line between the list's two columns.
    ListShown = CountPixels(screen, 199, 0, 199, 399, 70, 70, 70) == 400;
}

static int Brightness(SDL_Color c)
{
    return c.r + c.g + c.b;
}

TEST_F(Overview, TheListShowsNumbersNamesMarksAndTheCurrentLevel)
{
    MakeSet("ABC_E");
    PaintCode(&Lvl[1], 0, 0, ' ', '*');
    PaintCode(&Lvl[1], 1, 0, ' ', '+');
    CopyText(Lvl[4].Name, sizeof Lvl[4].Name, "A name far too long for its row of the list");
    MarkSaved();
    // l switches to the list; closed and opened again, it is still the list.
    Gestures("tab g2 tab l tab tab");
    ScriptMove(399, 399); // the pointer on the last row of the second column
    ScriptNext();
    ScriptCall(LookAtList);
    ScriptNext();
    ScriptKeys("\t");
    Run();
    EXPECT_EQ(ListShown, 1);
    EXPECT_GT(Rows[0].Red, 20) << "A lacks a start and an exit";
    EXPECT_EQ(Rows[1].Red, 0) << "B has both";
    EXPECT_EQ(Rows[2].Yellow, 16) << "C is current";
    EXPECT_EQ(Rows[0].Yellow + Rows[1].Yellow, 0);
    EXPECT_GT(Brightness(Rows[2].Ground), Brightness(Rows[1].Ground)) << "the current row is lit";
    EXPECT_LT(Brightness(Rows[3].Ground), Brightness(Rows[1].Ground)) << "a gap is dim";
    EXPECT_LT(Brightness(Rows[60].Ground), Brightness(Rows[1].Ground)) << "an empty slot is dim";
    EXPECT_GT(Brightness(Rows[99].Ground), Brightness(Rows[98].Ground)) << "under the pointer";
    // Text: a number and a one-letter name, a number alone in an empty
    // slot, and a long name that stops before the mark.
    EXPECT_GT(Rows[1].Ink, Rows[60].Ink);
    EXPECT_GT(Rows[4].Ink, 3 * Rows[1].Ink);
    EXPECT_GT(Rows[4].Red, 20) << "the long name leaves the mark in sight";
    EXPECT_GT(Rows[50].Ink, 0) << "the second column";

    // l in the list gives the grid back, kept for the next opening as well.
    ResetEditorState();
    ScriptClear();
    MakeSet("ABC");
    Ov.List = 1;
    ListView = 1;
    Gestures("tab l tab tab");
    ScriptCall(LookAtList);
    ScriptNext();
    ScriptKeys("\t");
    Run();
    EXPECT_EQ(ListShown, 0);
}

// The selection, drawn: framed in the grid, lit in the list.
static int SelectedSeen[4];

static void LookAtSelection()
{
    int list = Ov.List;
    SDL_Color selected = PixelAt(screen, list ? 150 : 40 + 1, list ? 8 + 7 : 20);
    SDL_Color plain = PixelAt(screen, list ? 150 : 120 + 1, list ? 24 + 7 : 20);
    SelectedSeen[list * 2] = selected.b >= 200 && selected.r < 100;
    SelectedSeen[list * 2 + 1] = selected.b >= 200 ? plain.b < 200 || plain.r > 100 : 0;
}

TEST_F(Overview, ASelectedBlockIsDrawnSelected)
{
    MakeSet("ABCDE");
    Gestures("tab s1 s2");
    ScriptCall(LookAtSelection);
    ScriptNext();
    Gestures("l");
    ScriptCall(LookAtSelection);
    ScriptNext();
    ScriptKeys("\t");
    Run();
    ListView = 0;
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(SelectedSeen[i], 1)
            << (i < 2 ? "grid " : "list ") << (i % 2 ? "plain" : "selected");
    }
}

// Find by name: each key moves the highlight; Return goes there and
// closes the view; Escape leaves the view as it was.
static int FoundSeen[8];
static int FoundSteps = 0;

static void NoteFound()
{
    if (FoundSteps < 8)
    {
        FoundSeen[FoundSteps++] = Ov.Found;
    }
}

static int StillOpen = 0;
static int NoLevelSaid = 0;

static void SeeOpen()
{
    StillOpen = PixelIs(screen, 385, 385, 20, 20, 20);
    NoLevelSaid = CountPixels(screen, STATUS_X, 400, 439, 409, 250, 50, 50);
}

TEST_F(Overview, FindMovesTheHighlightByNameAndGoesThereOnReturn)
{
    struct
    {
        const char *typed;
        std::vector<int> steps; // the level highlighted after each key
        int level;              // current afterwards
        int open;               // 1: the view is still open
    } cases[] = {
        {"i\r", {1}, 1, 0},             // "Big maze" holds an i
        {"ic\r", {1, 2}, 2, 0},         // then "Ice rink"
        {"CAVE\r", {2, 3, 3, 3}, 3, 0}, // case aside
        {"qu\r", {4, 4}, 4, 0},         // q is a letter here
        {"ice\x1b", {1, 2, 2}, 0, 1},   // Escape: the view as it was
        {"zz\r", {1, -1}, 0, 1},        // none: "No level!"
        {"ic\b\r", {1, 2, 1}, 1, 0},    // Backspace finds again
        {"\r", {}, 0, 1},               // nothing typed: nothing to go to
    };
    for (const auto &c : cases)
    {
        ResetEditorState();
        ScriptClear();
        MakeSet("SBITQ");
        const char *names[] = {"Start", "Big maze", "Ice rink", "The ICE cave", "Quiz"};
        for (int i = 0; i < 5; i++)
        {
            CopyText(Lvl[i].Name, sizeof Lvl[i].Name, names[i]);
        }
        FoundSteps = 0;
        StillOpen = NoLevelSaid = 0;
        Gestures("tab");
        ScriptType("/");
        ScriptNext();
        for (const char *p = c.typed; *p; p++)
        {
            char key[2] = {*p, 0};
            ScriptKeys(key);
            ScriptCall(NoteFound);
            ScriptNext();
        }
        ScriptCall(SeeOpen);
        ScriptNext();
        if (c.open)
        {
            ScriptKeys("\t");
        }
        Run();
        std::string what = std::string("typed ") + c.typed;
        std::vector<int> seen(
            FoundSeen,
            FoundSeen + (FoundSteps < (int)c.steps.size() ? FoundSteps : (int)c.steps.size()));
        EXPECT_EQ(seen, c.steps) << what;
        EXPECT_EQ(Level, c.level) << what;
        EXPECT_EQ(StillOpen, c.open) << what;
        EXPECT_EQ(NoLevelSaid > 0, strcmp(c.typed, "zz\r") == 0) << what;
        EXPECT_EQ(Ov.Found, -1) << what << ": no highlight left";
    }
}

// After a resize from outside, the open find entry comes back whole: the
// grid with the level found framed, the prompt, the field and the name.
static int FindSeenAfterResize = 0;

static void LookAtFindAfterResize()
{
    FindSeenAfterResize = screen->w == 600 && PixelIs(screen, 80 + 1, 20, 255, 255, 255) &&
                          CountPixels(screen, 2, 402, 41, 409, 250, 250, 250) > 10 &&
                          PixelIs(screen, 150, 409, 100, 55, 55) &&
                          CountPixels(screen, FOUND_TEXT_X, 402, 348, 409, 250, 250, 250) > 10;
}

TEST_F(Overview, AResizeDrawsTheFindEntryAgain)
{
    MakeSet("ABC");
    CopyText(Lvl[2].Name, sizeof Lvl[2].Name, "Ice rink");
    Gestures("tab");
    ScriptType("/");
    ScriptNext();
    ScriptKeys("ic");
    ScriptResize(600, 500);
    ScriptNext();
    ScriptCall(LookAtFindAfterResize);
    ScriptNext();
    ScriptKeys("\x1b\t");
    Run();
    OpenTestScreen();
    EXPECT_EQ(FindSeenAfterResize, 1);
    EXPECT_EQ(Level, 0);
}
