// The two palette columns at the right edge of the window: the foreground
// elements (x 400..419) and the background elements (x 420..439).
//
// A column is a top button (scroll up, with the title), eighteen item slots
// and a bottom button (scroll down). The selected entry is framed; resting
// the pointer on an entry shows its label on the status line. A click acts
// once: every action that a press triggers sets MBlock.
#include <SDL_gfxPrimitives.h>

#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

/*==== Globals: filled once at start-up; Top and Sel follow the user ====*/

MenuRec M_Fg;
MenuRec M_Bg;
Uint32 MenuChoices = 0;

struct PaletteEntry
{
    char Code; // both the sprite and the type code
    const char *Label;
};

static const PaletteEntry FG_ENTRIES[] = {
    {' ', "None"},   {'X', "Wall"},        {'x', "TinyWall"}, {'c', "Crate"},
    {'o', "Barrel"}, {'O', "HiExplosive"}, {'B', "BEM"},
};

// "Hot! " ends with a space on purpose: it stays grey on the status line.
static const PaletteEntry BG_ENTRIES[] = {
    {' ', "None"}, {'*', "Start"},    {'+', "Exit"},  {'%', "Retarder"},
    {'#', "Ice"},  {'&', "Flamable"}, {'@', "Hot! "}, {'T', "Teleport"},
};

static void FillMenu(MenuRec *menu, int x, const char *title, const PaletteEntry *entries,
                     int count)
{
    memset(menu, 0, sizeof *menu);
    menu->X = x;
    menu->Top = 0;
    menu->Sel = 0;
    menu->Count = count;
    CopyText(menu->Title, sizeof menu->Title, title);
    for (int i = 0; i < count; i++)
    {
        menu->Items[i].Sprite = (Uint8)entries[i].Code;
        menu->Items[i].Type = entries[i].Code;
        CopyText(menu->Items[i].Label, sizeof menu->Items[i].Label, entries[i].Label);
    }
}

// Fills both palettes; each starts scrolled to the top with "None" selected.
void FillMenus()
{
    FillMenu(&M_Fg, FG_PALETTE_X, "Fg", FG_ENTRIES,
             (int)(sizeof FG_ENTRIES / sizeof FG_ENTRIES[0]));
    FillMenu(&M_Bg, BG_PALETTE_X, "Bg", BG_ENTRIES,
             (int)(sizeof BG_ENTRIES / sizeof BG_ENTRIES[0]));
}

int PaletteEntryAt(int foreground, int i, char *code, const char **label)
{
    const PaletteEntry *entries = foreground ? FG_ENTRIES : BG_ENTRIES;
    int count = foreground ? (int)(sizeof FG_ENTRIES / sizeof FG_ENTRIES[0])
                           : (int)(sizeof BG_ENTRIES / sizeof BG_ENTRIES[0]);
    if (i < 0 || i >= count)
    {
        return 0;
    }
    *code = entries[i].Code;
    *label = entries[i].Label;
    return 1;
}

// The colour of a kept palette: its frame and its title.
constexpr Uint8 KEPT_R = 255, KEPT_G = 170, KEPT_B = 0;

// The frame of a kept layer's entry: solid and two pixels wide, so it tells
// itself from the half-transparent white one at a glance.
static void DrawKeptFrame(int x, int y)
{
    rectangleRGBA(screen, x, y, x + CELL - 1, y + CELL - 1, KEPT_R, KEPT_G, KEPT_B, 255);
    rectangleRGBA(screen, x + 1, y + 1, x + 18, y + 18, KEPT_R, KEPT_G, KEPT_B, 255);
}

// Draws the whole column and pushes it. The selection frame shows only while
// the selected entry is scrolled into view; the selection itself stays.
void DrawMenu(const MenuRec *menu)
{
    const int x = menu->X;
    boxRGBA(screen, x, 0, x + PALETTE_W - 1, BOARD_PIXELS - 1, 64, 64, 64, 255);
    boxRGBA(screen, x + PALETTE_W - 1, 0, x + PALETTE_W - 1, BOARD_PIXELS - 1, 32, 32, 32, 255);

    rectangleRGBA(screen, x, 0, x + CELL - 1, CELL - 1, 32, 32, 32, 255);
    lineRGBA(screen, x + 5, 5, x + 10, 0, 200, 200, 200, 255);
    lineRGBA(screen, x + 10, 0, x + 15, 5, 200, 200, 200, 255);
    char title[sizeof menu->Title];
    CopyTextN(title, sizeof title, menu->Title, sizeof menu->Title);
    // A kept layer shows in the title too, so it is seen with the selected
    // entry scrolled away.
    if (menu->Kept)
    {
        stringRGBA(screen, x + 1, 10, title, KEPT_R, KEPT_G, KEPT_B, 255);
    }
    else
    {
        stringRGBA(screen, x + 1, 10, title, 200, 200, 200, 255);
    }

    rectangleRGBA(screen, x, BOARD_PIXELS - CELL, x + CELL - 1, BOARD_PIXELS - 1, 32, 32, 32, 255);
    lineRGBA(screen, x + 5, BOARD_PIXELS - 5, x + 10, BOARD_PIXELS - 1, 200, 200, 200, 255);
    lineRGBA(screen, x + 10, BOARD_PIXELS - 1, x + 15, BOARD_PIXELS - 5, 200, 200, 200, 255);

    int count = menu->Count < MENU_ITEMS ? menu->Count : MENU_ITEMS;
    for (int i = 0; i < MENU_SLOTS && menu->Top + i < count; i++)
    {
        if (menu->Top + i < 0)
        {
            continue;
        }
        DrawSpr(Spr[menu->Items[menu->Top + i].Sprite].Img, screen, x, CELL + CELL * i);
    }

    if (menu->Top <= menu->Sel && menu->Sel < menu->Top + MENU_SLOTS)
    {
        int k = menu->Sel - menu->Top;
        rectangleRGBA(screen, x + 1, CELL + 1 + CELL * k, x + CELL - 2, 2 * CELL - 2 + CELL * k, 0,
                      0, 0, 128);
        if (menu->Kept)
        {
            DrawKeptFrame(x, CELL + CELL * k);
        }
        else
        {
            rectangleRGBA(screen, x, CELL + CELL * k, x + CELL - 1, 2 * CELL - 1 + CELL * k, 255,
                          255, 255, 128);
        }
    }
    PushPicture(x, 0, PALETTE_W, BOARD_PIXELS);
}

