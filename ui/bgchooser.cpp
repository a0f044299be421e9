// The background chooser: picks the current level's background image from
// the list file "./bgimages.txt", with a live preview.
//
// Every move of the selection writes the chosen name into the level's
// Background at once, composes the level's background surface from it and
// redraws the board with the list panel over its top-left corner. Up and
// Down move; the fire key or the quit key ends it. There is no cancel: the
// background shown last is the level's background.
#include <cerrno>

#include <SDL_gfxPrimitives.h>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

static const char *const BG_LIST_FILE = "./bgimages.txt";

// Lines of the panel. The chooser opens with the selection on the middle
// one, nine above and below; Up and Down then scroll the list under the
// highlighted line, and a click moves the highlight to the line clicked,
// leaving the list where it stands.
constexpr int PANEL_LINES = 19;
constexpr int PANEL_MIDDLE = 9;

// Fills list from the file at path: slot 0 is the empty name (no image),
// then every non-empty line in file order, trimmed of trailing control
// characters and bytes 128..255. A line longer than a background line can
// carry back through a save (BACKGROUND_NAME_MAX) is ignored whole. Lines
// beyond the 255th name are ignored. The selection is the last slot equal
// to current, else 0. Returns 1 when the file was read, 0 when it could not
// be opened or is no plain file (the list then holds slot 0 alone).
int ReadBgList(const char *path, const char *current, BgList *list)
{
    list->Names[0][0] = '\0';
    list->Count = 1;
    list->Sel = 0;
    int why = 0;
    FILE *f = path ? OpenPlainFile(path, &why) : nullptr;
    if (!f)
    {
        if (why == EISDIR || why == NOT_PLAIN_FILE)
        {
            fprintf(stderr, "%s: %s, not read\n", path, OpenFailureText(why));
        }
        return 0;
    }
    int cut = 0;
    int skipping = 0; // 1 while the rest of a line too long is read
    while (list->Count < BG_SLOTS &&
           ReadListLine(f, list->Names[list->Count], sizeof list->Names[list->Count], &cut))
    {
        const char *name = list->Names[list->Count];
        int tooLong = skipping || cut || strlen(name) > (size_t)BACKGROUND_NAME_MAX;
        skipping = cut;
        if (name[0] == '\0' || tooLong)
        {
            continue;
        }
        if (current && strcmp(name, current) == 0)
        {
            list->Sel = list->Count;
        }
        list->Count++;
    }
    fclose(f);
    return 1;
}

// The panel as the chooser shows it now, for a repaint; null while closed.
static const BgList *PanelList = nullptr;
static int PanelSel = 0;
static int PanelTop = 0;

// Draws the panel over the board's top-left corner, 201 by 201 pixels with
// its edge, and pushes it: slot top + k on line k (top may be negative: the lines before slot 0
// stay empty), the selected slot's line highlighted. Names are cut at the
// panel's right edge: drawn whole, a long name would leave its tail on the
// board, where a later expose shows it.
static void DrawBgPanel(const BgList *list, int sel, int top)
{
    PanelList = list;
    PanelSel = sel;
    PanelTop = top;
    int band = sel - top;
    SDL_Rect panel = {0, 0, CHOOSER_SIZE + 1, CHOOSER_SIZE + 1};
    SDL_SetClipRect(screen, &panel);
    boxRGBA(screen, 0, 0, CHOOSER_SIZE, CHOOSER_SIZE, 32, 32, 32, 255);
    boxRGBA(screen, 0, (Sint16)(TEXT_ROW * (band + 1)), CHOOSER_SIZE,
            (Sint16)(TEXT_ROW * (band + 2)), 64, 64, 64, 255);
    stringRGBA(screen, 1, 1, "Select BgImage:", 255, 255, 255, 255);
    for (int k = 0; k < PANEL_LINES; k++)
    {
        int index = top + k;
        if (index >= 0 && index < list->Count)
        {
            stringRGBA(screen, 1, (Sint16)(TEXT_ROW + TEXT_ROW * k), list->Names[index], 200, 200,
                       200, 255);
        }
    }
    SDL_SetClipRect(screen, nullptr);
    PushPicture(0, 0, CHOOSER_SIZE + 1, CHOOSER_SIZE + 1);
}

