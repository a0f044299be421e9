// The overview, run inside the editing loop with scripted input: going to a
// level, moving one by dragging, inserting, duplicating and deleting at the
// ends and the middle of the set, in a full set and at a gap, undo and redo
// of each; what it draws; and levels only looked at, which add nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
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

static void MoveToSlot(int slot)
{
    ScriptMove((slot % 10) * 40 + 20, (slot / 10) * 40 + 20);
    ScriptNext();
}

// Turns a line of gestures into script steps. Words, separated by spaces:
//   tab          Tab (opens or closes the overview)
//   g7           a click on slot 7
//   m3>0         a drag from slot 3, over slot 1, released on slot 0
//   d7 i7 I7     d, i or the Insert key over slot 7
//   x7y x7n X7y  x (or the Delete key) over slot 7, answered y or n
//   z y          left Ctrl+z, left Ctrl+y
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
    for (const auto &c : cases)
    {
        ResetEditorState();
        ScriptClear();
        MakeSet(c.set);
        Gestures(c.gestures);
        Run();
        std::string what = c.set.substr(0, 8) + ": " + c.gestures;
        EXPECT_EQ(Order(), c.after) << what;
        EXPECT_EQ(Level, c.current) << what;
        EXPECT_EQ(Unsaved, c.unsaved) << what;
    }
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
    // Slot 0: current (framed yellow), lacks a start and an exit (red mark).
    Seen[i++] = PixelIs(screen, 0, 20, 255, 210, 0);
    Seen[i++] = PixelIs(screen, 34, 4, 230, 30, 30);
    // Slot 1: has both and no message: no red mark, no frame.
    Seen[i++] = !PixelIs(screen, 40 + 34, 4, 230, 30, 30);
    Seen[i++] = !PixelIs(screen, 40, 20, 255, 210, 0);
    // Slot 2: a message id that leads to an empty message: red mark.
    Seen[i++] = PixelIs(screen, 80 + 34, 4, 230, 30, 30);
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
