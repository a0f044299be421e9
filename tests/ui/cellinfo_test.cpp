// A cell's message and effector in sight, run in the editing loop with
// scripted input: the bar's note for the resting pointer, m typing a cell's
// message, left Alt with a digit setting the effector, and the v view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>

#include <SDL_gfxPrimitives.h>

#include "level/history.h"
#include "level/journalfile.h"
#include "render/render.h"
#include "support/files.h"
#include "support/support.h"
#include "ui/ui.h"

static const SDL_Color BAR_INK = {250, 250, 250, 0};
static const SDL_Color BAR_BOX = {64, 64, 64, 0};
static const SDL_Color TAG_INK = {EFFECTOR_RGB[0], EFFECTOR_RGB[1], EFFECTOR_RGB[2], 0};
static const SDL_Color WHITE = {255, 255, 255, 0};
static const SDL_Color PROMPT_BOX = {55, 55, 55, 0};
static const SDL_Color GREY_INK = {200, 200, 200, 0};
static const SDL_Color STATUS_BOX = {16, 16, 16, 0};
static const SDL_Color RED_INK = {250, 50, 50, 0};

static const char *const DOOR = "The door is behind you";

class CellInfo : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenEditorOnBlankLevel();
        ShowEffectors = 0;
        EditStartMessage = "";
    }
    void TearDown() override
    {
        ScriptStop();
        ShowEffectors = 0;
        EditStartMessage = "";
    }

    static LvlCell &Cell(int x, int y)
    {
        return Lvl[0].Cells[x][y];
    }

    // One run of the editing loop; a run after another starts with fresh
    // input, not with the quit request that ended the last one.
    static void Run()
    {
        ResetInput();
        ScriptStart();
        Edit();
        ScriptStop();
    }

    // Rests the pointer on cell (x, y) for two passes.
    static void RestOn(int x, int y)
    {
        ScriptMove(20 * x + 10, 20 * y + 10);
        ScriptNext(2);
    }

    static void Ctrl(SDLKey key, Uint16 unicode)
    {
        ScriptKey(SDLK_LCTRL, 0, 1);
        ScriptNext();
        ScriptTap(key, unicode);
        ScriptNext();
        ScriptKey(SDLK_LCTRL, 0, 0);
        ScriptNext();
    }
};

