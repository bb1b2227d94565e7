#pragma once

// Flat overlays, drawn in the 800 x 600 flat view.
void drawBar(int x0, int x1, int x2, int x3, int y, int height);
void drawHud();
void drawHelpScreen();
void drawTitleTexts();
void drawInversion();
