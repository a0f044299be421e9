// The one-line text entry, driven with scripted keys: what typing leaves in
// the text, how it ends, and how the field is drawn.
#include <gtest/gtest.h>

#include "support/support.h"
#include "ui/ui.h"

static const Uint8 FIELD[3] = {100, 55, 55};
static const Uint8 PROMPT[3] = {55, 55, 55};

// Seen by a script step while the entry was open.
static int SeenTyping = -1;

static void NoteTyping()
{
    SeenTyping = TypingText;
}

class TextEntry : public ::testing::Test
{
  protected:
    char Text[400];

    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        ScriptClear();
        memset(Text, 0, sizeof Text);
        SeenTyping = -1;
    }
    void TearDown() override
    {
        ScriptStop();
    }

    // Runs the entry on Text, starting with initial, after the prompt box.
    int Run(const char *initial, int maximum)
    {
        CopyText(Text, sizeof Text, initial);
        InputScr("Prompt:");
        ScriptStart();
        int result = GetString(Text, maximum, 1, 195);
        ScriptStop();
        return result;
    }
};

TEST_F(TextEntry, TypingEditingAndEndings)
{
    std::string long52(52, 'x');
    std::string long48b = std::string(48, 'x') + "b";
    struct
    {
        const char *initial;
        int maximum;
        const char *keys;
        int result;
        std::string text;
    } cases[] = {
        {"", 50, "Quest\r", 1, "Quest"}, // q and Q are letters here
        {"", 50, "\b\bab\r", 1, "ab"},   // backspace on an empty text does nothing
        {"", 3, "abcd\bxy\r", 1, "abx"}, // the maximum reached, then freed again
        {long52.c_str(), 50, KEY_END "a\b\ba\b\bb\r", 1,
         long48b},                                        // over the maximum: shorten first
        {"Old name", 50, "\b\b\bxyz\x1b", 0, "Old name"}, // Escape restores exactly
        {"same", 50, "\r", 1, "same"},
        {"", 50,
         "a\t\x1a\x7f"
         "b\r",
         1, "ab"},                       // control codes are never stored
        {"", 50, "Ol\xe9!\r", 1, "Ol!"}, // printable ASCII only: the reader would cut \xe9
        {"ab", 50, "\b\b\b\r", 1, ""},
    };
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        ScriptKeys(c.keys);
        EXPECT_EQ(Run(c.initial, c.maximum), c.result) << c.keys;
        EXPECT_EQ(std::string(Text), c.text) << c.keys;
        EXPECT_EQ(ScriptPollsAfterEnd(), 0) << c.keys << ": the entry did not end on its key";
        EXPECT_EQ(TypingText, 0);
    }
}

