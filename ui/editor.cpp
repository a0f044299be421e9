// Placeholder until this part is built.
#include "app/app.h"
#include "ui/ui.h"
void Edit() { while (Quit != 2) { WaitInput(200); PollInput(); } }
int ConfirmQuit() { return 1; }
