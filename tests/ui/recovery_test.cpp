// The journal at start-up and at an end signal, as a user meets them: the
// restore question answers only to y and n, and an end signal keeps a text
// being typed out of the journal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "level/history.h"
#include "level/journal.h"
#include "level/levelfile.h"
#include "render/render.h"
#include "support/files.h"
#include "support/support.h"
#include "ui/ui.h"

class Recovery : public ::testing::Test
{
  protected:
    std::string Dir, Home, File, OldHome;

    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        ScriptClear();
        char pattern[] = "/tmp/ostrel-recovery-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
        // The per-user folder is read from HOME: a temporary one.
        const char *home = getenv("HOME");
        OldHome = home ? home : "";
        ASSERT_EQ(mkdir((Dir + "/home").c_str(), 0700), 0);
        setenv("HOME", (Dir + "/home").c_str(), 1);
        Home = Dir + "/home/.tavrik";
        CopyText(GAME_HOME, sizeof GAME_HOME, Home.c_str());
        File = Dir + "/set.lvl";
        FILE *f = fopen(File.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(">---------\nname=On disk\n", f);
        fclose(f);
        CopyText(LFile, sizeof LFile, File.c_str());
    }
    void TearDown() override
    {
        ScriptStop();
        JournalClose();
        setenv("HOME", OldHome.c_str(), 1);
        std::string command = "rm -rf '" + Dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // The journals in the per-user recovery folder.
    int JournalCount()
    {
        int n = 0;
        for (const std::string &name : Entries(Home + "/recovery"))
        {
            n += name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0;
        }
        return n;
    }

    // A start on the file, with level 0 renamed in a journal and the editor
    // gone before it saved.
    void LeaveAJournal()
    {
        ASSERT_EQ(OpenSet(File.c_str()), 1);
        Level = 0;
        StartJournal();
        ASSERT_TRUE(JournalOn);
        BeginChange(0);
        CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "In the journal");
        EndChange();
        JournalSync();
        JournalClose();
        ASSERT_EQ(JournalCount(), 1);
    }
};

// Taps each character of keys in a step of its own; '\x1b' is Escape.
static void TapKeys(const char *keys)
{
    for (const char *k = keys; *k; k++)
    {
        SDLKey sym = *k == '\x1b' ? SDLK_ESCAPE : (SDLKey)(*k >= 'A' && *k <= 'Z' ? *k + 32 : *k);
        ScriptTap(sym, (Uint16)*k);
        ScriptNext();
    }
}

// Stray keys are no answer to the restore question: only y takes the work
// back and only n throws it away, so a key pressed by chance loses nothing.
// A request to end leaves the journal for the next start.
TEST_F(Recovery, TheRestoreQuestionAnswersOnlyToYAndN)
{
    struct
    {
        const char *keys; // nullptr: the window's close request
        int answered;
        const char *name;
        int journals; // a restored set starts a journal of its own at once
    } cases[] = {
        {"y", 1, "In the journal", 1},        {"N", 1, "On disk", 0},
        {"x3 \x1bY", 1, "In the journal", 1}, {"x3 \x1bn", 1, "On disk", 0},
        {nullptr, 0, "On disk", 1},
    };
    for (const auto &c : cases)
    {
        const char *what = c.keys ? c.keys : "close";
        ResetEditorState();
        ScriptClear();
        LeaveAJournal();
        ASSERT_EQ(OpenSet(File.c_str()), 1); // the next start
        Level = 0;
        StartJournal();
        ASSERT_EQ(RestoreWaiting, 1);
        if (c.keys)
        {
            TapKeys(c.keys);
        }
        else
        {
            ScriptClose();
            ScriptNext();
        }
        ScriptStart();
        EXPECT_EQ(OfferRestore(), c.answered) << what;
        ScriptStop();
        JournalSync();
        EXPECT_STREQ(Lvl[0].Name, c.name) << what;
        EXPECT_EQ(JournalCount(), c.journals) << what;
        JournalRemove();
        JournalClose();
    }
}

// An end signal puts a held stroke into the journal before the editor
// ends, but not a text being typed: that is no change until it is
// accepted. The editor ends with status 0 either way.
TEST_F(Recovery, AnEndSignalKeepsATextBeingTypedOutOfTheJournal)
{
    // The child is forked, so it ends in this test's own folders.
    ::testing::FLAGS_gtest_death_test_style = "fast";
    for (int typing = 0; typing <= 1; typing++)
    {
        EXPECT_EXIT(
            {
                OpenSet(File.c_str());
                Level = 0;
                StartJournal();
                BeginChange(0);
                CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Half typ");
                TypingText = (Uint8)typing;
                EndSignal = 1;
                PollInput();
                abort(); // the poll must have ended the program
            },
            ::testing::ExitedWithCode(0), "")
            << "typing " << typing;
        EXPECT_EQ(JournalCount(), typing ? 0 : 1) << "typing " << typing;
        std::string command = "rm -rf '" + Home + "/recovery'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
}

// "Restored..." reaches the screen only after the restored board: a person
// (or a screenshot) who reads the word sees the work it speaks of, never
// the board of the file beside it.
TEST_F(Recovery, RestoredIsSaidOnlyOnceTheRestoredBoardIsShown)
{
    ASSERT_EQ(OpenSet(File.c_str()), 1);
    Level = 0;
    StartJournal();
    BeginChange(0);
    Lvl[0].Cells[5][5].MsgId = 3; // a label on the board
    EndChange();
    JournalSync();
    JournalClose();

    ResetEditorState();
    ASSERT_EQ(OpenSet(File.c_str()), 1);
    Level = 0;
    StartJournal();
    ASSERT_EQ(RestoreWaiting, 1);
    SetLevel(0);
    DrawGame(); // the first screen: the board of the file
    TapKeys("y");
    ScriptStart();
    PushLogStart();
    EXPECT_EQ(OfferRestore(), 1);
    std::string order = PushLogStop();
    ScriptStop();
    EXPECT_EQ(Lvl[0].Cells[5][5].MsgId, 3);
    size_t board = order.rfind('b'), status = order.rfind('s');
    ASSERT_NE(board, std::string::npos) << order;
    ASSERT_NE(status, std::string::npos) << order;
    EXPECT_GT(status, board) << "pushes, in order: " << order;
}