// The cursor: a table of editing sequences and the exact texts they leave.
TEST_F(TextEntry, CursorEditingSequences)
{
    struct
    {
        const char *initial;
        int maximum;
        const char *keys;
        int result;
        const char *text;
    } cases[] = {
        // The text opens selected: typing replaces it, Backspace and
        // Delete clear it; Left or Home keeps it with the cursor at the
        // start, Right or End at the end.
        {"Level 0", 50, "x\r", 1, "x"},
        {"Level 0", 50, "\b\r", 1, ""},
        {"Level 0", 50, "\x7f\r", 1, ""},
        {"Level 0", 50, KEY_LEFT "x\r", 1, "xLevel 0"},
        {"Level 0", 50, KEY_HOME "x\r", 1, "xLevel 0"},
        {"Level 0", 50, KEY_RIGHT "x\r", 1, "Level 0x"},
        {"Level 0", 50, KEY_END "\b\b1\r", 1, "Level1"},
        {"Level 0", 50, "\t\r", 1, "Level 0"}, // a key that edits nothing keeps it all
        // Moving, inserting and deleting in the middle.
        {"abcd", 50, KEY_LEFT KEY_RIGHT KEY_RIGHT "XY\r", 1, "abXYcd"},
        {"abcd", 50, KEY_HOME KEY_RIGHT "\x7f\r", 1, "acd"},
        {"abcd", 50, KEY_HOME KEY_RIGHT "\b\r", 1, "bcd"},
        {"abcd", 50, KEY_END KEY_LEFT KEY_LEFT "\b\x7f\r", 1, "ad"},
        {"abcd", 50, KEY_END KEY_HOME "-" KEY_END "+\r", 1, "-abcd+"},
        // At the ends, a move or a delete past them does nothing.
        {"abcd", 50, KEY_HOME KEY_LEFT KEY_LEFT "\b\r", 1, "abcd"},
        {"abcd", 50, KEY_END KEY_RIGHT "\x7f\r", 1, "abcd"},
        {"", 50, KEY_LEFT "ab" KEY_HOME "c" KEY_END "d\r", 1, "cabd"},
        // The limit holds wherever the cursor is.
        {"abc", 3, KEY_HOME "x\r", 1, "abc"},
        {"abc", 3, KEY_HOME KEY_RIGHT "\x7fxy\r", 1, "axc"},
        {"abc", 3, "wxyz\r", 1, "wxy"},
        // Escape after editing in the middle gives the text back.
        {"Old name", 50, KEY_HOME KEY_RIGHT KEY_RIGHT "\x7f\x7fXX" KEY_END "\b\x1b", 0, "Old name"},
    };
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        ScriptKeys(c.keys);
        EXPECT_EQ(Run(c.initial, c.maximum), c.result) << c.initial << " + " << c.keys;
        EXPECT_STREQ(Text, c.text) << c.initial << " + " << c.keys;
        EXPECT_EQ(ScriptPollsAfterEnd(), 0) << c.keys;
    }
}

// The field shows the text selected at first, then the cursor as a bar
// before the character it stands at, scrolling a long text to keep it in
// view.
static int SeenBarColumn = -1;
static int SeenSelected = -1;

static void NoteField()
{
    SeenBarColumn = -1;
    for (int x = 1; x <= 401; x++)
    {
        if (PixelIs(screen, x, 200, 255, 255, 255))
        {
            SeenBarColumn = x;
        }
    }
    SeenSelected = PixelIs(screen, 2, 197, 250, 250, 250) &&
                   PixelIs(screen, 2, 203, 250, 250, 250) && PixelIs(screen, 2, 204, 100, 55, 55);
}

TEST_F(TextEntry, TheCursorShowsWhereItStands)
{
    std::string sixty(60, 'x');
    struct
    {
        const char *initial;
        int maximum;
        const char *keys;
        int selected, bar; // what the field shows after the keys
    } cases[] = {
        {"abc", 50, "", 1, -1},
        {"", 50, "", 0, 1},
        {"abc", 50, KEY_END, 0, 25},
        {"abc", 50, KEY_HOME, 0, 1},
        {"abc", 50, KEY_HOME KEY_RIGHT, 0, 9},
        {"999", 3, KEY_END, 0, 25}, // after the last character of a full field
        {sixty.c_str(), 255, KEY_END, 0, 401},
        {sixty.c_str(), 255, KEY_HOME, 0, 1},
        {sixty.c_str(), 255, KEY_END KEY_HOME KEY_RIGHT, 0, 9},
    };
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        ScriptKeys(c.keys);
        ScriptCall(NoteField);
        ScriptNext();
        ScriptKeys("\r");
        Run(c.initial, c.maximum);
        EXPECT_EQ(SeenSelected, c.selected) << c.initial << " + " << c.keys;
        EXPECT_EQ(SeenBarColumn, c.bar) << c.initial << " + " << c.keys;
    }
}

