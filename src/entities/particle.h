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
    void draw(Canvas& canvas) override;
    void update() override;
};
