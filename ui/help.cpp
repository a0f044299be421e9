// The key table and the help screen.
//
// KEY_TABLE is the one list of every key and mouse gesture the editor
// knows. The help screen (F1, or h over the board) draws it over the board
// area; the README's tables and the manual page's KEYS AND MOUSE section
// are written from it by tools/keytable, and a test checks that the two
// files still hold what it writes. A new key goes into this table and
// nowhere else by hand.
#include <SDL_gfxPrimitives.h>

#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== The table: fixed for the whole run ====*/

const char *const KEY_GROUP_NAMES[KEY_GROUPS] = {"Board",    "Stamps",   "Palettes",
                                                 "Commands", "Overview", "Text entry"};

const KeyHelp KEY_TABLE[] = {
    {KEYS_BOARD, "left button", "paint the brush; drag paints more"},
    {KEYS_BOARD, "right button", "pick the cell into the palettes"},
    {KEYS_BOARD, "left Ctrl+drag", "fill the rectangle with the brush"},
    {KEYS_BOARD, "0 ... 9", "set the cell's message id T0..T9"},
    {KEYS_BOARD, "left Shift", "clear the cell's message id"},
    {KEYS_BOARD, "f", "flood fill the area of like cells"},
    {KEYS_STAMPS, "right drag", "capture the cells as the brush"},
    {KEYS_STAMPS, "x, y, z", "flip across, flip down, turn it"},
    {KEYS_STAMPS, "Delete", "right after a capture: cut it"},
    {KEYS_STAMPS, "Escape", "end the stamp: one cell again"},
    {KEYS_PALETTES, "either button", "select; resting shows its name"},
    {KEYS_PALETTES, "selected entry", "keep that layer (again: end)"},
    {KEYS_PALETTES, "arrows", "scroll the palette by one entry"},
    {KEYS_COMMANDS, "Name|, Pw|", "edit the level's name, password"},
    {KEYS_COMMANDS, "Timer|", "edit the time limit (0-999 s)"},
    {KEYS_COMMANDS, "BgImg|", "choose the background (preview)"},
    {KEYS_COMMANDS, "Msg|", "edit the ten messages T0 ... T9"},
    {KEYS_COMMANDS, "GoTo|", "go to a level by number"},
    {KEYS_COMMANDS, "Save|", "save the level file"},
    {KEYS_COMMANDS, "left Ctrl+z, y", "undo, redo (200 steps a level)"},
    {KEYS_COMMANDS, "Up, Down", "next, previous level"},
    {KEYS_COMMANDS, "F1, h", "this help (h over the board)"},
    {KEYS_COMMANDS, "q, left Ctrl+c", "quit (also left Alt+F4)"},
    {KEYS_COMMANDS, "y, n", "yes, no: quit, save over a file, restore changes at start"},
    {KEYS_OVERVIEW, "Tab", "all 100 levels; Tab, Escape close"},
    {KEYS_OVERVIEW, "left click", "go to the level in that slot"},
    {KEYS_OVERVIEW, "left drag", "move the level to another slot"},
    {KEYS_OVERVIEW, "d", "duplicate into the next slot"},
    {KEYS_OVERVIEW, "i, Insert", "insert a blank level there"},
    {KEYS_OVERVIEW, "x, Delete", "delete the level (asks first)"},
    {KEYS_OVERVIEW, "left Ctrl+z, y", "undo, redo these (100 steps)"},
    {KEYS_ENTRY, "typing", "replaces a selection, or inserts"},
    {KEYS_ENTRY, "Left, Right", "move the cursor; keeps the text"},
    {KEYS_ENTRY, "Home, End", "cursor to the start, the end"},
    {KEYS_ENTRY, "Backspace, Del", "delete before, after the cursor"},
    {KEYS_ENTRY, "Return", "accept (right Alt too)"},
    {KEYS_ENTRY, "Escape", "cancel; close the message editor"},
};

const int KEY_TABLE_COUNT = (int)(sizeof KEY_TABLE / sizeof KEY_TABLE[0]);

/*==== The help screen ====*/

