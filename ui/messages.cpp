// The message editor: the current level's ten message texts listed over the
// top of the board, with the bar "T0|" .. "T9|" in place of the command bar.
// Clicking an item types that message anew; Escape (or any quit request)
// closes the editor.
#include <SDL_gfxPrimitives.h>

#include "level/history.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

constexpr int MESSAGE_MAX = 50;

// Draws the ten lines "0:text" .. "9:text" over the top of the board and
// pushes that strip. The lines are cut at the board's right edge: a line of
// 51 or 52 characters would run into the palettes, outside the update,
// where a later expose would show its tail.
void DrawMessages()
{
    SDL_Rect list = {0, 0, BOARD_PIXELS, MESSAGE_LIST_H + 1};
    SDL_SetClipRect(screen, &list);
    boxRGBA(screen, 0, 0, BOARD_PIXELS - 1, MESSAGE_LIST_H, 100, 100, 100, 255);
    if (ValidLevel(Level))
    {
        for (int i = 0; i < MSG_COUNT; i++)
        {
            const char *msg = Lvl[Level].Msg[i];
            char line[MSG_SIZE + 8];
            FormatText(line, sizeof line, "%d:%.*s", i, (int)strnlen(msg, MSG_SIZE - 1), msg);
            stringRGBA(screen, 0, (Sint16)(TEXT_ROW * i), line, 200, 200, 200, 255);
        }
    }
    SDL_SetClipRect(screen, nullptr);
    PushPicture(0, 0, BOARD_PIXELS, MESSAGE_LIST_H + 1);
}

// Types message index of the current level anew. A cancelled entry has
// already put the old text back, so its result does not matter here.
static void EditMessage(int index)
{
    InputScr("Enter message:");
    BeginChange(Level);
    GetString(Lvl[Level].Msg[index], MESSAGE_MAX, ENTRY_X, ENTRY_Y);
    EndChange();
    DrawGame();
    // The field runs from x 1 to x 401, two columns into the foreground
    // palette, which the board's redraw leaves as it is.
    DrawMenu(&M_Fg);
    DrawMessages();
}

// Runs the message editor until Quit is set (Escape, also during an entry,
// or a quit request), then restores the board, the command bar and an empty
// status line. The button that chose "Msg|" must be released first, so it
// does not also hit a message item.
void SetMessages()
{
    if (!ValidLevel(Level))
    {
        return;
    }
    DrawTxtMenu(M_Msg);
    DrawMsg(MESSAGE_EXIT);
    DrawMessages();
    PushOverlay(DrawMessages);

    while (MB != 0 && Quit == 0)
    {
        PollScreen();
    }
    while (Quit == 0)
    {
        PollScreen();
        int n = OperTxtMenu(M_Msg);
        if (n >= 1 && n <= MSG_COUNT && Quit == 0)
        {
            EditMessage(n - 1);
        }
    }
    PopOverlay();

    DrawGame();
    DrawTxtMenu(M_Txt);
    DrawMsg("");
}
