#pragma once

#include "entities/entity.h"

class Particle : public Entity {
  public:
    float vx = 0.0f;
    float vy = 0.0f;
    float life = 0.0f;
    float maxLife = 0.0f;

    Particle(float x, float y, float vx, float vy, float size, float red, float green, float blue,
             float life);
    void draw(Canvas& canvas, double clock) override;
    void update(world::StepContext& ctx) override;
    // A glowing flash leads the list like any source; smoke, sparks and dark streams trail.
    bool joinsFront() const override { return carriesLight(); }
};
