#include "app/overlays.h"

void drawBar(int, int, int, int, int, int) {}
void drawHud() {}
void drawHelpScreen() {}
void drawTitleTexts() {}
void drawInversion() {}
