// Placeholder until this part is built.
#include "ui/ui.h"
void InputScr(const char *) {}
int GetString(char *, int, int, int) { return 0; }
