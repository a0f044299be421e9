// The seven level commands, run with scripted keys: what each stores, what
// a cancel keeps, the status texts of saving, and the unsaved mark.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <SDL_gfxPrimitives.h>

#include "level/history.h"
#include "level/journal.h"
#include "level/levelfile.h"
#include "render/render.h"
#include "support/support.h"
#include "support/files.h"
#include "ui/public.h"
#include "ui/ui.h"

// What the screen showed while an entry was open.
static int SeenPromptBox = -1;
static int SeenField = -1;

static void NoteEntryScreen()
{
    SeenPromptBox = PixelIs(screen, 300, 240, 55, 55, 55) &&
                    CountPixels(screen, 1, 151, 399, 158, 255, 255, 255) > 0;
    SeenField = PixelIs(screen, 1, 195, 100, 55, 55);
}

class Commands : public ::testing::Test
{
  protected:
    std::string Dir;

    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        for (int i = 0; i < 6; i++)
        {
            ActivationReset(&Lvl[i], i);
            Lvl[i].Defined = 1;
        }
        Level = 3;
        ScriptClear();
        SeenPromptBox = SeenField = -1;
        char pattern[] = "/tmp/ostrel-commands-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override
    {
        ScriptStop();
        std::string command = "rm -rf '" + Dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    static void Run(int c, const char *keys)
    {
        ScriptCall(NoteEntryScreen);
        ScriptKeys(keys);
        ScriptStart();
        RunCommand(c);
        ScriptStop();
    }

    static int StatusPixels(Uint8 r, Uint8 g, Uint8 b)
    {
        return CountPixels(screen, 351, 401, 438, 408, r, g, b);
    }
};

TEST_F(Commands, NameAndPassword)
{
    CopyText(Lvl[3].Name, sizeof Lvl[3].Name, "Old");
    CopyText(Lvl[3].Password, sizeof Lvl[3].Password, "pw");
    struct
    {
        int command;
        const char *keys;
        const char *name, *password;
        int unsaved;
    } cases[] = {
        {1, "\b\b\bQuest\r", "Quest", "pw", 1},
        {1, "\b\bxy\x1b", "Old", "pw", 0},                // cancelled
        {1, "\b\b\bOld\r", "Old", "pw", 0},               // the same name again changes nothing
        {1, "\b\b\b\r", "", "pw", 1},                     // an emptied name stays empty
        {2, "\b\bsecret12345\r", "Old", "secret1234", 1}, // ten characters at most
        {2, "\b\b\x1b", "Old", "pw", 0},
    };
    for (const auto &c : cases)
    {
        CopyText(Lvl[3].Name, sizeof Lvl[3].Name, "Old");
        CopyText(Lvl[3].Password, sizeof Lvl[3].Password, "pw");
        ClearHistory();
        ResetInput();
        ScriptClear();
        Run(c.command, c.keys);
        EXPECT_STREQ(Lvl[3].Name, c.name) << c.keys;
        EXPECT_STREQ(Lvl[3].Password, c.password) << c.keys;
        EXPECT_EQ(Unsaved, c.unsaved) << c.keys;
        EXPECT_EQ(SeenPromptBox, 1);
        EXPECT_EQ(SeenField, 1);
        EXPECT_EQ(Level, 3);
    }
}

// The time limit is read as atoi reads it (letters give 0) and must lie in
// 0..999: "-5" keeps the old limit and says "No time!" in red.
TEST_F(Commands, TimeLimit)
{
    struct
    {
        const char *keys;
        int deadline;
        int unsaved;
        int refused; // "No time!" on the status line
    } cases[] = {
        {"\b\b120\r", 120, 1, 0}, {"\b\babc\r", 0, 1, 0},    {"\b\b-5\r", 45, 0, 1},
        {"\b\b-0\r", 0, 1, 0},    {"\b\b1234\r", 123, 1, 0}, {"\b\b9\x1b", 45, 0, 0},
        {"\r", 45, 0, 0},         {"\b\b999\r", 999, 1, 0},
    };
    for (const auto &c : cases)
    {
        Lvl[3].Deadline = 45;
        ClearHistory();
        ResetInput();
        ScriptClear();
        DrawMsg("");
        Run(3, c.keys);
        EXPECT_EQ(Lvl[3].Deadline, c.deadline) << c.keys;
        EXPECT_EQ(Unsaved, c.unsaved) << c.keys;
        EXPECT_EQ(SeenField, 1);
        EXPECT_EQ(StatusPixels(250, 50, 50) > 0, c.refused == 1) << c.keys;
    }
}

// What the field showed while the entry was open, and the same text drawn
// alone, to compare with.
static SDL_Surface *SeenFieldPicture = nullptr;

static void KeepField()
{
    SDL_Rect field = {0, 194, 60, 13};
    SDL_BlitSurface(screen, &field, SeenFieldPicture, nullptr);
}

// A limit longer than the three-character field (5000, read from a file)
// shows its last three characters, inside the field; it stays as read when
// the entry is cancelled.
TEST_F(Commands, ALongLimitShowsItsLastCharacters)
{
    SeenFieldPicture = SDL_CreateRGBSurface(SDL_SWSURFACE, 60, 13, 32, 0xff0000, 0xff00, 0xff, 0);
    SDL_Surface *want = SDL_CreateRGBSurface(SDL_SWSURFACE, 60, 13, 32, 0xff0000, 0xff00, 0xff, 0);
    ASSERT_NE(SeenFieldPicture, nullptr);
    ASSERT_NE(want, nullptr);
    SDL_FillRect(want, nullptr, SDL_MapRGB(want->format, 55, 55, 55));
    SDL_Rect box = {1, 1, 25, 11};
    SDL_FillRect(want, &box, SDL_MapRGB(want->format, 100, 55, 55));
    // The entry opens with its text selected: drawn inverted.
    SDL_Rect selected = {2, 2, 24, 8};
    SDL_FillRect(want, &selected, SDL_MapRGB(want->format, 250, 250, 250));
    stringRGBA(want, 2, 2, "000", 100, 55, 55, 255);

    Lvl[3].Deadline = 5000;
    ScriptCall(KeepField);
    ScriptKeys("\x1b");
    ScriptStart();
    RunCommand(3);
    ScriptStop();
    EXPECT_EQ(Lvl[3].Deadline, 5000);
    for (int y = 0; y < 13; y++)
    {
        for (int x = 0; x < 60; x++)
        {
            SDL_Color got = PixelAt(SeenFieldPicture, x, y);
            ASSERT_TRUE(PixelIs(want, x, y, got.r, got.g, got.b)) << "at " << x << ", " << y;
        }
    }
    SDL_FreeSurface(want);
    SDL_FreeSurface(SeenFieldPicture);
    SeenFieldPicture = nullptr;
}

// A field of 50 characters reaches x 401, past the board into the
// foreground palette, where the board's redraw does not reach: the column
// is whole again when the command is done, whether the entry was accepted
// or cancelled.
TEST_F(Commands, AWideFieldLeavesThePaletteWhole)
{
    struct
    {
        int command;
        int clickItem; // message bar item clicked first, or -1
        const char *keys;
    } cases[] = {
        {1, -1, "\r"},
        {1, -1, "\x1b"},
        {7, -1, "\x1b"},
        {5, 3, "x\r\x1b"},
    };
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        DrawMenu(&M_Fg);
        if (c.clickItem >= 0)
        {
            ScriptMove(2 + 24 * c.clickItem + 12, 405);
            ScriptButton(SDL_BUTTON_LEFT, 1);
            ScriptNext();
            ScriptButton(SDL_BUTTON_LEFT, 0);
        }
        Run(c.command, c.keys);
        // Empty slots of the column, in its own grey, around the field's rows.
        EXPECT_EQ(CountPixels(screen, 400, 190, 418, 210, 64, 64, 64), 19 * 21)
            << c.command << " " << c.keys;
    }
}

