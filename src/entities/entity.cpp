#include "entities/entity.h"

#include <cmath>

#include "entities/canvas.h"
#include "entities/particle.h"
#include "level/level.h"
#include "world/step.h"

void Entity::update(world::StepContext& ctx) {
    if (!carriesLight()) {
        return;
    }
    // The phase depends on the cell, so neighbouring sources do not puff together. Summed
    // wide: the tick counter may stand anywhere up to its largest value.
    const long long n = static_cast<long long>(ctx.level.tickCount) + static_cast<int>(x) +
                        5LL * static_cast<int>(y);
    if (n % 14 != 0) {
        return;
    }
    const int r1 = ctx.level.random.next();
    const int r2 = ctx.level.random.next();
    const int r3 = ctx.level.random.next();
    const float puffSize = (0.4f + 0.2f * r1 / 32767.0f) * size;
    const float vy = 0.015f * r2 / 32767.0f - 0.0075f;
    const float vx = 0.015f * r3 / 32767.0f - 0.0075f;
    Particle* p = new Particle(x, y, vx, vy, puffSize, 0.75f, 0.75f, 0.75f, 0.9f);
    if (light < 0.0f) {
        p->light = -0.0000001f;  // darkens when drawn, yet lightless for every scan
    }
    ctx.level.spawn(p);
}

void Entity::draw(Canvas& canvas, double clock) {
    // Darkness takes away from what lies beneath instead of adding to it.
    if (light < 0.0f) {
        canvas.darken(true);
    }
    canvas.colour(color[0], color[1], color[2], color[3]);
    const float s =
        static_cast<float>(size + size * 0.18 * std::sin(1.4 * clock + 3.123 * x + 2.45123 * y));
    canvas.flatSquare(x, y, s, 0.5f);
    if (light < 0.0f) {
        canvas.darken(false);
    }
}
