#pragma once

struct Level;

// Draws the level in the perspective view: cells, then every entity in list order. Needs a
// graphics context; part of the desktop library.
void drawLevel(Level& lvl);
