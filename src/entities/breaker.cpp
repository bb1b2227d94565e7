#include "entities/breaker.h"

#include <cmath>

#include "entities/particle.h"
#include "level/level.h"
#include "world/step.h"

Breaker::Breaker(float x_, float y_, float vx_, float vy_) : vx(vx_), vy(vy_) {
    x = x_;
    y = y_;
    color[0] = 1.0f;
    color[1] = 0.0f;
    color[2] = 0.0f;
    color[3] = 1.0f;
    light = 0.2f;
}

void Breaker::update(world::StepContext& ctx) {
    Level& level = ctx.level;
    x += vx;
    y += vy;
    const int cx = static_cast<int>(x);
    const int cy = static_cast<int>(y);
    const bool still = std::fabs(vx) < 0.0001f && std::fabs(vy) < 0.0001f;
    if (!level.isWalkable(cx, cy) || still) {
        for (int j = cy - 1; j <= cy + 1; ++j) {
            for (int i = cx - 1; i <= cx + 1; ++i) {
                if (i < 0 || j < 0 || i >= level.width || j >= level.height) {
                    continue;
                }
                Cell& c = level.cell(i, j);
                if (c.breakable) {
                    c.wall = false;
                    c.breakable = false;
                }
            }
        }
        ctx.play(world::Sound::Explosion);

        // The big three stand at the last free position along the path.
        const float px = x - vx;
        const float py = y - vy;
        Particle* flash = new Particle(px, py, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.15f);
        flash->light = 0.7f;
        level.spawn(flash);
        level.spawn(new Particle(px, py, 0.0f, 0.0f, 1.5f, 0.7f, 0.65f, 0.1f, 0.4f));
        level.spawn(new Particle(px, py, 0.0f, 0.0f, 2.5f, 0.2f, 0.2f, 0.2f, 0.8f));

        for (int k = 0; k < 64; ++k) {
            const float pvx = 0.04f * level.random.next() / 32767.0f - 0.02f;
            const float pvy = 0.04f * level.random.next() / 32767.0f - 0.02f;
            const float sx = x + (1.0f + 5.0f * level.random.next() / 32767.0f) * pvx;
            const float sy = y + (1.0f + 5.0f * level.random.next() / 32767.0f) * pvy;
            const bool smoke = level.random.next() % 2 == 1;
            const int r6 = level.random.next();
            float red, green, blue;
            if (smoke) {
                const float c = 0.8f * r6 / 32767.0f;
                red = green = blue = c;
            } else {
                const float c = 0.9f * r6 / 32767.0f;
                red = c;
                green = 0.85f * c;
                blue = 0.1f * c;
            }
            const float life = 0.4f + 0.5f * level.random.next() / 32767.0f;
            const float debrisSize = 0.3f + 0.45f * level.random.next() / 32767.0f;
            level.spawn(new Particle(sx, sy, pvx, pvy, debrisSize, red, green, blue, life));
        }
        dead = true;
    }

    if (level.tickCount % 8 == 0) {
        level.spawn(new Particle(x, y, 0.5f * vx, 0.5f * vy, 0.5f, 0.75f * color[0],
                                 0.75f * color[1], 0.75f * color[2], 0.7f));
    }

    const int r = level.random.next();
    if (((r * 100 / 32767) & 15) == 0) {
        const float svy = 0.5f * vy + 0.02f * level.random.next() / 32767.0f - 0.01f;
        const float svx = 0.5f * vx + 0.02f * level.random.next() / 32767.0f - 0.01f;
        level.spawn(new Particle(x, y, svx, svy, size, 0.75f * color[0], 0.75f * color[1],
                                 0.75f * color[2], 1.5f));
    }
}
