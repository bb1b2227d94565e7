#pragma once

// What an entity's look is painted on. Entities say how they look in world terms; the
// desktop library paints it with OpenGL (entity_draw.cpp), so world code never calls a
// graphics library.
class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual void colour(float red, float green, float blue) = 0;
    virtual void colour(float red, float green, float blue, float alpha) = 0;
    // A textured square lying flat at height h, centred at world (x, h, y).
    virtual void flatSquare(float x, float y, float halfSize, float h) = 0;
    // While on, what is painted takes away from what lies beneath instead of adding to it.
    virtual void darken(bool on) = 0;
};
