// The command bar and the status line: the ten-pixel strip under the board.
//
// The bar is a row of text items that follow each other without a gap; each
// ends with "|", which is the only separator. The same routines serve the
// editor's commands (M_Txt) and the message editor's ten slots (M_Msg). The
// status line is a dark box over the right end of the bar that shows one
// short text; it keeps no state, what was drawn last stays.
#include <SDL_gfxPrimitives.h>

#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== Globals: filled once at start-up, never changed afterwards ====*/

TxtMenu M_Txt;
TxtMenu M_Msg;

/*==== What the strip shows: set by every drawing of the bar or the line ====*/

constexpr int STATUS_TEXT_SIZE = 256;
static const char (*ShownBar)[TXT_SLOT_SIZE] = nullptr; // the bar drawn last
static char ShownStatus[STATUS_TEXT_SIZE] = "";         // the status text drawn last
static char ShownNote[BAR_NOTE_SIZE] = "";              // the note drawn last, "" for items
static char ShownTag[BAR_TAG_SIZE] = "";                // the tag beside it

static const char *const COMMAND_ITEMS[] = {"Name|", "Pw|",   "Timer|", "BgImg|",
                                            "Msg|",  "GoTo|", "Save|"};

// Length of one slot's text; a slot that lost its terminator counts as full.
static size_t SlotLength(const char *slot)
{
    return strnlen(slot, TXT_SLOT_SIZE - 1);
}

// Fills both bars. M_Txt's slots after the seventh stay empty, which ends
// the bar there; M_Msg uses all ten.
void FillTxtMenus()
{
    memset(M_Txt, 0, sizeof M_Txt);
    memset(M_Msg, 0, sizeof M_Msg);
    int commands = (int)(sizeof COMMAND_ITEMS / sizeof COMMAND_ITEMS[0]);
    for (int i = 0; i < commands; i++)
    {
        CopyText(M_Txt[i], sizeof M_Txt[i], COMMAND_ITEMS[i]);
    }
    for (int i = 0; i < TXT_SLOTS; i++)
    {
        FormatText(M_Msg[i], sizeof M_Msg[i], "T%d|", i);
    }
}

// Draws the bar across x 0..419 and pushes it. Only x 0..399 is pushed: the
// last 20 columns lie under the status line, whose own update covers them.
void DrawTxtMenu(const TxtMenu items)
{
    ShownBar = items;
    ShownNote[0] = '\0';
    ShownTag[0] = '\0';
    boxRGBA(screen, 0, BAR_Y, BG_PALETTE_X - 1, PICTURE_H - 1, 64, 64, 64, 255);
    rectangleRGBA(screen, 0, BAR_Y, BG_PALETTE_X - 1, PICTURE_H - 1, 32, 32, 32, 255);
    int count = 0;
    for (int i = 0; i < TXT_SLOTS; i++)
    {
        size_t length = SlotLength(items[i]);
        if (length == 0)
        {
            break;
        }
        char text[TXT_SLOT_SIZE];
        CopyTextN(text, sizeof text, items[i], length);
        stringRGBA(screen, (Sint16)(2 + 8 * count), BAR_Y + 2, text, 250, 250, 250, 255);
        count += (int)length;
    }
    PushPicture(0, BAR_Y, BOARD_PIXELS, BAR_H);
}

// The characters of the bar from x 2 up to the status line, less those a
// tag and its gap take at the right end.
static int NoteRoom(size_t tagLength)
{
    int room = (STATUS_X - 2) / 8;
    return tagLength > 0 ? room - (int)tagLength - 1 : room;
}