// 1 when the bar shows text from x in that ink: the glyphs' seven upper
// rows, as the font draws them (their eighth lies on the bar's outline).
static int BarText(int x, const char *text, SDL_Color ink)
{
    int w = 8 * (int)strlen(text);
    if (w == 0)
    {
        return 1;
    }
    SDL_Surface *want = SDL_CreateRGBSurface(SDL_SWSURFACE, w, 8, 32, 0xff0000, 0xff00, 0xff, 0);
    SDL_FillRect(want, nullptr, SDL_MapRGB(want->format, BAR_BOX.r, BAR_BOX.g, BAR_BOX.b));
    stringRGBA(want, 0, 0, text, ink.r, ink.g, ink.b, 255);
    int differ = 0;
    for (int j = 0; j < 7; j++)
    {
        for (int i = 0; i < w; i++)
        {
            SDL_Color a = PixelAt(want, i, j);
            SDL_Color b = PixelAt(screen, x + i, 402 + j);
            differ += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    }
    SDL_FreeSurface(want);
    return differ == 0;
}

// The bar's note from x 2 and the tag at its right end ("" for none), with
// nothing but the bar's grey between them.
static int BarShows(const char *note, const char *tag)
{
    int tagX = STATUS_X - 2 - 8 * (int)strlen(tag);
    int noteEnd = 2 + 8 * (int)strlen(note);
    return BarText(2, note, BAR_INK) &&
           CountPixels(screen, noteEnd, 401, tagX - 1, 408, 64, 64, 64) == (tagX - noteEnd) * 8 &&
           BarText(tagX, tag, TAG_INK);
}

static int BarShowsItems()
{
    return BarText(2, "Name|Pw|Timer|BgImg|Msg|GoTo|Save|", BAR_INK);
}

TEST_F(CellInfo, TheBarShowsTheRestingCellsMessageAndEffector)
{
    std::string fifty(50, 'w');
    struct
    {
        const char *what;
        int id, effector;
        std::string text;
        std::string note;
        const char *tag;
    } cases[] = {
        {"message", 3, 0, DOOR, "T3: The door is behind you", ""},
        {"empty message", 3, 0, "", "T3: (no text)", ""},
        {"long message, cut", 5, 0, fifty, "T5: " + fifty.substr(0, 36) + "...", ""},
        {"just fits", 5, 0, fifty.substr(0, 39), "T5: " + fifty.substr(0, 39), ""},
        {"effector alone", -1, 3, "", "", "E3"},
        {"both, cut for the tag", 0, 7, fifty, "T0: " + fifty.substr(0, 33) + "...", "E7"},
        {"a non-digit effector", -1, -1, "", "", "E-"},
    };
    for (const auto &c : cases)
    {
        SetUp();
        Cell(6, 7).MsgId = (int8_t)c.id;
        Cell(6, 7).Effector = (int8_t)c.effector;
        if (c.id >= 0)
        {
            CopyText(Lvl[0].Msg[c.id], sizeof Lvl[0].Msg[c.id], c.text.c_str());
        }
        RestOn(6, 7);
        Run();
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(BarShows(c.note.c_str(), c.tag));
        EXPECT_FALSE(BarShowsItems());
    }
}

// The items come back over a cell without either, off the board and when
// the pointer leaves the window; the status text under the bar's right end
// stays what it was (but over a palette, whose label takes the line).
TEST_F(CellInfo, TheItemsComeBackAndTheStatusStays)
{
    Cell(6, 7).MsgId = 3;
    CopyText(Lvl[0].Msg[3], sizeof Lvl[0].Msg[3], DOOR);
    EditStartMessage = "Hello";
    const char *const ways[] = {"plain cell", "palette", "bar", "out of the window"};
    for (const char *way : ways)
    {
        ScriptClear();
        RestOn(6, 7);
        if (way[0] == 'p' && way[1] == 'l')
        {
            RestOn(7, 7);
        }
        else if (way[0] == 'p')
        {
            ScriptMove(410, 100);
            ScriptNext(2);
        }
        else if (way[0] == 'b')
        {
            ScriptMove(300, 405);
            ScriptNext(2);
        }
        else
        {
            ScriptFocus(0);
            ScriptNext(2);
        }
        Run();
        SCOPED_TRACE(way);
        EXPECT_TRUE(BarShowsItems());
        if (strcmp(way, "palette") != 0) // where the entry's label takes the line
        {
            EXPECT_TRUE(ScreenShowsText(351, 401, "Hello", GREY_INK, STATUS_BOX));
        }
    }
}

// The bar is drawn again only when what it shows changes: not while the
// pointer rests, nor when it moves within the cell or onto a cell with the
// same note. A pixel painted over the bar tells whether it was redrawn.
static int MarkKept = -1;

static void MarkTheBar()
{
    SDL_Rect r = {340, 404, 1, 1};
    SDL_FillRect(screen, &r, SDL_MapRGB(screen->format, 255, 0, 255));
}

static void NoteMark()
{
    MarkKept = PixelIs(screen, 340, 404, 255, 0, 255);
}

TEST_F(CellInfo, TheBarIsDrawnOnlyWhenItsNoteChanges)
{
    struct
    {
        const char *what;
        int x, y; // where the pointer goes after resting on cell (6, 7)
        int kept;
    } cases[] = {
        {"resting", 130, 150, 1},
        {"within the cell", 137, 141, 1},
        {"same note", 170, 150, 1},
        {"another note", 190, 150, 0},
        {"plain cell, the items", 210, 150, 0},
    };
    for (const auto &c : cases)
    {
        SetUp();
        for (int x = 6; x <= 9; x++)
        {
            Cell(x, 7).MsgId = x < 9 ? 3 : 4;
        }
        Cell(7, 7).MsgId = 2; // another note between the two alike
        Cell(8, 7).MsgId = 3;
        RestOn(6, 7);
        ScriptCall(MarkTheBar);
        ScriptNext();
        ScriptMove(c.x, c.y);
        ScriptNext(5);
        ScriptCall(NoteMark);
        ScriptNext();
        Run();
        EXPECT_EQ(MarkKept, c.kept) << c.what;
    }
}

// What the screen showed while the entry was open.
static std::string SeenPrompt;

static void NotePrompt()
{
    SeenPrompt = "";
    for (int id = 0; id < MSG_COUNT; id++)
    {
        std::string prompt = "Enter message T" + std::to_string(id) + ":";
        if (ScreenShowsText(1, 151, prompt.c_str(), WHITE, PROMPT_BOX))
        {
            SeenPrompt = prompt;
        }
    }
}

// m over a cell types its message, or the first free one for a cell
// without an id; id and text are one step, a cancel leaves nothing.
TEST_F(CellInfo, MTypesTheCellsMessage)
{
    struct
    {
        const char *what;
        int id;      // of cell (4, 4) beforehand
        int busy;    // messages 0..busy-1 have a text; message busy has a cell of its own
        int escape;  // 1: cancel the entry
        int wantId;  // the cell's id afterwards
        int edited;  // the message typed, -1 for none
        int changed; // 1: one step was made
    } cases[] = {
        {"with an id", 6, 0, 0, 6, 6, 1},
        {"without: the first free", -1, 2, 0, 3, 3, 1},
        {"without: none used yet", -1, 0, 0, 1, 1, 1}, // message 0's cell takes it
        {"with an id, cancelled", 6, 0, 1, 6, -1, 0},
        {"without, cancelled", -1, 2, 1, -1, -1, 0},
    };
    for (const auto &c : cases)
    {
        SetUp();
        SeenPrompt = "?";
        Cell(4, 4).MsgId = (int8_t)c.id;
        CopyText(Lvl[0].Msg[6], sizeof Lvl[0].Msg[6], c.id == 6 ? "Old" : "");
        for (int i = 0; i < c.busy; i++)
        {
            CopyText(Lvl[0].Msg[i], sizeof Lvl[0].Msg[i], "taken");
        }
        Cell(15, 15).MsgId = (int8_t)c.busy; // an id with no text yet is in use too
        LvlRec before = Lvl[0];
        RestOn(4, 4);
        ScriptTap(SDLK_m, 'm');
        ScriptNext();
        ScriptCall(NotePrompt);
        ScriptKeys(c.escape ? "Ne\x1b" : "New\r");
        ScriptNext(2);
        Run();
        SCOPED_TRACE(c.what);
        int prompted = c.id >= 0 ? c.id : c.busy + 1;
        EXPECT_EQ(SeenPrompt, "Enter message T" + std::to_string(prompted) + ":");
        EXPECT_EQ(Cell(4, 4).MsgId, c.wantId);
        for (int i = 0; i < MSG_COUNT; i++)
        {
            EXPECT_STREQ(Lvl[0].Msg[i], i == c.edited ? "New" : before.Msg[i]) << i;
        }
        EXPECT_EQ(Unsaved, c.changed);
        if (c.changed)
        {
            EXPECT_TRUE(BarShows(("T" + std::to_string(c.wantId) + ": New").c_str(), ""));
            EXPECT_TRUE(Undo(0));
            EXPECT_EQ(memcmp(&Lvl[0].Cells, &before.Cells, sizeof before.Cells), 0);
            EXPECT_EQ(memcmp(&Lvl[0].Msg, &before.Msg, sizeof before.Msg), 0);
        }
    }
}

// With every message in use, m says so in red and changes nothing; a cell
// that has an id still types its own.
TEST_F(CellInfo, MsgsFull)
{
    for (int i = 0; i < MSG_COUNT; i++)
    {
        if (i == 7)
        {
            Cell(1, i).MsgId = 7; // used by a cell, no text
        }
        else
        {
            CopyText(Lvl[0].Msg[i], sizeof Lvl[0].Msg[i], "taken");
        }
    }
    LvlRec before = Lvl[0];
    RestOn(4, 4);
    ScriptTap(SDLK_m, 'm');
    ScriptNext(2);
    Run();
    EXPECT_TRUE(ScreenShowsText(351, 401, "Msgs full!", RED_INK, STATUS_BOX));
    EXPECT_EQ(memcmp(&Lvl[0].Cells, &before.Cells, sizeof before.Cells), 0);
    EXPECT_EQ(Unsaved, 0);

    ScriptClear();
    RestOn(1, 7);
    ScriptTap(SDLK_m, 'm');
    ScriptNext();
    ScriptKeys("Seven\r");
    ScriptNext();
    Run();
    EXPECT_STREQ(Lvl[0].Msg[7], "Seven");
}

// m with a button down, with left Ctrl, or off the board opens nothing;
// undo and redo take the id and the text back and forth together.
TEST_F(CellInfo, MOnlyOverTheBoardAndUndoneAsOneStep)
{
    struct
    {
        const char *what;
        int x, y, ctrl, button;
    } cases[] = {
        {"palette", 410, 100, 0, 0},
        {"bar", 100, 405, 0, 0},
        {"left Ctrl", 90, 90, 1, 0},
        {"button down", 90, 90, 0, 1},
    };
    for (const auto &c : cases)
    {
        SetUp();
        LvlRec before = Lvl[0];
        ScriptMove(c.x, c.y);
        ScriptNext();
        if (c.ctrl)
        {
            ScriptKey(SDLK_LCTRL, 0, 1);
        }
        if (c.button)
        {
            ScriptButton(SDL_BUTTON_RIGHT, 1);
        }
        ScriptNext();
        ScriptTap(SDLK_m, c.ctrl ? 13 : 'm');
        ScriptNext();
        ScriptCall(NotePrompt);
        ScriptNext();
        Run();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SeenPrompt, "");
        EXPECT_EQ(memcmp(&Lvl[0].Cells, &before.Cells, sizeof before.Cells), 0);
    }

    SetUp();
    RestOn(4, 4);
    ScriptTap(SDLK_m, 'm');
    ScriptNext();
    ScriptKeys("Door\r");
    ScriptNext();
    Ctrl(SDLK_z, 26);
    RestOn(4, 5);
    RestOn(4, 4);
    Run();
    EXPECT_EQ(Cell(4, 4).MsgId, -1);
    EXPECT_STREQ(Lvl[0].Msg[0], "");
    EXPECT_TRUE(BarShowsItems()) << "the undone message still on the bar";

    ScriptClear();
    Ctrl(SDLK_y, 25);
    RestOn(4, 4);
    Run();
    EXPECT_EQ(Cell(4, 4).MsgId, 0);
    EXPECT_STREQ(Lvl[0].Msg[0], "Door");
    EXPECT_TRUE(BarShows("T0: Door", ""));
}

