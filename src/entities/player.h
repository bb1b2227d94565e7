#pragma once

#include "entities/entity.h"

struct Level;

class Player : public Entity {
  public:
    int bombs = 10;
    /* Updates left before another bomb may be thrown. */
    int bombCooldown = 0;
    int lights = 5;
    int lightCooldown = 0;

    Player();
    void draw(Canvas& canvas, double clock) override;
    void update(world::StepContext& ctx) override;
    bool canStandAt(const Level& lvl, float px, float py) const;
};