// The bar with a note in place of its items: the note from x 2, cut to the
// room left ("..." ends a cut note), and the tag, when there is one, ending
// at the status line in the effector colour. Pushed like the bar. Unlike
// the items' bar it stops at the status line, so the status text stays.
void DrawBarNote(const char *note, const char *tag)
{
    note = note ? note : "";
    tag = tag ? tag : "";
    ShownBar = nullptr;
    if (note != ShownNote)
    {
        CopyText(ShownNote, sizeof ShownNote, note);
    }
    if (tag != ShownTag)
    {
        CopyText(ShownTag, sizeof ShownTag, tag);
    }
    boxRGBA(screen, 0, BAR_Y, STATUS_X - 1, PICTURE_H - 1, 64, 64, 64, 255);
    hlineRGBA(screen, 0, STATUS_X - 1, BAR_Y, 32, 32, 32, 255);
    hlineRGBA(screen, 0, STATUS_X - 1, PICTURE_H - 1, 32, 32, 32, 255);
    vlineRGBA(screen, 0, BAR_Y, PICTURE_H - 1, 32, 32, 32, 255);
    size_t tagLength = strlen(ShownTag);
    int room = NoteRoom(tagLength);
    char shown[BAR_NOTE_SIZE];
    CopyText(shown, sizeof shown, ShownNote);
    if ((int)strlen(shown) > room)
    {
        CopyTextN(shown, sizeof shown, ShownNote, (size_t)(room - 3));
        size_t cut = strlen(shown);
        CopyText(shown + cut, sizeof shown - cut, "...");
    }
    stringRGBA(screen, 2, BAR_Y + 2, shown, 250, 250, 250, 255);
    if (tagLength > 0)
    {
        Sint16 x = (Sint16)(STATUS_X - 2 - 8 * (int)tagLength);
        stringRGBA(screen, x, BAR_Y + 2, ShownTag, EFFECTOR_RGB[0], EFFECTOR_RGB[1],
                   EFFECTOR_RGB[2], 255);
    }
    PushPicture(0, BAR_Y, BOARD_PIXELS, BAR_H);
}

void RestoreBarItems(const TxtMenu items)
{
    DrawTxtMenu(items);
    DrawMsg(ShownStatus);
}

int BarShowsItems(const TxtMenu items)
{
    return ShownBar == items;
}

int BarShowsNote(const char *note, const char *tag)
{
    return !ShownBar && strcmp(ShownNote, note ? note : "") == 0 &&
           strcmp(ShownTag, tag ? tag : "") == 0;
}

// An item answers for every x from one past the previous item's right edge
// to its own, both inclusive; the first also for every x up to 2. The top
// pixel row of the bar (y 400) does not count, nor a pointer outside the
// window or below the picture of a window made larger. Neither sets
// MBlock: while the button stays down the same item is returned again.
int OperTxtMenu(const TxtMenu items)
{
    if (MBlock != 0 || MB == 0 || MY <= BAR_Y || !PointerOnScreen())
    {
        return 0;
    }
    int edge = 2;
    for (int i = 0; i < TXT_SLOTS; i++)
    {
        size_t length = SlotLength(items[i]);
        if (length == 0)
        {
            return 0;
        }
        edge += 8 * (int)length;
        if (edge >= MX)
        {
            return i + 1;
        }
    }
    return 0;
}

// A warning (IsWarningText) is drawn red; anything else grey.
// The line holds 11 characters; a longer text is cut at the window's edge.
void DrawMsg(const char *text)
{
    if (!text)
    {
        text = "";
    }
    if (text != ShownStatus)
    {
        CopyText(ShownStatus, sizeof ShownStatus, text);
    }
    boxRGBA(screen, STATUS_X, BAR_Y, PICTURE_W - 1, PICTURE_H - 1, 16, 16, 16, 255);
    rectangleRGBA(screen, STATUS_X, BAR_Y, PICTURE_W - 1, PICTURE_H - 1, 32, 32, 32, 255);
    if (IsWarningText(text))
    {
        stringRGBA(screen, STATUS_X + 1, BAR_Y + 1, text, 250, 50, 50, 255);
    }
    else if (text[0])
    {
        stringRGBA(screen, STATUS_X + 1, BAR_Y + 1, text, 200, 200, 200, 255);
    }
    PushPicture(STATUS_X, BAR_Y, PICTURE_W - STATUS_X, BAR_H);
}

// For a repaint: the strip as it was last drawn.
void RedrawStrip()
{
    if (ShownBar)
    {
        DrawTxtMenu(ShownBar);
    }
    else if (ShownNote[0] || ShownTag[0])
    {
        DrawBarNote(ShownNote, ShownTag);
    }
    DrawMsg(ShownStatus);
}

/*==== The first text: set by start-up, shown when the editing loop starts ====*/

const char *EditStartMessage = "";
