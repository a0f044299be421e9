// The set as a whole: opening a set from its file, marking it saved and
// forgetting every history, the level histories and the set history alike.
//
// These belong to neither history alone: a set just read is what the file
// holds in every level and in its order, and so is a set just saved.
#include "level/history.h"
#include "level/levelfile.h"

int OpenSet(const char *path)
{
    ClearHistory(); // a set just read is what the file holds
    int read = LoadLevels(path);
    RecordAllLevels();
    return read;
}

void MarkSaved()
{
    MarkLevelsSaved();
    MarkSetOrderSaved();
    UpdateUnsaved();
}

void ClearHistory()
{
    ClearLevelHistories();
    ClearSetHistory();
    UpdateUnsaved();
}
