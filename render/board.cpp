// Placeholder until this part is built.
#include "render/render.h"
void DrawGame() {}
