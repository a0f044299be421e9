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
    {KEYS_BOARD, "left button", "paint the brush; a drag paints every cell it crosses"},
    {KEYS_BOARD, "right button", "pick the cell into the palettes"},
    {KEYS_BOARD, "left Ctrl+drag", "fill the rectangle with the brush"},
    {KEYS_BOARD, "0 ... 9", "set the cell's message id T0..T9"},
    {KEYS_BOARD, "left Shift", "clear the message id of each cell it sweeps"},
    {KEYS_BOARD, "m", "type the cell's message (one not in use if it has no id)"},
    {KEYS_BOARD, "left Alt+0...9", "set the cell's effector E0..E9"},
    {KEYS_BOARD, "pointer rests", "the bar shows the cell's message and effector"},
    {KEYS_BOARD, "v", "show every effector on the board (again: hide)"},
    {KEYS_BOARD, "f", "flood fill the area of like cells"},
    {KEYS_BOARD, "w", "swap with the brush used before (again: back)"},
    {KEYS_STAMPS, "right drag", "capture the cells as the brush (blank ones paint nothing)"},
    {KEYS_STAMPS, "x, y, z", "flip across, flip down, turn it"},
    {KEYS_STAMPS, "Delete", "right after a capture: cut it"},
    {KEYS_STAMPS, "Escape", "end the stamp: one cell again"},
    {KEYS_PALETTES, "either button", "select; resting shows its name"},
    {KEYS_PALETTES, "selected entry", "keep that layer (again: end)"},
    {KEYS_PALETTES, "middle button", "select it alone, the other layer kept (or left Shift+click)"},
    {KEYS_PALETTES, "arrows", "scroll the palette by one entry"},
    {KEYS_COMMANDS, "Name|, Pw|", "edit the level's name, password"},
    {KEYS_COMMANDS, "Timer|", "edit the time limit (0-999 s)"},
    {KEYS_COMMANDS, "BgImg|", "choose the background (preview)"},
    {KEYS_COMMANDS, "Msg|", "edit the ten messages T0 ... T9"},
    {KEYS_COMMANDS, "GoTo|", "go to a level by number"},
    {KEYS_COMMANDS, "Save|", "save the level file"},
    {KEYS_COMMANDS, "left Ctrl+z, y", "undo, redo (200 steps a level)"},
    {KEYS_COMMANDS, "Up, Down", "next, previous level"},
    {KEYS_COMMANDS, "F1, h", "this help (h over the board); Space, PgUp turn its pages"},
    {KEYS_COMMANDS, "q, left Ctrl+c", "quit (also left Alt+F4)"},
    {KEYS_COMMANDS, "y, n", "yes, no: quit, save over a file, restore changes at start"},
    {KEYS_OVERVIEW, "Tab", "all 100 levels; Tab, Escape close"},
    {KEYS_OVERVIEW, "left click", "go to the level in that slot"},
    {KEYS_OVERVIEW, "Shift+click", "with left Shift: select the slots from the last one clicked"},
    {KEYS_OVERVIEW, "left drag", "move the level, or the selected block"},
    {KEYS_OVERVIEW, "d", "duplicate into the next slot (a block: after its end)"},
    {KEYS_OVERVIEW, "i, Insert", "insert a blank level there"},
    {KEYS_OVERVIEW, "x, Delete", "delete the level or the block (asks first)"},
    {KEYS_OVERVIEW, "l", "switch between the grid and the list of names"},
    {KEYS_OVERVIEW, "/", "find a level by name; Return goes there"},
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

/*==== The pages: the page shown, set when the help opens and turns ====*/

static int HelpPage = 0; // the page DrawHelp draws, 0 for the first

// A table taller than the board is laid out on pages of one line less,
// and the last line of each says how to turn them.
constexpr int HELP_PAGE_LINES = HELP_LINES - 1;

// Where the layout stands: the page and its line being filled, the lines
// a page may hold, the page to draw (-1 for none) and the tallest page.
struct HelpCursor
{
    int Page, Row, Room, Draw, Tallest;
};