// A digit with left Alt held sets the effector of the cell, not its id;
// one step, and the bar shows it at once. Without Alt the digit is an id.
TEST_F(CellInfo, LeftAltWithADigitSetsTheEffector)
{
    Cell(3, 3).MsgId = 2;
    RestOn(3, 3);
    ScriptKey(SDLK_LALT, 0, 1);
    ScriptNext();
    ScriptTap(SDLK_4, '4');
    ScriptNext();
    ScriptKey(SDLK_LALT, 0, 0);
    ScriptNext(2);
    Run();
    EXPECT_EQ(Cell(3, 3).Effector, 4);
    EXPECT_EQ(Cell(3, 3).MsgId, 2);
    EXPECT_EQ(Unsaved, 1);
    EXPECT_TRUE(BarShows("T2: (no text)", "E4"));

    ScriptClear();
    RestOn(3, 3);
    ScriptTap(SDLK_5, '5');
    ScriptNext(2);
    Run();
    EXPECT_EQ(Cell(3, 3).Effector, 4);
    EXPECT_EQ(Cell(3, 3).MsgId, 5);

    EXPECT_TRUE(Undo(0));
    EXPECT_TRUE(Undo(0));
    EXPECT_EQ(Cell(3, 3).Effector, 0);
    EXPECT_EQ(Cell(3, 3).MsgId, 2);
    EXPECT_FALSE(Undo(0));

    // Alt with a digit over the palettes changes no cell.
    ScriptClear();
    LvlRec before = Lvl[0];
    ScriptMove(410, 60);
    ScriptKey(SDLK_LALT, 0, 1);
    ScriptNext();
    ScriptTap(SDLK_8, '8');
    ScriptNext();
    Run();
    EXPECT_EQ(memcmp(&Lvl[0].Cells, &before.Cells, sizeof before.Cells), 0);
}

