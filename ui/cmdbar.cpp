// Placeholder until this part is built.
#include "ui/ui.h"
TxtMenu M_Txt, M_Msg;
void FillTxtMenus() {}
void DrawTxtMenu(const TxtMenu) {}
int OperTxtMenu(const TxtMenu) { return 0; }
void DrawMsg(const char *) {}
