// The message editor, run with scripted clicks and keys: the wait for the
// button that opened it, editing a message, closing on Escape, and what it
// leaves on the screen.
#include <gtest/gtest.h>

#include "render/render.h"
#include "support/support.h"
#include "ui/ui.h"

static int SeenTyping = 0;     // an entry was open at some step
static int SeenLine3Text = -1; // list line 3 showed text past "3:"
static int SeenLine0Text = -1;

static void NoteTyping()
{
    SeenTyping |= TypingText;
}

static void NoteList()
{
    SeenLine3Text = CountPixels(screen, 16, 30, 399, 37, 200, 200, 200) > 0;
    SeenLine0Text = CountPixels(screen, 16, 0, 399, 7, 200, 200, 200) > 0;
}

class Messages : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        ActivationReset(&Lvl[0], 0);
        Lvl[0].Defined = 1;
        Level = 0;
        ScriptClear();
        SeenTyping = 0;
        SeenLine3Text = SeenLine0Text = -1;
    }
    void TearDown() override
    {
        ScriptStop();
    }

    static void Run()
    {
        ScriptStart();
        SetMessages();
        ScriptStop();
    }

    // A click on item n ("T0|" is 0) of the message bar; the release comes
    // with the first key of the entry.
    static void ClickItem(int n)
    {
        ScriptMove(2 + 24 * n + 12, 405);
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptNext();
        ScriptButton(SDL_BUTTON_LEFT, 0);
    }
};

TEST_F(Messages, ClickingAnItemEditsThatMessage)
{
    CopyText(Lvl[0].Msg[3], sizeof Lvl[0].Msg[3], "old");
    ClickItem(3);
    ScriptKeys("\b\b\bHello\r");
    ScriptCall(NoteList);
    ScriptNext();
    ScriptKeys("\x1b");
    Run();
    EXPECT_STREQ(Lvl[0].Msg[3], "Hello");
    EXPECT_EQ(SeenLine3Text, 1);
    EXPECT_EQ(Unsaved, 1);
    EXPECT_EQ(Quit, 1); // the Escape that closed it is still held
    EXPECT_EQ(ScriptPollsAfterEnd(), 0);
    // The command bar is back and the status line is blank.
    EXPECT_GT(CountPixels(screen, 2, 402, 41, 409, 250, 250, 250), 0); // "Name|"
    EXPECT_EQ(CountPixels(screen, 351, 401, 438, 408, 200, 200, 200), 0);
}

TEST_F(Messages, EmptiedMessageShowsOnlyItsNumber)
{
    CopyText(Lvl[0].Msg[0], sizeof Lvl[0].Msg[0], "abc");
    ClickItem(0);
    ScriptKeys("\b\b\b\b\r");
    ScriptCall(NoteList);
    ScriptNext();
    ScriptKeys("\x1b");
    Run();
    EXPECT_STREQ(Lvl[0].Msg[0], "");
    EXPECT_EQ(SeenLine0Text, 0);
}

// Escape during an entry restores the message and closes the editor too.
TEST_F(Messages, EscapeInAnEntryRestoresAndCloses)
{
    CopyText(Lvl[0].Msg[5], sizeof Lvl[0].Msg[5], "keep");
    ClickItem(5);
    ScriptKeys("ab\x1b");
    ScriptNext(3);
    Run();
    EXPECT_STREQ(Lvl[0].Msg[5], "keep");
    EXPECT_EQ(Unsaved, 0);
    EXPECT_EQ(Quit, 1);
    EXPECT_EQ(ScriptPollsAfterEnd(), 0);
    EXPECT_EQ(ScriptPolls(), 4); // the click, "a", "b", Escape
}

// The button that clicked "Msg|" is still down when the editor opens, and
// here it rests over "T3|": nothing happens until it is released.
TEST_F(Messages, WaitsForTheOpeningButtonsRelease)
{
    MX = 80;
    MY = 405;
    MB = 1;
    ScriptCall(NoteTyping);
    ScriptNext();
    ScriptCall(NoteTyping);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptCall(NoteTyping);
    ScriptNext();
    ScriptKeys("\x1b");
    Run();
    EXPECT_EQ(SeenTyping, 0);
    EXPECT_STREQ(Lvl[0].Msg[3], "");
}

// Clicks off the items open nothing: right of "T9|", on the list, on the
// palettes. Only a quit request ends the editor; a close request does too.
TEST_F(Messages, ClicksOffTheItemsDoNothing)
{
    int spots[][2] = {{243, 405}, {100, 50}, {410, 50}, {242, 400}};
    for (const auto &s : spots)
    {
        ScriptMove(s[0], s[1]);
        ScriptButton(SDL_BUTTON_LEFT, 1);
        ScriptNext();
        ScriptCall(NoteTyping);
        ScriptButton(SDL_BUTTON_LEFT, 0);
        ScriptNext();
    }
    ScriptClose();
    ScriptNext();
    Run();
    EXPECT_EQ(SeenTyping, 0);
    EXPECT_EQ(Quit, 2);
    EXPECT_EQ(ScriptPollsAfterEnd(), 0);
}

// Every line shows its message, cut at the board's right edge: "9:" and
// fifty letters (52 characters from x 0) would reach x 415, into the
// palettes, which nothing would clear.
TEST_F(Messages, TheListShowsEveryMessage)
{
    CopyText(Lvl[0].Msg[9], sizeof Lvl[0].Msg[9], std::string(50, 'W').c_str());
    SDL_FillRect(screen, nullptr, 0);
    DrawMessages();
    EXPECT_TRUE(PixelIs(screen, 399, 100, 100, 100, 100));
    EXPECT_TRUE(PixelIs(screen, 0, 100, 100, 100, 100));
    EXPECT_GT(CountPixels(screen, 16, 90, 399, 97, 200, 200, 200), 0);
    EXPECT_EQ(CountPixels(screen, 400, 0, 439, 409, 0, 0, 0), 40 * 410) << "a tail on the palettes";
    for (int i = 0; i < 9; i++)
    {
        // Every line shows its digit; the empty messages nothing after the colon.
        EXPECT_GT(CountPixels(screen, 0, 10 * i, 7, 10 * i + 7, 200, 200, 200), 0) << i;
        EXPECT_EQ(CountPixels(screen, 16, 10 * i, 399, 10 * i + 7, 200, 200, 200), 0) << i;
    }
}

TEST_F(Messages, AnOpenEditorSleepsBetweenPolls)
{
    ScriptNext(40);
    ScriptKeys("\x1b");
    Run();
    EXPECT_GE(ScriptSleptMs(), (Uint32)ScriptPolls());
}
