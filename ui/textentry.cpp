// The prompt box and the one-line text entry that every typed value goes
// through: level name, password, time limit, level number, file name and
// the message texts.
//
// GetString edits the caller's buffer in place, one character key at a
// time, until Return or right Alt accepts or Escape or a quit request
// cancels. On a cancel the text is put back exactly as it was at the call.
// While it runs nothing else of the editor reacts; the caller redraws the
// board afterwards, which removes the box and the field.
#include <SDL_gfxPrimitives.h>

#include "platform/platform.h"
#include "ui/ui.h"

// The longest text any caller hands in: LFile and Background hold 255
// characters and the terminator.
constexpr int ENTRY_TEXT_MAX = 255;
// At most this many characters are shown, and the field is never wider.
constexpr int FIELD_CHARS = 50;

/*==== What is open: the prompt drawn last, the entry while it runs ====*/

constexpr int PROMPT_SIZE = 256;
static char ShownPrompt[PROMPT_SIZE] = ""; // the prompt box's text, for a repaint
static const char *EntryText = nullptr;    // the text being edited, or null
static int EntryWidth, EntryX, EntryY;     // its field

// Draws the prompt box over the middle of the board and pushes it.
void InputScr(const char *prompt)
{
    if (prompt != ShownPrompt)
    {
        CopyText(ShownPrompt, sizeof ShownPrompt, prompt ? prompt : "");
    }
    boxRGBA(screen, 0, 150, 399, 250, 55, 55, 55, 255);
    if (prompt)
    {
        stringRGBA(screen, 1, 151, prompt, 255, 255, 255, 255);
    }
    SDL_UpdateRect(screen, 0, 150, 400, 100);
}

// Redraws the field: its box, and the text, or the last characters that fit
// the field when it is longer (a limit of 5000 in the three-character field
// shows "000"). There is no cursor.
static void DrawField(const char *text, int length, int width, int x, int y)
{
    boxRGBA(screen, (Sint16)x, (Sint16)y, (Sint16)(x + 8 * width), (Sint16)(y + 10), 100, 55, 55,
            255);
    const char *shown = length > width ? text + (length - width) : text;
    stringRGBA(screen, (Sint16)(x + 1), (Sint16)(y + 1), shown, 250, 250, 250, 255);
    SDL_UpdateRect(screen, x, y, 8 * width, 10);
}

// A character goes into a text only when it is printable ASCII: the level
// reader trims bytes of 128 and over from a line's end and the built-in
// font draws them as other signs, so what is typed would not read back as
// typed; a code above 255 would be stored as a different character, and a
// control code (Escape, Tab, Ctrl with a letter, Delete) has no place in a
// level file. File names at the save prompt follow the same rule.
static int Storable(Uint16 c)
{
    return c >= 32 && c <= 126;
}

void RedrawPromptBox()
{
    InputScr(ShownPrompt);
}

// The open entry's part of a repaint: its prompt box and its field.
static void RedrawEntry()
{
    RedrawPromptBox();
    if (EntryText)
    {
        DrawField(EntryText, (int)strnlen(EntryText, ENTRY_TEXT_MAX), EntryWidth, EntryX, EntryY);
    }
}

// Waits for a key that carries a character, or for a quit request (which
// may carry none, such as the window's close request), or for right Alt,
// which confirms without a character. Returns the character, or 0.
static Uint16 WaitForKey()
{
    UC = 0;
    do
    {
        PollScreen();
    } while (UC == 0 && Quit == 0 && Fire == 0);
    return UC;
}

// Edits text in place in a field at (x, y). Backspace deletes the last
// character; other characters are appended while the text is shorter than
// maximum. Returns 1 when accepted; 0 when cancelled by Escape or a quit
// request, with the text as it was at the call. A text longer than any
// caller's buffer (more than 255 characters) cannot be saved for the
// cancel and is refused at once with 0, unchanged. The buffer must hold
// maximum characters (or the text's length, if longer) and a terminator.
int GetString(char *text, int maximum, int x, int y)
{
    if (!text)
    {
        return 0;
    }
    int length = (int)strnlen(text, ENTRY_TEXT_MAX + 1);
    if (length > ENTRY_TEXT_MAX)
    {
        return 0;
    }
    int limit = maximum < ENTRY_TEXT_MAX ? maximum : ENTRY_TEXT_MAX;
    if (limit < 0)
    {
        limit = 0;
    }
    int width = maximum < FIELD_CHARS ? maximum : FIELD_CHARS;
    if (width < 1)
    {
        // A zero width would make the update cover the whole window.
        width = 1;
    }
    // The saved copy covers every byte typing can touch (the buffer holds
    // that much, as the caller promises), so a cancel gives back the buffer
    // byte for byte. It lives on the stack and fits every caller's text,
    // so making it cannot fail for lack of memory.
    char saved[ENTRY_TEXT_MAX + 1];
    size_t span = (size_t)(length > limit ? length : limit) + 1;
    memcpy(saved, text, span);

    // q and Q are letters here, not quit keys.
    TypingText = 1;
    EntryText = text;
    EntryWidth = width;
    EntryX = x;
    EntryY = y;
    PushOverlay(RedrawEntry);
    for (;;)
    {
        DrawField(text, length, width, x, y);
        Uint16 c = WaitForKey();
        if (c == 8)
        {
            if (length > 0)
            {
                text[--length] = '\0';
            }
        }
        else if (!Fire && !Quit && length < limit && Storable(c))
        {
            text[length++] = (char)c;
            text[length] = '\0';
        }
        if (Fire || Quit || c == 13)
        {
            break;
        }
    }
    TypingText = 0;
    PopOverlay();
    EntryText = nullptr;

    if (Quit)
    {
        memcpy(text, saved, span);
    }
    return Quit ? 0 : 1;
}
