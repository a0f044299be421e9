// The overview's state: which view it shows, the selected block, the slot
// clicked last, the drag under way and the level found, and what a drag
// would do. The view is kept for the run; the rest lasts one opening.
#include "level/history.h"
#include "ui/ui.h"

/*==== The view: List kept for the run, the rest reset at every opening ====*/

OverviewState Ov = {0, -1, -1, 0, -1, -1, -1, -1, -1, -2};

void ResetOverviewGesture()
{
    int list = Ov.List;
    Ov = {list, -1, -1, 0, -1, -1, -1, -1, -1, -2};
}

int OverviewSelected(int slot)
{
    return Ov.SelFirst >= 0 && slot >= Ov.SelFirst && slot <= Ov.SelLast;
}

// 1 when some slot of a block holds a level of the set.
static int BlockHoldsLevel(int first, int count)
{
    for (int i = first; i < first + count; i++)
    {
        if (SlotHoldsLevel(i))
        {
            return 1;
        }
    }
    return 0;
}

int OverviewDragPlan(int *first, int *count, int *to)
{
    if (Ov.DragFrom < 0 || Ov.DragOver < 0 || !Ov.DragMoved)
    {
        return 0;
    }
    int inBlock = OverviewSelected(Ov.DragFrom);
    *first = inBlock ? Ov.SelFirst : Ov.DragFrom;
    *count = inBlock ? Ov.SelLast - Ov.SelFirst + 1 : 1;
    if (!BlockHoldsLevel(*first, *count))
    {
        return 0;
    }
    // The pressed slot goes where the pointer is; the block stays whole
    // within the slots.
    int start = *first + Ov.DragOver - Ov.DragFrom;
    int most = LEVEL_COUNT - *count;
    *to = start < 0 ? 0 : (start > most ? most : start);
    return 1;
}
