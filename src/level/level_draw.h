#pragma once

struct Level;

// Draws the level in the perspective view: cells, then every entity in list order. Needs a
// graphics context; part of the desktop library. Only the rows and columns in view are
// visited, a row's consecutive cells of one texture go in one block, and blocks and entities
// wholly off screen are left out, which changes no pixel.
void drawLevel(Level& lvl);

// Set: one block per cell and every entity drawn, off screen or not (the benchmark and the
// tests hold the usual way to this one).
extern bool plainLevelDrawing;