// A number outside 0..99 keeps the current level and says so; the same
// number or a cancel makes the same level current again.
TEST_F(Commands, GoTo)
{
    struct
    {
        const char *keys;
        int level;
        int refused;
    } cases[] = {
        {"\b5\r", 5, 0},
        {"\b\b3\r", 3, 0},
        {"\b-5\r", 3, 1},
        {"\b-\r", 0, 0},
        {"\b9\x1b", 3, 0},
        {"\bab\r", 0, 0},
        {"\b"
         "05\r",
         5, 0},
    };
    for (const auto &c : cases)
    {
        Level = 3;
        ClearHistory();
        ResetInput();
        ScriptClear();
        DrawMsg("");
        Run(6, c.keys);
        EXPECT_EQ(Level, c.level) << c.keys;
        EXPECT_EQ(StatusPixels(250, 50, 50) > 0, c.refused == 1) << c.keys;
        EXPECT_EQ(Unsaved, 0) << c.keys;
    }
}

TEST_F(Commands, SaveWritesTheFileAndClearsTheMark)
{
    std::string path = Dir + "/set.lvl";
    CopyText(LFile, sizeof LFile, path.c_str());
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "First");
    MarkUnsaved();
    Run(7, "\r");
    EXPECT_EQ(Unsaved, 0);
    EXPECT_STREQ(LFile, path.c_str());
    EXPECT_NE(ReadFile(path).find("name=First"), std::string::npos);
    EXPECT_GT(StatusPixels(200, 200, 200), 0); // "Saved..." in grey
    EXPECT_EQ(StatusPixels(250, 50, 50), 0);
}

