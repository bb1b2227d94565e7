#pragma once

#include "entities/entity.h"

// A bomb: flies straight until it enters a cell that is not walkable, then bursts.
class Breaker : public Entity {
  public:
    float vx = 0.0f;
    float vy = 0.0f;

    Breaker(float x, float y, float vx, float vy);
    void update(world::StepContext& ctx) override;
};
