// What a cell carries besides its elements, in sight and at hand: its
// message and its effector.
//
// While the pointer rests on a board cell that points to a message, the
// command bar shows that message ("T3: The door is behind you") in place of
// its items, and a cell whose effector is not 0 adds it at the bar's right
// end ("E3"). The bar is drawn only when what it should show changes, so a
// resting pointer costs no drawing. m over a cell types its message (taking
// a free one for a cell without an id), and v turns the effector view of
// the board on and off.
#include "level/history.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/ui.h"

constexpr int MESSAGE_CHARS = MSG_SIZE - 1; // what the message editor accepts too

// 1 when a cell's id names one of the level's ten messages.
static int HasMessage(const LvlCell *cell)
{
    return cell->MsgId >= 0 && cell->MsgId < MSG_COUNT;
}

// The note and the tag for cell (x, y) of rec: its message as "T3: text"
// ("T3: (no text)" for an empty one), its effector as "E3" ("E-" for the
// -1 of a non-digit in the file). Both are empty when the cell has neither.
static void CellNote(const LvlRec *rec, int x, int y, char *note, size_t noteSize, char *tag,
                     size_t tagSize)
{
    const LvlCell *cell = &rec->Cells[x][y];
    note[0] = '\0';
    tag[0] = '\0';
    if (HasMessage(cell))
    {
        const char *text = rec->Msg[cell->MsgId];
        if (text[0] == '\0')
        {
            text = "(no text)";
        }
        FormatText(note, noteSize, "T%d: %.*s", cell->MsgId, (int)strnlen(text, MESSAGE_CHARS),
                   text);
    }
    if (cell->Effector > 0 && cell->Effector <= 9)
    {
        FormatText(tag, tagSize, "E%d", cell->Effector);
    }
    else if (cell->Effector != 0)
    {
        CopyText(tag, tagSize, "E-");
    }
}

void ShowCellNote()
{
    char note[BAR_NOTE_SIZE] = "";
    char tag[BAR_TAG_SIZE] = "";
    if (PointerOnScreen() && OnBoard(MX, MY) && ValidLevel(Level))
    {
        CellNote(&Lvl[Level], MX / CELL, MY / CELL, note, sizeof note, tag, sizeof tag);
    }
    if (note[0] == '\0' && tag[0] == '\0')
    {
        if (!BarShowsItems(M_Txt))
        {
            RestoreBarItems(M_Txt);
        }
        return;
    }
    if (!BarShowsNote(note, tag))
    {
        DrawBarNote(note, tag);
    }
}

int FreeMessage(const LvlRec *rec)
{
    int used[MSG_COUNT] = {0};
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            if (HasMessage(&rec->Cells[x][y]))
            {
                used[rec->Cells[x][y].MsgId] = 1;
            }
        }
    }
    for (int i = 0; i < MSG_COUNT; i++)
    {
        if (!used[i] && rec->Msg[i][0] == '\0')
        {
            return i;
        }
    }
    return -1;
}

void EditCellMessage(int x, int y)
{
    if (!ValidLevel(Level) || x < 0 || y < 0 || x >= BOARD_W || y >= BOARD_H)
    {
        return;
    }
    LvlRec *rec = &Lvl[Level];
    LvlCell *cell = &rec->Cells[x][y];
    int8_t before = cell->MsgId;
    int id = HasMessage(cell) ? cell->MsgId : FreeMessage(rec);
    if (id < 0)
    {
        DrawMsg(MSGS_FULL);
        return;
    }
    char prompt[32];
    FormatText(prompt, sizeof prompt, "Enter message T%d:", id);
    BeginChange(Level);
    cell->MsgId = (int8_t)id;
    DrawGame(); // the cell shows the id it is being given
    InputScr(prompt);
    if (!GetString(rec->Msg[id], MESSAGE_CHARS, ENTRY_X, ENTRY_Y))
    {
        // A cancel takes back the id as well: nothing of the errand stays.
        cell->MsgId = before;
    }
    EndChange();
    DrawGame();
    // The field runs from x 1 to x 401, two columns into the foreground
    // palette, which the board's redraw leaves as it is.
    DrawMenu(&M_Fg);
}

void ToggleEffectorView()
{
    ShowEffectors = !ShowEffectors;
    DrawGame();
    DrawMsg(ShowEffectors ? EFFECTORS_SHOWN : EFFECTORS_HIDDEN);
}
