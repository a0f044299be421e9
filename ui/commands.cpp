// Placeholder until this part is built.
#include "ui/ui.h"
void RunCommand(int) {}
