#pragma once

#include "entities/canvas.h"

// A textured square lying flat at height h, centred at world (x, h, y).
void drawFlatSquare(float x, float y, float halfSize, float h);

// Entities painted with OpenGL, in the blend state the level's draw pass sets up (the adding
// one). Batched, consecutive squares share one glBegin block, each vertex with its colour,
// until a square needs the other blend: the same pixels as one block per square, and one
// draw instead of many in the browser. The block is closed when the canvas goes.
class GlCanvas : public Canvas {
  public:
    explicit GlCanvas(bool batched = true) : batched_(batched) {}
    ~GlCanvas() override;
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;

    void colour(float red, float green, float blue) override;
    void colour(float red, float green, float blue, float alpha) override;
    void flatSquare(float x, float y, float halfSize, float h) override;
    void darken(bool on) override;

  private:
    void endBlock();
    static void setBlend(bool darken);
    // Puts the blend asked for last in place, ending the block when it changes.
    void applyBlend();

    bool batched_;
    bool open_ = false;
    int squares_ = 0;  // in the open block
    bool coloured_ = false;
    bool darkening_ = false;     // asked for
    bool blendDarkens_ = false;  // in place: the level sets the adding blend first
    float rgba_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