// The buffer comes back byte for byte, also past the terminator, after a
// cancel and after retyping the same text.
TEST_F(TextEntry, TheBufferComesBackByteForByte)
{
    const char *keyList[] = {"xyz\b\b\b\b\b\x1b", "\b\b\bOld\r", "\r",
                             KEY_HOME KEY_RIGHT "\x7fxyz" KEY_LEFT "\b\x1b"};
    for (const char *keys : keyList)
    {
        ResetInput();
        ScriptClear();
        ScriptKeys(keys);
        char before[sizeof Text];
        memset(Text, 'g', sizeof Text);
        CopyText(Text, sizeof Text, "Old");
        memcpy(before, Text, sizeof Text);
        InputScr("Prompt:");
        ScriptStart();
        GetString(Text, 50, 1, 195);
        ScriptStop();
        EXPECT_EQ(memcmp(before, Text, sizeof Text), 0) << keys;
    }
}

// Only printable ASCII (32 to 126) is stored: a byte of 128 or more at a
// line's end is trimmed by the reader, and the built-in font shows such
// bytes as other signs; a code above 255 would be stored as its low byte.
TEST_F(TextEntry, OnlyPrintableAsciiIsStored)
{
    const Uint16 dropped[] = {
        0x263A, 0x0141 /* its low byte would be "A" */, 0xE9, 0xA0, 0xFF, 0x80, 0x7F};
    ScriptType(" a");
    for (Uint16 c : dropped)
    {
        ScriptTap(SDLK_WORLD_0, c);
        ScriptNext();
    }
    ScriptKeys("~\r");
    EXPECT_EQ(Run("", 50), 1);
    EXPECT_STREQ(Text, " a~");
}

TEST_F(TextEntry, ConfirmKeys)
{
    struct
    {
        SDLKey sym;
        Uint16 unicode;
    } keys[] = {
        {SDLK_RETURN, 13},
        {SDLK_RALT, 0},      // confirms without a character
        {SDLK_KP_ENTER, 13}, // ends like Return, and 13 is not stored
    };
    for (const auto &k : keys)
    {
        ResetInput();
        ScriptClear();
        ScriptType("ab");
        ScriptKey(k.sym, k.unicode, 1);
        ScriptNext();
        EXPECT_EQ(Run("", 50), 1) << k.sym;
        EXPECT_STREQ(Text, "ab") << k.sym;
        EXPECT_EQ(ScriptPollsAfterEnd(), 0) << k.sym;
    }
}

// Every quit request cancels at once, also one that carries no character
// (the window's close request, Alt+F4), and the request stays for the
// editing loop's guard.
TEST_F(TextEntry, QuitRequestsCancelAtOnce)
{
    for (int kind = 0; kind < 3; kind++)
    {
        ResetInput();
        ScriptClear();
        ScriptType("ab");
        if (kind == 0)
        {
            ScriptClose();
            ScriptNext();
        }
        else if (kind == 1)
        {
            ScriptKey(SDLK_LCTRL, 0, 1);
            ScriptNext();
            ScriptTap(SDLK_c, 3);
            ScriptNext();
        }
        else
        {
            ScriptKey(SDLK_LALT, 0, 1);
            ScriptNext();
            ScriptTap(SDLK_F4, 0);
            ScriptNext();
        }
        int quitPoll = kind == 0 ? 3 : 4;
        ScriptNext(5);
        ScriptType("zz\r"); // never reached
        EXPECT_EQ(Run("old", 50), 0) << kind;
        EXPECT_STREQ(Text, "old") << kind;
        EXPECT_EQ(Quit, 2) << kind;
        EXPECT_EQ(ScriptPolls(), quitPoll) << kind;
    }
}

TEST_F(TextEntry, QTypesALetterOnlyWhileOpen)
{
    ScriptType("q");
    ScriptCall(NoteTyping);
    ScriptNext();
    ScriptKeys("\r");
    EXPECT_EQ(Run("", 50), 1);
    EXPECT_STREQ(Text, "q");
    EXPECT_EQ(SeenTyping, 1);
    EXPECT_EQ(TypingText, 0);
    EXPECT_EQ(Quit, 0);
}

TEST_F(TextEntry, AKeyPressedBeforeTheCallIsNotTaken)
{
    UC = 'z';
    ScriptKeys("\r");
    EXPECT_EQ(Run("a", 50), 1);
    EXPECT_STREQ(Text, "a");
}