// The slot whose line a fresh left click is on, or -1: the lines lie one
// under the other from y 10, ten pixels each, across the panel's 200
// pushed columns; a line without a name takes no click. The slot is the one
// the line shows now, with the list's first line showing slot top.
static int ClickedSlot(const BgList *list, int top)
{
    if (MB != 1 || MBlock != 0 || MX < 0 || MX >= CHOOSER_SIZE || MY < TEXT_ROW ||
        MY >= TEXT_ROW + TEXT_ROW * PANEL_LINES)
    {
        return -1;
    }
    int index = top + (MY - TEXT_ROW) / TEXT_ROW;
    return index >= 0 && index < list->Count ? index : -1;
}

// The open chooser's part of a repaint.
static void RedrawBgPanel()
{
    if (PanelList)
    {
        DrawBgPanel(PanelList, PanelSel, PanelTop);
    }
}

// A level's own background that the list does not hold is offered as an
// extra slot right after slot 0 and selected, so that opening the chooser
// and ending it at once leaves the level as it was. With the table full,
// the last name makes room for it.
static void OfferOwnBackground(BgList *list, const char *current)
{
    if (current[0] == '\0' || list->Sel != 0 || strlen(current) >= BG_NAME_SIZE)
    {
        return;
    }
    int last = list->Count < BG_SLOTS ? list->Count : BG_SLOTS - 1;
    for (int i = last; i > 1; i--)
    {
        memcpy(list->Names[i], list->Names[i - 1], sizeof list->Names[i]);
    }
    CopyText(list->Names[1], sizeof list->Names[1], current);
    if (list->Count < BG_SLOTS)
    {
        list->Count++;
    }
    list->Sel = 1;
}

// Runs the chooser for the current level. Each pass applies and shows the
// selected slot, waits until Fire, Up, Down and the mouse button are all
// released, then for one of them, a click on a name, or Quit; each press
// moves by at most one slot, scrolling the list with it, a click to the
// name clicked, without scrolling: the list never moves under a pointer
// that stays put, so a second click where the first one was lands on the
// same name. Fire or Quit ends it and stays set for the caller; so does a
// click on the selected name, whose button is let go before the chooser
// returns. Leaves the board redrawn.
void SelectBgImg()
{
    if (!ValidLevel(Level))
    {
        return;
    }
    // 64 KB of names: too big for the stack, and only one chooser runs.
    static BgList list;
    LvlRec *rec = &Lvl[Level];
    ReadBgList(BG_LIST_FILE, rec->Background, &list);
    OfferOwnBackground(&list, rec->Background);
    int sel = list.Sel;
    int top = sel - PANEL_MIDDLE; // the slot on the panel's first line
    PushOverlay(RedrawBgPanel);

    // The whole run is one change: it counts only when the background that
    // stays differs from the one at the start.
    BeginChange(Level);
    int chosen = 0;
    while (!Fire && !Quit && !chosen)
    {
        CopyText(rec->Background, sizeof rec->Background, list.Names[sel]);
        ComposeBackground(rec);
        DrawGame();
        DrawBgPanel(&list, sel, top);

        while (Fire || Up || Down || MB)
        {
            PollScreen();
        }
        int clicked = -1;
        while (!Fire && !Up && !Down && !Quit && (clicked = ClickedSlot(&list, top)) < 0)
        {
            PollScreen();
        }
        if (clicked >= 0)
        {
            MBlock = 1; // the click is the chooser's
            chosen = clicked == sel;
            sel = clicked;
        }
        if (Up && sel > 0)
        {
            sel--;
            top--;
        }
        if (Down && sel < list.Count - 1)
        {
            sel++;
            top++;
        }
    }
    while (chosen && MB && !Quit)
    {
        PollScreen(); // the click that ended it paints nothing on the board
    }
    PopOverlay();
    PanelList = nullptr;
    EndChange();
    DrawGame();
}
