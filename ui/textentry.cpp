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

// What the field shows of the text: where the cursor stands (0 before the
// first character, the length after the last), the first character in
// view, and whether the whole text is still selected as the entry opened.
struct EntryView
{
    int Cursor;
    int First;
    int Selected;
};

constexpr int PROMPT_SIZE = 256;
static char ShownPrompt[PROMPT_SIZE] = ""; // the prompt box's text, for a repaint
static const char *EntryText = nullptr;    // the text being edited, or null
static int EntryWidth, EntryX, EntryY;     // its field
static void (*EntryBackdrop)();            // what lies under it, null for the prompt box
static const EntryView *EntryShown;        // its cursor and selection

// Draws the prompt box over the middle of the board and pushes it.
void InputScr(const char *prompt)
{
    if (prompt != ShownPrompt)
    {
        CopyText(ShownPrompt, sizeof ShownPrompt, prompt ? prompt : "");
    }
    boxRGBA(screen, 0, PROMPT_TOP, BOARD_PIXELS - 1, PROMPT_BOTTOM, 55, 55, 55, 255);
    if (prompt)
    {
        stringRGBA(screen, 1, PROMPT_TOP + 1, prompt, 255, 255, 255, 255);
    }
    PushPicture(0, PROMPT_TOP, BOARD_PIXELS, PROMPT_BOTTOM - PROMPT_TOP + 1);
}

// Keeps the cursor in view. A selected text shows its last characters when
// it is longer than the field (a limit of 5000 in the three-character field
// shows "000"); otherwise the view moves only as far as the cursor needs,
// and never past the point where the end of the text fills the field.
static void ScrollField(EntryView *v, int length, int width)
{
    int most = length > width ? length - width : 0;
    if (v->Selected)
    {
        v->First = most;
        return;
    }
    if (v->Cursor < v->First)
    {
        v->First = v->Cursor;
    }
    if (v->Cursor > v->First + width)
    {
        v->First = v->Cursor - width;
    }
    if (v->First > most)
    {
        v->First = most;
    }
}