// A text that does not fit the saved copy cannot be restored on a cancel,
// so the entry refuses it at once and leaves it alone.
TEST_F(TextEntry, ATextTooLongToSaveIsRefusedUnchanged)
{
    std::string huge(300, 'h');
    ScriptKeys("\b\b\r");
    EXPECT_EQ(Run(huge.c_str(), 50), 0);
    EXPECT_EQ(std::string(Text), huge);
    EXPECT_EQ(ScriptPolls(), 0);
}

// The field box is 8 pixels a character wide plus one, at most 50
// characters, and 11 pixels high, over the prompt box.
TEST_F(TextEntry, FieldWidths)
{
    struct
    {
        int maximum;
        int right; // last column of the field
    } cases[] = {{2, 17}, {3, 25}, {10, 81}, {50, 401}, {255, 401}};
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        ScriptKeys("\r");
        Run("", c.maximum);
        EXPECT_TRUE(PixelIs(screen, 1, 195, FIELD[0], FIELD[1], FIELD[2])) << c.maximum;
        EXPECT_TRUE(PixelIs(screen, c.right, 205, FIELD[0], FIELD[1], FIELD[2])) << c.maximum;
        EXPECT_TRUE(PixelIs(screen, 0, 200, PROMPT[0], PROMPT[1], PROMPT[2])) << c.maximum;
        EXPECT_TRUE(PixelIs(screen, 1, 206, PROMPT[0], PROMPT[1], PROMPT[2])) << c.maximum;
        if (c.right < 399)
        {
            EXPECT_TRUE(PixelIs(screen, c.right + 1, 200, PROMPT[0], PROMPT[1], PROMPT[2]))
                << c.maximum;
        }
    }
}

// Only the last 50 characters of a long text are shown, from x + 1.
TEST_F(TextEntry, ALongTextShowsItsLastFifty)
{
    struct
    {
        std::string text;
        int firstLit, lastLit; // columns that hold text pixels, or -1
    } cases[] = {
        {std::string(10, '#') + std::string(50, ' '), -1, -1},
        {std::string(50, ' ') + std::string(10, '#'), 2 + 8 * 40, 401},
        {"#", 2, 9},
    };
    for (const auto &c : cases)
    {
        ResetInput();
        ScriptClear();
        ScriptKeys(KEY_END "\r"); // the text as it is, not selected
        Run(c.text.c_str(), 255);
        int lit = CountPixels(screen, 1, 196, 401, 204, 250, 250, 250);
        if (c.firstLit < 0)
        {
            EXPECT_EQ(lit, 0);
            continue;
        }
        EXPECT_GT(lit, 0);
        EXPECT_EQ(CountPixels(screen, 1, 196, c.firstLit - 1, 204, 250, 250, 250), 0);
        EXPECT_EQ(CountPixels(screen, c.lastLit + 1, 196, 439, 204, 250, 250, 250), 0);
    }
}

TEST_F(TextEntry, PromptBox)
{
    InputScr("Enter level name:");
    EXPECT_TRUE(PixelIs(screen, 0, 150, PROMPT[0], PROMPT[1], PROMPT[2]));
    EXPECT_TRUE(PixelIs(screen, 399, 250, PROMPT[0], PROMPT[1], PROMPT[2]));
    EXPECT_GT(CountPixels(screen, 1, 151, 17 * 8, 158, 255, 255, 255), 0);
    EXPECT_EQ(CountPixels(screen, 17 * 8 + 1, 151, 399, 158, 255, 255, 255), 0);
}

// An entry left open sleeps between polls rather than spinning.
TEST_F(TextEntry, AnOpenEntrySleepsBetweenPolls)
{
    ScriptNext(50);
    ScriptKeys("\r");
    Run("", 50);
    EXPECT_GE(ScriptSleptMs(), (Uint32)ScriptPolls());
    EXPECT_LE(ScriptSleptMs(), 5u * (Uint32)ScriptPolls());
}
