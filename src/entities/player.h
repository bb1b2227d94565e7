/*
 * The player entity: its stock of bombs and lights, and the waits between uses.
 */
#pragma once

#include "entities/entity.h"

class Player : public Entity {
  public:
    int bombs = 10;
    /* Updates left before another bomb may be thrown. */
    int bombCooldown = 0;
    int lights = 5;
    int lightCooldown = 0;

    Player();
    void draw(Canvas& canvas) override;
    void update() override;
    bool canStandAt(float px, float py) const;
};
