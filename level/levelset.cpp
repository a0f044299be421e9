// The level set: the 100 records, the current level and the two resets that
// turn a record into a blank level.
#include "level/records.h"

/*==== Globals: live for the whole run ====*/

LvlRec Lvl[LEVEL_COUNT];
int Level = -1;

void BlankCell(LvlCell *cell)
{
    cell->FgSprite = ' ';
    cell->FgType = ' ';
    cell->BgSprite = ' ';
    cell->BgType = ' ';
    cell->OffX = 0;
    cell->OffY = 0;
    cell->State6 = 0;
    cell->State7 = 0;
    cell->Effector = 0;
    cell->MsgId = -1;
}

// Cells, deadline and messages are common to both resets.
static void BlankContents(LvlRec *rec)
{
    // The reader resets every level it reads: one copy of a blank board
    // made once is several times quicker than blanking 400 cells field by
    // field.
    static LvlCell blankBoard[BOARD_W][BOARD_H];
    static int made = 0;
    if (!made)
    {
        for (int x = 0; x < BOARD_W; x++)
        {
            for (int y = 0; y < BOARD_H; y++)
            {
                BlankCell(&blankBoard[x][y]);
            }
        }
        made = 1;
    }
    memcpy(rec->Cells, blankBoard, sizeof rec->Cells);
    rec->Background[0] = '\0';
    rec->Deadline = 0;
    rec->BgSurf = nullptr;
    for (int m = 0; m < MSG_COUNT; m++)
    {
        rec->Msg[m][0] = '\0';
    }
}

void ReaderReset(LvlRec *rec)
{
    BlankContents(rec);
    rec->Name[0] = '\0';
    rec->Password[0] = '\0';
}

// The surface pointer is dropped, not freed: a caller whose record may
// hold the editor's one surface keeps the pointer itself.
void ActivationReset(LvlRec *rec, int index)
{
    BlankContents(rec);
    FormatText(rec->Name, sizeof rec->Name, "Level %d entered.", index);
}

int ValidLevel(int index)
{
    return index >= 0 && index < LEVEL_COUNT;
}

int LevelLacks(const LvlRec *rec)
{
    int start = 0;
    int exit = 0;
    int emptyMessage = 0;
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell *c = &rec->Cells[x][y];
            start |= c->BgType == '*' || c->FgType == '*';
            exit |= c->BgType == '+' || c->FgType == '+';
            emptyMessage |= c->MsgId >= 0 && c->MsgId < MSG_COUNT && rec->Msg[c->MsgId][0] == '\0';
        }
    }
    return (start ? 0 : LACKS_START) | (exit ? 0 : LACKS_EXIT) | (emptyMessage ? LACKS_MESSAGE : 0);
}
