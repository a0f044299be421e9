// Placeholder until this part is built.
#include "ui/ui.h"
MenuRec M_Fg, M_Bg;
void FillMenus() {}
void DrawMenu(const MenuRec *) {}
void OperMenu(MenuRec *) {}
unsigned GetMenu(const MenuRec *menu) { return menu->Items[menu->Sel].Sprite; }