// Redraws the field: its box and the part of the text in view. A selected
// text is drawn inverted; otherwise the cursor is a bar in the column just
// before the character it stands at. The box's right edge is pushed with
// the rest, so the bar after the last character of a full field shows.
static void DrawField(const char *text, const EntryView *v, int width, int x, int y)
{
    boxRGBA(screen, (Sint16)x, (Sint16)y, (Sint16)(x + 8 * width), (Sint16)(y + TEXT_ROW), 100, 55,
            55, 255);
    char shown[FIELD_CHARS + 1];
    CopyTextN(shown, sizeof shown, text + v->First, (size_t)width);
    int count = (int)strlen(shown);
    if (v->Selected && count > 0)
    {
        boxRGBA(screen, (Sint16)(x + 1), (Sint16)(y + 1), (Sint16)(x + 8 * count), (Sint16)(y + 8),
                250, 250, 250, 255);
        stringRGBA(screen, (Sint16)(x + 1), (Sint16)(y + 1), shown, 100, 55, 55, 255);
    }
    else
    {
        stringRGBA(screen, (Sint16)(x + 1), (Sint16)(y + 1), shown, 250, 250, 250, 255);
        int bar = x + 8 * (v->Cursor - v->First);
        vlineRGBA(screen, (Sint16)bar, (Sint16)(y + 1), (Sint16)(y + 8), 255, 255, 255, 255);
    }
    PushPicture(x, y, 8 * width + 1, TEXT_ROW + 1);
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

// For a repaint of the quit question and of an open entry.
void RedrawPromptBox()
{
    InputScr(ShownPrompt);
}

// The open entry's part of a repaint: its prompt box and its field.
static void RedrawEntry()
{
    if (EntryBackdrop)
    {
        EntryBackdrop();
    }
    else
    {
        RedrawPromptBox();
    }
    if (EntryText)
    {
        DrawField(EntryText, EntryShown, EntryWidth, EntryX, EntryY);
    }
}

// Waits for a key press, or for a quit request (which may carry no key,
// such as the window's close request), or for right Alt, which confirms.
// Returns the key's symbol (0 for none) and puts its character in *c.
static int WaitForKey(Uint16 *c)
{
    UC = 0;
    LastKey = 0;
    do
    {
        PollScreen();
    } while (LastKey == 0 && Quit == 0 && Fire == 0);
    *c = UC;
    return LastKey;
}

// Takes the character at the cursor out of the text.
static void RemoveAt(char *text, int *length, int at)
{
    memmove(text + at, text + at + 1, (size_t)(*length - at));
    (*length)--;
}

// The first edit of a selected text replaces it all.
static void ClearSelected(char *text, int *length, EntryView *v)
{
    if (v->Selected)
    {
        text[0] = '\0';
        *length = 0;
        v->Cursor = 0;
        v->Selected = 0;
    }
}

// Applies one key to the text and the view. Keys that edit nothing (Shift,
// Up, a function key) leave the selection as it is.
static void EditKey(char *text, int *length, int limit, EntryView *v, int sym, Uint16 c)
{
    int selected = v->Selected;
    switch (sym)
    {
    case SDLK_LEFT:
    case SDLK_HOME:
        v->Cursor = sym == SDLK_HOME || selected ? 0 : v->Cursor - (v->Cursor > 0);
        v->Selected = 0;
        return;
    case SDLK_RIGHT:
    case SDLK_END:
        v->Cursor = sym == SDLK_END || selected ? *length : v->Cursor + (v->Cursor < *length);
        v->Selected = 0;
        return;
    default:
        break;
    }
    if (sym == SDLK_BACKSPACE || c == 8)
    {
        ClearSelected(text, length, v);
        if (!selected && v->Cursor > 0)
        {
            RemoveAt(text, length, --v->Cursor);
        }
        return;
    }
    if (sym == SDLK_DELETE || c == 127)
    {
        ClearSelected(text, length, v);
        if (!selected && v->Cursor < *length)
        {
            RemoveAt(text, length, v->Cursor);
        }
        return;
    }
    if (!Storable(c))
    {
        return;
    }
    ClearSelected(text, length, v);
    if (*length >= limit)
    {
        return; // all full
    }
    memmove(text + v->Cursor + 1, text + v->Cursor, (size_t)(*length - v->Cursor + 1));
    text[v->Cursor++] = (char)c;
    (*length)++;
}

// Edits text in place in a field at (x, y), with a cursor. The text opens
// selected: the first character typed replaces it, Backspace or Delete
// clears it, Left or Home keeps it with the cursor at its start, Right or
// End at its end. Then characters go in at the cursor while the text is
// shorter than maximum, Backspace deletes before the cursor and Delete
// after it. Returns 1 when accepted; 0 when cancelled by Escape or a quit
// request, with the text as it was at the call. A text longer than any
// caller's buffer (more than 255 characters) cannot be saved for the
// cancel and is refused at once with 0, unchanged. The buffer must hold
// maximum characters (or the text's length, if longer) and a terminator.
int GetStringIn(char *text, int maximum, const EntryField *field)
{
    if (!text || !field)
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
    int width = field->Width < FIELD_CHARS ? field->Width : FIELD_CHARS;
    if (width < 1)
    {
        // A zero width would make the update cover the whole window.
        width = 1;
    }
    int x = field->X;
    int y = field->Y;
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
    EntryBackdrop = field->Backdrop;
    EntryView view = {length, 0, length > 0};
    EntryShown = &view;
    PushOverlay(RedrawEntry);
    for (;;)
    {
        ScrollField(&view, length, width);
        DrawField(text, &view, width, x, y);
        Uint16 c = 0;
        int sym = WaitForKey(&c);
        if (Fire || Quit || c == 13)
        {
            break;
        }
        EditKey(text, &length, limit, &view, sym, c);
        if (field->Changed)
        {
            field->Changed(text);
        }
    }
    TypingText = 0;
    PopOverlay();
    EntryText = nullptr;
    EntryShown = nullptr;
    EntryBackdrop = nullptr;

    if (Quit)
    {
        memcpy(text, saved, span);
    }
    return Quit ? 0 : 1;
}

// The entry of every prompt box: its field as wide as the maximum allows.
int GetString(char *text, int maximum, int x, int y)
{
    EntryField field = {x, y, maximum, nullptr, nullptr};
    return GetStringIn(text, maximum, &field);
}

/*==== The yes-or-no question ====*/

// 1 when the key just pressed says yes: y or Y, and with YES_NO_CTRL_Y also y
// with a modifier held (Ctrl+y carries a control character, not 'y').
static int SaysYes(int rules)
{
    return UC == 'y' || UC == 'Y' || ((rules & YES_NO_CTRL_Y) && LastKey == SDLK_y);
}

static int SaysNo()
{
    return UC == 'n' || UC == 'N' || LastKey == SDLK_n;
}

int AskYesOrNo(const char *question, int rules)
{
    InputScr(question);
    PushOverlay(RedrawPromptBox);
    Uint8 typing = TypingText;
    TypingText = (rules & YES_NO_Q_IS_A_LETTER) ? 1 : 0;
    Uint32 requests = QuitRequests;
    Uint8 quitBefore = Quit; // the quit question opens with Quit at 2
    int answer = -1;
    while (answer < 0)
    {
        UC = 0;
        LastKey = 0;
        PollScreen();
        // A request to end (the window's close, left Ctrl+c, left Alt+F4, q
        // outside a text) comes first: Ctrl+c also carries a character.
        if (QuitRequests != requests || (Quit == 2 && quitBefore != 2))
        {
            answer = rules & (YES_NO_CLOSE_IS_YES | YES_NO_CLOSE_ENDS);
            answer = answer == YES_NO_CLOSE_IS_YES ? ANSWER_YES
                     : answer == YES_NO_CLOSE_ENDS ? ANSWER_END
                                                   : ANSWER_NO;
        }
        else if (SaysYes(rules))
        {
            answer = ANSWER_YES;
        }
        else if (rules & YES_NO_ONLY_Y_OR_N)
        {
            answer = SaysNo() ? ANSWER_NO : -1; // any other key is no answer
        }
        else if (UC != 0 || Quit != quitBefore)
        {
            answer = ANSWER_NO; // any other key with a character, or Escape
        }
    }
    // The answer is not a key for the screen below as well.
    UC = 0;
    LastKey = 0;
    TypingText = typing;
    PopOverlay();
    return answer;
}
