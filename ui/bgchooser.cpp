// Placeholder until this part is built.
#include "ui/ui.h"
int ReadBgList(const char *, const char *, BgList *list) { list->Names[0][0] = 0; list->Count = 1; list->Sel = 0; return 0; }
void SelectBgImg() {}
