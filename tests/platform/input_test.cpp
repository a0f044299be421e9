// The event filter: its key and button tables, and the held-back queue that
// lets every press be seen by one poll.
#include <gtest/gtest.h>

#include "support/support.h"

class Filter : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenTestScreen();
        ResetInput();
        ScriptClear();
        ScriptStart();
    }
    void TearDown() override
    {
        ScriptStop();
    }
};

TEST_F(Filter, QuitKeys)
{
    struct
    {
        SDLKey modifier; // SDLK_UNKNOWN: none
        SDLKey key;
        Uint8 quit;
    } cases[] = {
        {SDLK_UNKNOWN, SDLK_q, 2}, {SDLK_LSHIFT, SDLK_q, 2},   {SDLK_LCTRL, SDLK_c, 2},
        {SDLK_RCTRL, SDLK_c, 0},   {SDLK_UNKNOWN, SDLK_c, 0},  {SDLK_LALT, SDLK_F4, 2},
        {SDLK_RALT, SDLK_F4, 0},   {SDLK_UNKNOWN, SDLK_F4, 0},
    };
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        ScriptStart();
        if (c.modifier != SDLK_UNKNOWN)
        {
            ScriptKey(c.modifier, 0, 1);
            ScriptNext();
        }
        ScriptKey(c.key, (Uint16)c.key, 1);
        ScriptNext(3); // empty polls after it, so the script does not run out
        for (int i = 0; i < 3; i++)
        {
            PollInput();
        }
        EXPECT_EQ(Quit, c.quit) << "key " << c.key << " with " << c.modifier;
    }
}

// An Escape press sets 1 and a release sets 0, whatever Quit held before.
TEST_F(Filter, EscapeOverridesAQuitRequest)
{
    struct
    {
        int down;
        Uint8 quit;
    } cases[] = {{1, 1}, {0, 0}};
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        ScriptStart();
        ScriptTap(SDLK_q, 'q');
        ScriptNext();
        ScriptKey(SDLK_ESCAPE, 27, c.down);
        ScriptNext();
        PollInput();
        EXPECT_EQ(Quit, 2);
        PollInput();
        EXPECT_EQ(Quit, c.quit) << (c.down ? "press" : "release");
    }
}

TEST_F(Filter, ButtonsAndMotion)
{
    ScriptMove(123, 45);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    PollInput();
    EXPECT_EQ(MX, 123);
    EXPECT_EQ(MY, 45);
    EXPECT_EQ(MB, 1);
    MBlock = 1;
    ScriptButton(SDL_BUTTON_RIGHT, 1);
    ScriptNext();
    PollInput();
    EXPECT_EQ(MB, 2);
    // Releasing any button, the middle one too, clears both.
    ScriptButton(SDL_BUTTON_MIDDLE, 1);
    ScriptNext();
    PollInput();
    EXPECT_EQ(MB, 2);
    ScriptButton(SDL_BUTTON_MIDDLE, 0);
    ScriptNext();
    PollInput();
    EXPECT_EQ(MB, 0);
    EXPECT_EQ(MBlock, 0);
}

TEST_F(Filter, ReturnAndRightAltShareFire)
{
    ScriptKey(SDLK_RETURN, 13, 1);
    ScriptNext();
    ScriptKey(SDLK_RALT, 0, 1);
    ScriptNext();
    ScriptKey(SDLK_RALT, 0, 0);
    ScriptNext(2);
    for (int i = 0; i < 3; i++)
    {
        PollInput();
    }
    EXPECT_EQ(Fire, 0);
}

TEST_F(Filter, UnicodeFollowsThePressOnly)
{
    ScriptKey(SDLK_5, '5', 1);
    ScriptNext();
    ScriptKey(SDLK_5, '5', 0);
    ScriptNext();
    PollInput();
    EXPECT_EQ(UC, '5');
    PollInput();
    EXPECT_EQ(UC, '5'); // a release never changes it
    ScriptTap(SDLK_UP, 0);
    ScriptNext();
    PollInput();
    EXPECT_EQ(UC, 0);
}

TEST_F(Filter, AQuickTapIsSeenByOnePoll)
{
    // Press and release arrive before the same poll: the poll still sees
    // the key held, and the next one sees it released.
    ScriptTap(SDLK_UP, 0);
    ScriptNext();
    PollInput();
    EXPECT_EQ(Up, 1);
    PollInput();
    EXPECT_EQ(Up, 0);

    ScriptMove(30, 30);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptMove(90, 90);
    ScriptNext();
    PollInput();
    EXPECT_EQ(MB, 1);
    EXPECT_EQ(MX, 30); // the motion after the release waits with it
    PollInput();
    EXPECT_EQ(MB, 0);
    EXPECT_EQ(MX, 90);
}

TEST_F(Filter, TwoKeysInOnePollAreBothSeen)
{
    ScriptTap(SDLK_1, '1');
    ScriptTap(SDLK_2, '2');
    ScriptNext();
    PollInput();
    EXPECT_EQ(UC, '1');
    PollInput();
    EXPECT_EQ(UC, '2');
}

TEST_F(Filter, QTypesALetterInATextEntry)
{
    TypingText = 1;
    ScriptTap(SDLK_q, 'q');
    ScriptNext();
    PollInput();
    EXPECT_EQ(Quit, 0);
    EXPECT_EQ(UC, 'q');
    TypingText = 0;
}

TEST_F(Filter, CloseRequestIsCountedAndKept)
{
    ScriptClose();
    ScriptNext();
    PollInput();
    EXPECT_EQ(Quit, 2);
    EXPECT_EQ(CloseRequests, 1u);
}

// Hands a press and its release to the filter at the first pump of a wait,
// as the library does when both arrived during the sleep (a tap on a touch
// pad gives both at once).
static int PumpsSeen = 0;
static SDL_Event PumpPress, PumpRelease;
static void PressAndReleaseAtFirstPump()
{
    if (PumpsSeen++ == 0)
    {
        E_FILTER(&PumpPress);
        E_FILTER(&PumpRelease);
    }
}

// Input taken while a loop waits belongs to the poll that ends the wait:
// that poll sees the button or key held, the next one sees it up.
TEST_F(Filter, AQuickPressDuringTheWaitIsSeenByThePoll)
{
    for (int key = 0; key < 2; key++)
    {
        ResetInput();
        memset(&PumpPress, 0, sizeof PumpPress);
        PumpRelease = PumpPress;
        PumpPress.type = key ? SDL_KEYDOWN : SDL_MOUSEBUTTONDOWN;
        PumpRelease.type = key ? SDL_KEYUP : SDL_MOUSEBUTTONUP;
        PumpPress.button.button = PumpRelease.button.button = SDL_BUTTON_LEFT;
        if (key)
        {
            PumpPress.key.keysym.sym = PumpRelease.key.keysym.sym = SDLK_UP;
        }
        DelayHook = nullptr; // the real wait, which pumps
        PumpHook = PressAndReleaseAtFirstPump;
        PumpsSeen = 0;
        WaitInput(200);
        PumpHook = nullptr;
        PollInput();
        EXPECT_EQ(key ? Up : MB, 1) << (key ? "key" : "button");
        PollInput();
        EXPECT_EQ(key ? Up : MB, 0) << (key ? "key" : "button");
    }
}
