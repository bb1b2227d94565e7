#include "entities/particle.h"

#include "level/level.h"
#include "world/step.h"

Particle::Particle(float x_, float y_, float vx_, float vy_, float size_, float red, float green,
                   float blue, float life_)
    : vx(vx_), vy(vy_), life(life_), maxLife(life_) {
    x = x_;
    y = y_;
    size = size_;
    color[0] = red;
    color[1] = green;
    color[2] = blue;
}

void Particle::update(world::StepContext& ctx) {
    x += vx;
    y += vy;
    life -= 0.01f;
    if (life < 0.0f) {
        dead = true;
        return;
    }
    // No particle lingers inside a wall or over void.
    if (!ctx.level.isWalkable(static_cast<int>(x), static_cast<int>(y))) {
        dead = true;
    }
}

void Particle::draw(Canvas& canvas, double clock) {
    const float keptSize = size;
    const float kept[3] = {color[0], color[1], color[2]};
    const float f = life / maxLife;
    for (int i = 0; i < 3; ++i) {
        color[i] *= f;
    }
    size = size * 0.5f + 0.5f * life * size / maxLife;
    Entity::draw(canvas, clock);
    size = keptSize;
    for (int i = 0; i < 3; ++i) {
        color[i] = kept[i];
    }
}