// A fresh click is a held button (either one) whose press nothing has taken
// yet. Every action it triggers redraws the column and takes the press.
static int FreshClick()
{
    return MB != 0 && MBlock == 0;
}

// A fresh middle click, or a left one with left Shift held: the entry is
// chosen for its layer alone.
static int FreshLayerClick()
{
    return MBlock == 0 && (Middle || (MB == 1 && Shift));
}

static void TakeClick(const MenuRec *menu)
{
    DrawMenu(menu);
    MBlock = 1;
}

// What the status line says over a kept palette's selected entry.
static const char *KeptText(const MenuRec *menu)
{
    return menu == &M_Bg ? BG_KEPT : FG_KEPT;
}

static MenuRec *OtherPalette(const MenuRec *menu)
{
    return menu == &M_Fg ? &M_Bg : &M_Fg;
}

// A click on the selected entry keeps its layer, or ends the keeping; a
// click on another entry selects it, with its layer painted again.
static void ChooseEntry(MenuRec *menu, int index)
{
    if (index == menu->Sel)
    {
        menu->Kept = !menu->Kept;
        DrawMsg(menu->Kept ? KeptText(menu) : "");
        return;
    }
    menu->Sel = index;
    menu->Kept = 0;
    MenuChoices++;
}

// One layer in one click: the entry is selected with its layer painted, and
// the other palette's layer is kept, as choosing the entry and then
// clicking the other palette's selected entry would do.
static void ChooseLayerAlone(MenuRec *menu, int index)
{
    MenuRec *other = OtherPalette(menu);
    if (index != menu->Sel)
    {
        menu->Sel = index;
        MenuChoices++;
    }
    menu->Kept = 0;
    if (!other->Kept)
    {
        other->Kept = 1;
        DrawMenu(other);
    }
    DrawMsg(KeptText(other));
}

// Reacts to the pointer over this column, once per pass; a pointer outside
// the window or the picture is over no column. A click on a button that
// cannot move, or on an empty slot, is not taken: it stays fresh for
// whatever looks at it next.
void OperMenu(MenuRec *menu)
{
    if (!PointerOnScreen() || MX < menu->X || MX >= menu->X + PALETTE_W)
    {
        return;
    }
    int row = MY / CELL; // 0 top button, 1..18 slots, 19 bottom button, 20 the bar
    if (FreshClick() && row == 0 && menu->Top != 0)
    {
        menu->Top--;
        TakeClick(menu);
    }
    if (FreshClick() && row == MENU_SLOTS + 1 && menu->Top < menu->Count - 1)
    {
        menu->Top++;
        TakeClick(menu);
    }
    if (row >= 1 && row <= MENU_SLOTS)
    {
        int index = menu->Top + row - 1;
        if (index < 0 || index >= menu->Count || index >= MENU_ITEMS)
        {
            return;
        }
        if (FreshLayerClick())
        {
            ChooseLayerAlone(menu, index);
            TakeClick(menu);
        }
        else if (FreshClick())
        {
            ChooseEntry(menu, index);
            TakeClick(menu);
        }
        else if (index == menu->Sel && (menu->Kept || OtherPalette(menu)->Kept))
        {
            // Over the selected entry the line says what painting leaves.
            DrawMsg(KeptText(menu->Kept ? menu : OtherPalette(menu)));
        }
        else
        {
            char label[sizeof menu->Items[index].Label];
            CopyTextN(label, sizeof label, menu->Items[index].Label, sizeof label);
            DrawMsg(label);
        }
    }
}

const MenuItem *SelectedEntry(const MenuRec *menu)
{
    if (menu->Sel < 0 || menu->Sel >= MENU_ITEMS)
    {
        return nullptr;
    }
    return &menu->Items[menu->Sel];
}

// The sprite code of the selected entry; 0 when Sel names no entry.
unsigned GetMenu(const MenuRec *menu)
{
    const MenuItem *item = SelectedEntry(menu);
    return item ? item->Sprite : 0;
}