// The board area in columns of the 8x8 font: a gesture column, then the
// description wrapped to the rest.
constexpr int HELP_COLUMNS = 49;     // 4 px of margin on each side of 392
constexpr int HELP_KEY_COLUMNS = 15; // an indent, and 14 for the gesture
constexpr int HELP_TEXT_COLUMNS = HELP_COLUMNS - HELP_KEY_COLUMNS - 1;
constexpr int HELP_LINE = 9;      // pixels from one line to the next; HELP_LINES fit
constexpr int HELP_WRAP_MOST = 4; // lines one description may take

int WrapHelpText(const char *text, int width, int *starts, int *lengths, int most)
{
    int lines = 0;
    int at = 0;
    int total = (int)strlen(text);
    while (at < total && lines < most)
    {
        int length = total - at;
        if (length > width)
        {
            // Break at the last space that fits; a word longer than the
            // line is cut.
            length = width;
            while (length > 0 && text[at + length] != ' ')
            {
                length--;
            }
            if (length == 0)
            {
                length = width;
            }
        }
        int next = at + length;
        while (length > 1 && text[at + length - 1] == ' ')
        {
            length--; // no space at the end of a line
        }
        starts[lines] = at;
        lengths[lines] = length;
        lines++;
        at = next;
        while (text[at] == ' ')
        {
            at++;
        }
    }
    return lines;
}

// Draws part of a text at column col of line row of the help screen.
static void HelpText(int col, int row, const char *text, int length, Uint8 r, Uint8 g, Uint8 b)
{
    char part[HELP_COLUMNS + 1];
    CopyTextN(part, sizeof part, text, (size_t)length);
    stringRGBA(screen, (Sint16)(4 + 8 * col), (Sint16)(4 + HELP_LINE * row), part, r, g, b, 255);
}

// Lays the table out in groups, in the order of the groups, each under its
// name; draws it when draw is 1. Returns the number of lines it takes.
static int LayOutHelp(int draw)
{
    int row = 0;
    for (int group = 0; group < KEY_GROUPS; group++)
    {
        int header = 0;
        for (int i = 0; i < KEY_TABLE_COUNT; i++)
        {
            const KeyHelp *k = &KEY_TABLE[i];
            if (k->Group != group)
            {
                continue;
            }
            if (!header)
            {
                const char *name = KEY_GROUP_NAMES[group];
                if (draw && row < HELP_LINES)
                {
                    HelpText(0, row, name, (int)strlen(name), 250, 220, 100);
                }
                row++;
                header = 1;
            }
            int starts[HELP_WRAP_MOST], lengths[HELP_WRAP_MOST];
            int lines = WrapHelpText(k->What, HELP_TEXT_COLUMNS, starts, lengths, HELP_WRAP_MOST);
            if (draw && row < HELP_LINES)
            {
                HelpText(1, row, k->Keys, HELP_KEY_COLUMNS - 1, 255, 255, 255);
            }
            for (int l = 0; l < lines; l++, row++)
            {
                if (draw && row < HELP_LINES)
                {
                    HelpText(HELP_KEY_COLUMNS + 1, row, k->What + starts[l], lengths[l], 200, 200,
                             200);
                }
            }
        }
    }
    return row;
}

int HelpLines()
{
    return LayOutHelp(0);
}

void DrawHelp()
{
    boxRGBA(screen, 0, 0, BOARD_PIXELS - 1, BOARD_PIXELS - 1, 24, 24, 40, 255);
    LayOutHelp(1);
    PushPicture(0, 0, BOARD_PIXELS, BOARD_PIXELS);
}

void ShowHelp()
{
    DrawHelp();
    PushOverlay(DrawHelp);
    Uint32 closes = CloseRequests;
    // The press that opened the help is behind us; wait for the next one.
    UC = 0;
    LastKey = 0;
    MBlock = MB ? 1 : 0;
    while (LastKey == 0 && !(MB && !MBlock) && CloseRequests == closes)
    {
        PollScreen();
    }
    PopOverlay();
    // The key or click only closes the help: it neither paints, nor
    // quits, nor moves to another level. A close request still counts.
    if (CloseRequests == closes)
    {
        Quit = 0;
    }
    // What is still held would act on the board the moment the help is
    // gone (a held button paints the cell it moves into, Up changes the
    // level): wait for it to be let go.
    while ((MB || Up || Down || Shift || Fire) && CloseRequests == closes)
    {
        PollScreen();
    }
    UC = 0;
    LastKey = 0;
    MBlock = 0;
    DrawGame();
}