// What the journal held while the editor still ran.
static std::unique_ptr<JournalRead> Journalled;
static int JournalRecords = -1;

static void ReadTheJournal()
{
    JournalSync();
    Journalled.reset(new JournalRead);
    JournalRecords = ReadJournal(JournalName(), Journalled.get());
}

// The effector and the message typed with m reach the recovery journal.
TEST_F(CellInfo, EffectorsAndMessagesAreJournalled)
{
    char pattern[] = "/tmp/ostrel-cellinfo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    char savedHome[sizeof GAME_HOME];
    memcpy(savedHome, GAME_HOME, sizeof savedHome);
    ASSERT_EQ(mkdir((dir + "/home").c_str(), 0700), 0);
    CopyText(GAME_HOME, sizeof GAME_HOME, (dir + "/home/.tavrik").c_str());
    std::string path = dir + "/set.lvl";
    CopyText(LFile, sizeof LFile, path.c_str());
    StartJournal();
    ASSERT_TRUE(JournalOn);

    RestOn(9, 9);
    ScriptKey(SDLK_LALT, 0, 1);
    ScriptNext();
    ScriptTap(SDLK_6, '6');
    ScriptNext();
    ScriptKey(SDLK_LALT, 0, 0);
    ScriptNext();
    ScriptTap(SDLK_m, 'm');
    ScriptNext();
    ScriptKeys("Kept\r");
    ScriptNext();
    ScriptCall(ReadTheJournal);
    ScriptNext();
    Run();
    JournalClose();
    memcpy(GAME_HOME, savedHome, sizeof savedHome);
    ASSERT_GE(JournalRecords, 1);
    EXPECT_EQ(Journalled->Set[0].Cells[9][9].Effector, 6);
    EXPECT_EQ(Journalled->Set[0].Cells[9][9].MsgId, 0);
    EXPECT_STREQ(Journalled->Set[0].Msg[0], "Kept");
    Journalled.reset();
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(command.c_str()), 0);
}

