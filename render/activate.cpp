// Placeholder until this part is built.
#include "render/render.h"
void SetLevel(int level) { if (ValidLevel(level)) { Level = level; } }
void SetCaption() {}
void ComposeBackground(LvlRec *) {}