// Makes room for an entry of lines lines (and its group's name, when the
// page does not show it yet): an entry never runs across two pages, and a
// group carried on to a new page is named again at its top.
static void PlaceEntry(HelpCursor *at, int group, int *named, int lines)
{
    if (at->Row + (*named ? 0 : 1) + lines > at->Room && at->Row > 0)
    {
        at->Page++;
        at->Row = 0;
        *named = 0;
    }
    if (!*named)
    {
        const char *name = KEY_GROUP_NAMES[group];
        if (at->Page == at->Draw)
        {
            HelpText(0, at->Row, name, (int)strlen(name), 250, 220, 100);
        }
        at->Row++;
        *named = 1;
    }
}

// Lays the table out in groups, in the order of the groups, each under its
// name, on pages of room lines; draws page draw (-1: none). Returns the
// number of pages; *tallest gets the lines of the fullest one.
static int LayOutHelp(int room, int draw, int *tallest)
{
    HelpCursor at = {0, 0, room, draw, 0};
    for (int group = 0; group < KEY_GROUPS; group++)
    {
        int named = 0;
        for (int i = 0; i < KEY_TABLE_COUNT; i++)
        {
            const KeyHelp *k = &KEY_TABLE[i];
            if (k->Group != group)
            {
                continue;
            }
            int starts[HELP_WRAP_MOST], lengths[HELP_WRAP_MOST];
            int lines = WrapHelpText(k->What, HELP_TEXT_COLUMNS, starts, lengths, HELP_WRAP_MOST);
            PlaceEntry(&at, group, &named, lines);
            int shown = at.Page == at.Draw;
            if (shown)
            {
                HelpText(1, at.Row, k->Keys, HELP_KEY_COLUMNS - 1, 255, 255, 255);
            }
            for (int l = 0; l < lines; l++, at.Row++)
            {
                if (shown && at.Row < room)
                {
                    HelpText(HELP_KEY_COLUMNS + 1, at.Row, k->What + starts[l], lengths[l], 200,
                             200, 200);
                }
            }
            at.Tallest = at.Row > at.Tallest ? at.Row : at.Tallest;
        }
    }
    *tallest = at.Tallest;
    return at.Page + 1;
}

// The lines a page holds: the whole board when the table fits on it, else
// one line less, for the line that turns the pages.
static int HelpRoom()
{
    int tallest = 0;
    return LayOutHelp(HELP_LINES, -1, &tallest) == 1 ? HELP_LINES : HELP_PAGE_LINES;
}

int HelpPages()
{
    int tallest = 0;
    return LayOutHelp(HelpRoom(), -1, &tallest);
}

int HelpLines()
{
    int tallest = 0;
    LayOutHelp(HelpRoom(), -1, &tallest);
    return tallest;
}

void DrawHelp()
{
    boxRGBA(screen, 0, 0, BOARD_PIXELS - 1, BOARD_PIXELS - 1, 24, 24, 40, 255);
    int tallest = 0;
    int pages = LayOutHelp(HelpRoom(), HelpPage, &tallest);
    if (pages > 1)
    {
        char line[HELP_COLUMNS + 1];
        FormatText(line, sizeof line, "Page %d/%d   Space, PgUp: turn   other keys: close",
                   HelpPage + 1, pages);
        HelpText(0, HELP_PAGE_LINES, line, (int)strlen(line), 150, 150, 180);
    }
    PushPicture(0, 0, BOARD_PIXELS, BOARD_PIXELS);
}

// Turns the page on Space or Page Down (after the last, the first again)
// and on Page Up; returns 1 when the key turned one.
static int TurnHelpPage(int sym)
{
    int pages = HelpPages();
    if (pages < 2 || (sym != SDLK_SPACE && sym != SDLK_PAGEDOWN && sym != SDLK_PAGEUP))
    {
        return 0;
    }
    HelpPage = (HelpPage + (sym == SDLK_PAGEUP ? pages - 1 : 1)) % pages;
    DrawHelp();
    return 1;
}

void ShowHelp()
{
    HelpPage = 0;
    DrawHelp();
    PushOverlay(DrawHelp);
    Uint32 closes = CloseRequests;
    // The press that opened the help is behind us; wait for the next one.
    // The keys that turn the pages are the only ones that leave it open.
    MBlock = MB ? 1 : 0;
    do
    {
        UC = 0;
        LastKey = 0;
        while (LastKey == 0 && !(MB && !MBlock) && CloseRequests == closes)
        {
            PollScreen();
        }
    } while (CloseRequests == closes && LastKey != 0 && TurnHelpPage(LastKey));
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