// The board's pixels with the effector view off, as a list to compare.
static std::vector<Uint32> BoardPixels()
{
    std::vector<Uint32> pixels;
    for (int y = 0; y < BOARD_PIXELS; y++)
    {
        for (int x = 0; x < BOARD_PIXELS; x++)
        {
            SDL_Color c = PixelAt(screen, x, y);
            pixels.push_back((Uint32)c.r << 16 | (Uint32)c.g << 8 | c.b);
        }
    }
    return pixels;
}

static std::vector<Uint32> Shot;
static void TakeShot()
{
    Shot = BoardPixels();
}

// Off, the board is the picture it always was; v shows each non-zero
// effector as its small digit in its own colour at the cell's top right,
// over the elements, the label and the neighbour's sprites; v again takes
// them away.
TEST_F(CellInfo, TheEffectorViewShowsEveryNonZeroEffector)
{
    // A dense corner: walls on ice with labels, so the marks lie over sprites.
    for (int x = 0; x < 4; x++)
    {
        for (int y = 0; y < 4; y++)
        {
            LvlCell &c = Cell(x, y);
            c.FgSprite = 'X';
            c.FgType = 'X';
            c.BgSprite = '#';
            c.BgType = '#';
            c.MsgId = (int8_t)x;
        }
    }
    SetLevel(0);
    DrawGame();
    std::vector<Uint32> plain = BoardPixels();

    struct
    {
        int x, y, effector;
        const char *rows[5]; // the glyph, "#" for a lit pixel
    } marks[] = {
        {1, 1, 3, {"###", "  #", " ##", "  #", "###"}},
        {0, 0, -1, {"   ", "   ", "###", "   ", "   "}},
        {19, 19, 9, {"###", "# #", "###", "  #", "###"}},
        {12, 3, 1, {" # ", "## ", " # ", " # ", "###"}},
    };
    for (const auto &m : marks)
    {
        Cell(m.x, m.y).Effector = (int8_t)m.effector;
    }
    ScriptMove(430, 300); // off the board: no note on the bar
    ScriptNext();
    ScriptCall(TakeShot);
    ScriptTap(SDLK_v, 'v');
    ScriptNext(2);
    Run();
    EXPECT_EQ(Shot, plain) << "the view is off at start";
    EXPECT_TRUE(ScreenShowsText(351, 401, EFFECTORS_SHOWN, GREY_INK, STATUS_BOX));

    int inMarks = 0;
    for (const auto &m : marks)
    {
        SCOPED_TRACE(testing::Message() << "cell " << m.x << "," << m.y);
        int left = 20 * m.x + EFFECTOR_MARK_X;
        int top = 20 * m.y;
        for (int j = 0; j < EFFECTOR_MARK_H; j++)
        {
            for (int i = 0; i < EFFECTOR_MARK_W; i++)
            {
                int lit = i >= 1 && i <= 3 && j >= 1 && j <= 5 && m.rows[j - 1][i - 1] == '#';
                SDL_Color c = PixelAt(screen, left + i, top + j);
                SDL_Color want = lit ? TAG_INK : SDL_Color{0, 0, 0, 0};
                EXPECT_TRUE(c.r == want.r && c.g == want.g && c.b == want.b)
                    << "pixel " << i << "," << j;
                inMarks += lit;
            }
        }
    }
    // Nothing else of the board changed, and only the marks have their colour.
    EXPECT_EQ(CountPixels(screen, 0, 0, 399, 399, TAG_INK.r, TAG_INK.g, TAG_INK.b), inMarks);
    std::vector<Uint32> on = BoardPixels();
    int differ = 0;
    for (size_t i = 0; i < on.size(); i++)
    {
        differ += on[i] != plain[i];
    }
    EXPECT_LE(differ, 4 * EFFECTOR_MARK_W * EFFECTOR_MARK_H);

    ScriptClear();
    ScriptTap(SDLK_v, 'v');
    ScriptNext(2);
    Run();
    EXPECT_EQ(BoardPixels(), plain);
    EXPECT_TRUE(ScreenShowsText(351, 401, EFFECTORS_HIDDEN, GREY_INK, STATUS_BOX));
}

// A repaint of the window (after a resize) draws the note again, and the
// status text beside it.
TEST_F(CellInfo, ARepaintKeepsTheNote)
{
    DrawMsg("Hello");
    DrawBarNote("T1: Mind the gap", "E2");
    SDL_Rect strip = {0, 400, 440, 10};
    SDL_FillRect(screen, &strip, SDL_MapRGB(screen->format, 0, 0, 0));
    RedrawStrip();
    EXPECT_TRUE(BarShows("T1: Mind the gap", "E2"));
    EXPECT_TRUE(ScreenShowsText(351, 401, "Hello", GREY_INK, STATUS_BOX));
}
