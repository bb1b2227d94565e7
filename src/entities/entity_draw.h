#pragma once

#include "entities/canvas.h"

// A textured square lying flat at height h, centred at world (x, h, y).
void drawFlatSquare(float x, float y, float halfSize, float h);

// Entities painted with OpenGL, in the blend state the level's draw pass sets up.
class GlCanvas : public Canvas {
  public:
    void colour(float red, float green, float blue) override;
    void colour(float red, float green, float blue, float alpha) override;
    void flatSquare(float x, float y, float halfSize, float h) override;
    void darken(bool on) override;
};