// The file name entry takes printable ASCII only, as every entry does: the
// typed \xe9 is dropped.
TEST_F(Commands, SaveUnderATypedNameKeepsThatName)
{
    std::string old = Dir + "/old.lvl";
    CopyText(LFile, sizeof LFile, old.c_str());
    Run(7, KEY_END "\b\b\b\b\b\b\bnew\xe9.lvl\r");
    std::string typed = Dir + "/new.lvl";
    EXPECT_STREQ(LFile, typed.c_str());
    EXPECT_NE(ReadFile(typed), "<missing>");
    EXPECT_EQ(ReadFile(old), "<missing>");
}

// A save that fails says so in red, keeps the unsaved mark and leaves the
// old file as it was.
TEST_F(Commands, AFailedSaveLeavesTheOldFile)
{
    std::string old = Dir + "/old.lvl";
    FILE *f = fopen(old.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("old contents\n", f);
    fclose(f);
    CopyText(LFile, sizeof LFile, old.c_str());
    MarkUnsaved();
    // Into a folder that does not exist: "…/old.lvl" becomes "…/no/old.lvl".
    Run(7, "\b\b\b\b\b\b\bno/old.lvl\r");
    EXPECT_EQ(ReadFile(old), "old contents\n");
    EXPECT_EQ(Unsaved, 1);
    EXPECT_GT(StatusPixels(250, 50, 50), 0); // "Can't save!" in red
    EXPECT_EQ(StatusPixels(200, 200, 200), 0);
}

// With a recovery journal: a failed save keeps it; a good one removes it
// and keeps the replaced file's bytes as a backup.
TEST_F(Commands, AGoodSaveRemovesTheJournalAndKeepsABackup)
{
    char savedHome[sizeof GAME_HOME];
    memcpy(savedHome, GAME_HOME, sizeof savedHome);
    std::string home = Dir + "/home/.tavrik";
    ASSERT_EQ(mkdir((Dir + "/home").c_str(), 0700), 0);
    CopyText(GAME_HOME, sizeof GAME_HOME, home.c_str());
    std::string path = Dir + "/set.lvl";
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("old contents\n", f);
    fclose(f);
    OpenSet(path.c_str()); // the set's own file, read whole
    ActivationReset(&Lvl[0], 0);
    Lvl[0].Defined = DEFINED;
    Level = 0;
    CopyText(LFile, sizeof LFile, path.c_str());
    StartJournal();
    ASSERT_TRUE(JournalOn);
    BeginChange(0);
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Journalled");
    EndChange();
    JournalSync();
    std::string journal = JournalName();
    EXPECT_EQ(access(journal.c_str(), F_OK), 0);

    Run(7, KEY_END "\b\b\b\b\b\b\bno/set.lvl\r"); // into a folder that does not exist
    EXPECT_GT(StatusPixels(250, 50, 50), 0);      // "Can't save!"
    JournalSync();
    EXPECT_EQ(access(journal.c_str(), F_OK), 0) << "a failed save removed the journal";

    ScriptClear();
    Run(7, KEY_END "\b\b\b\b\b\b\b\b\b\bset.lvl\r");
    EXPECT_STREQ(LFile, path.c_str());
    EXPECT_EQ(Unsaved, 0);
    EXPECT_EQ(access(journal.c_str(), F_OK), -1) << "the journal outlived a good save";
    std::string backups = home + "/backup";
    DIR *d = opendir(backups.c_str());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> kept;
    while (dirent *e = readdir(d))
    {
        if (e->d_name[0] != '.')
        {
            kept.push_back(ReadFile(backups + "/" + e->d_name));
        }
    }
    closedir(d);
    EXPECT_EQ(kept, std::vector<std::string>{"old contents\n"});
    JournalClose();
    memcpy(GAME_HOME, savedHome, sizeof savedHome);
}

TEST_F(Commands, ACancelledSaveWritesNothing)
{
    std::string path = Dir + "/set.lvl";
    CopyText(LFile, sizeof LFile, path.c_str());
    MarkUnsaved();
    Run(7, "\b\b\bxyz\x1b");
    EXPECT_STREQ(LFile, path.c_str());
    EXPECT_EQ(ReadFile(path), "<missing>");
    EXPECT_EQ(Unsaved, 1);
    EXPECT_GT(StatusPixels(200, 200, 200), 0); // "Aborted..." in grey
}

// What the question of the last save showed: 1 when it was the text below.
static int SeenQuestion = -1;
static std::string WantQuestion;
static void NoteQuestion()
{
    SeenQuestion = ScreenShowsText(1, 151, WantQuestion.c_str(), SDL_Color{255, 255, 255, 0},
                                   SDL_Color{55, 55, 55, 0});
}

// A save over another existing file than the set's own asks first, with as
// much of the name's end as the prompt box holds. n writes nothing, says
// "Aborted..." and offers the old name again; y replaces the file.
TEST_F(Commands, ReplacingAnotherFileAsksFirst)
{
    std::string own = Dir + "/own.lvl";
    std::string other = Dir + "/" + std::string(60, 'o') + ".lvl";
    FILE *f = fopen(other.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("not ours\n", f);
    fclose(f);
    OpenSet(own.c_str()); // a fresh start on own.lvl
    for (int i = 0; i < 6; i++)
    {
        ActivationReset(&Lvl[i], i);
        Lvl[i].Defined = 1;
    }
    CopyText(LFile, sizeof LFile, other.c_str());
    // 49 characters from x 1 end at x 393, inside the box (x 0 to 399).
    WantQuestion = "Replace ..." + other.substr(other.size() - 31) + "? (y/n)";
    ASSERT_EQ(WantQuestion.size(), 49u);
    struct
    {
        const char *answer;
        const char *status;
        bool replaced;
    } cases[] = {
        {"n", "Aborted...", false}, {"\x1b", "Aborted...", false}, {"y", "Saved...", true}};
    for (const auto &c : cases)
    {
        SeenQuestion = -1;
        CopyText(LFile, sizeof LFile, own.c_str());
        ScriptClear();
        ScriptKeys(std::string(own.size(), '\b').append(other).append("\r").c_str());
        ScriptCall(NoteQuestion);
        ScriptKeys(c.answer);
        ScriptStart();
        RunCommand(7);
        ScriptStop();
        EXPECT_EQ(SeenQuestion, 1) << c.answer;
        EXPECT_EQ(ReadFile(other) == "not ours\n", !c.replaced) << c.answer;
        EXPECT_STREQ(LFile, c.replaced ? other.c_str() : own.c_str()) << c.answer;
        EXPECT_TRUE(ScreenShowsText(351, 401, c.status, SDL_Color{200, 200, 200, 0},
                                    SDL_Color{16, 16, 16, 0}))
            << c.answer;
        Quit = 0;
    }
}

// From the editing loop: a click on "Name|" opens the entry, q types a
// letter, and quitting afterwards asks first because the name changed.
TEST_F(Commands, NameFromTheCommandBar)
{
    Level = -1;
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Old");
    ScriptMove(20, 405);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptKeys("\b\b\bQuest\r");
    ScriptNext(3);
    ScriptStart();
    Edit();
    ScriptStop();
    EXPECT_STREQ(Lvl[0].Name, "Quest");
    EXPECT_EQ(Unsaved, 1);
    EXPECT_EQ(CloseRequests, 2u); // the guard asked, and the second request ended it
}

// A save under the name of a file that another editor has open: "File in
// use" in red, the changes go on into the old file's journal, and the
// journal moves to the file saved to once the other editor lets it go.
TEST_F(Commands, ASaveAsAFileOpenElsewhereSaysSoAndTheJournalFollowsLater)
{
    char savedHome[sizeof GAME_HOME];
    memcpy(savedHome, GAME_HOME, sizeof savedHome);
    std::string home = Dir + "/home/.tavrik";
    ASSERT_EQ(mkdir((Dir + "/home").c_str(), 0700), 0);
    CopyText(GAME_HOME, sizeof GAME_HOME, home.c_str());
    std::string own = Dir + "/a.lvl";
    std::string other = Dir + "/b.lvl";
    ASSERT_EQ(Save(own.c_str()), 1);
    ASSERT_EQ(Save(other.c_str()), 1);
    ASSERT_EQ(OpenSet(own.c_str()), 1);
    Level = 0;
    CopyText(LFile, sizeof LFile, own.c_str());
    StartJournal();
    ASSERT_TRUE(JournalOn);
    std::string first = JournalName();

    int hold[2], ready[2];
    ASSERT_EQ(pipe(hold), 0);
    ASSERT_EQ(pipe(ready), 0);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        char c;
        close(hold[1]);
        int got = JournalOpen(home.c_str(), other.c_str());
        if (write(ready[1], &got, sizeof got) != (ssize_t)sizeof got)
        {
            _exit(1);
        }
        while (read(hold[0], &c, 1) > 0)
        {
        }
        _exit(0);
    }
    close(hold[0]);
    int got = 0;
    ASSERT_EQ(read(ready[0], &got, sizeof got), (ssize_t)sizeof got);
    ASSERT_EQ(got, JOURNAL_READY);

    BeginChange(0);
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Before");
    EndChange();
    ScriptClear();
    ScriptKeys(std::string(own.size(), '\b').append(other).append("\r").c_str());
    ScriptKeys("y");
    ScriptStart();
    RunCommand(7);
    ScriptStop();
    EXPECT_STREQ(LFile, other.c_str());
    EXPECT_TRUE(ScreenShowsText(351, 401, "File in use", SDL_Color{250, 50, 50, 0},
                                SDL_Color{16, 16, 16, 0}));
    EXPECT_EQ(JournalName(), first);
    BeginChange(0);
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "After");
    EndChange();
    JournalSync();
    EXPECT_NE(ReadFile(first).find("After"), std::string::npos) << "the change is not kept";

    close(hold[1]);
    waitpid(pid, nullptr, 0);
    SDL_Delay(2100); // the journal tries again every two seconds
    WatchJournal();
    EXPECT_STREQ(JournalFor, other.c_str());
    EXPECT_NE(std::string(JournalName()).find("/b.lvl-"), std::string::npos) << JournalName();
    EXPECT_NE(ReadFile(JournalName()).find("After"), std::string::npos);
    EXPECT_EQ(access(first.c_str(), F_OK), -1);
    EXPECT_TRUE(ScreenShowsText(351, 401, "Journal ok", SDL_Color{200, 200, 200, 0},
                                SDL_Color{16, 16, 16, 0}));
    JournalClose();
    memcpy(GAME_HOME, savedHome, sizeof savedHome);
}
