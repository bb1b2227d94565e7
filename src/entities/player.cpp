#include "entities/player.h"

#include <cmath>

#include "entities/breaker.h"
#include "entities/canvas.h"
#include "entities/particle.h"
#include "level/level.h"
#include "platform/keys.h"
#include "world/step.h"

Player::Player() {
    // Above zero, so the suction loop steps over the player instead of ending at it.
    light = 1.1f;
}

bool Player::canStandAt(const Level& lvl, float px, float py) const {
    auto free = [&lvl](float fx, float fy) {
        return lvl.isWalkable(static_cast<int>(fx), static_cast<int>(fy));
    };
    return free(px + 0.75f, py) && free(px - 0.75f, py) && free(px, py + 0.75f) &&
           free(px, py - 0.75f) && free(px + 0.75f, py + 0.75f) && free(px - 0.75f, py + 0.75f) &&
           free(px + 0.75f, py - 0.75f) && free(px - 0.75f, py - 0.75f);
}

void Player::update(world::StepContext& ctx) {
    Level& level = ctx.level;
    const int dx = (ctx.held(key::Left) ? 1 : 0) - (ctx.held(key::Right) ? 1 : 0);
    const int dy = (ctx.held(key::Up) ? 1 : 0) - (ctx.held(key::Down) ? 1 : 0);

    // Each axis on its own, so a diagonal walk slides along a wall.
    const float stepX = 0.05f * dx;
    if (canStandAt(level, x + stepX, y)) {
        x += stepX;
    }
    const float stepY = 0.05f * dy;
    if (canStandAt(level, x, y + stepY)) {
        y += stepY;
    }

    if (bombCooldown != 0) {
        bombCooldown -= 1;
    } else if (ctx.held(key::LeftCtrl) && bombs != 0) {
        ctx.play(world::Sound::Kick);
        level.spawn(new Breaker(x, y, 2 * 0.05f * dx, 2 * 0.05f * dy));
        bombCooldown = 100;
        bombs -= 1;
    }

    if (lightCooldown != 0) {
        lightCooldown -= 1;
    } else if (ctx.held(key::LeftAlt) && lights != 0) {
        ctx.play(world::Sound::Light);
        Entity* placed = new Entity();
        placed->x = x;
        placed->y = y;
        placed->light = 0.85f;
        level.spawn(placed);
        lightCooldown = 100;
        lights -= 1;
    }

    if (level.tickCount % 6 == 0) {
        const int r1 = level.random.next();
        const int r2 = level.random.next();
        const int r3 = level.random.next();
        const float trailSize = 0.15f + 0.2f * r1 / 32767.0f;
        const float vy = 0.04f * r2 / 32767.0f - 0.02f;
        const float vx = 0.04f * r3 / 32767.0f - 0.02f;
        level.spawn(new Particle(x, y, vx, vy, trailSize, 0.9f, 0.9f, 0.9f, 0.7f));
    }

    // Drain darkness within reach. Light-bearing entities come first in the list, so the
    // walk ends at the first lightless one.
    bool sucking = false;
    auto& list = level.entities;
    for (auto it = list.begin(); it != list.end();) {
        Entity* e = *it;
        if (e->light < -kNoLight) {
            const double d =
                std::hypot(static_cast<double>(e->x - x), static_cast<double>(e->y - y));
            if (d >= 1.0) {
                ++it;
                continue;
            }
            sucking = true;
            e->light += 0.005f;
            if (level.tickCount % 5 == 0) {
                Particle* stream = new Particle(e->x, e->y, 0.02f * (x - e->x), 0.02f * (y - e->y),
                                                0.75f * e->size, 0.75f, 0.75f, 0.75f, 0.5f);
                stream->light = -0.0000001f;
                level.spawn(stream);
            }
            if (e->light >= -kNoLight) {
                delete e;
                it = list.erase(it);
            } else {
                ++it;
            }
        } else if (e->light < kNoLight) {
            break;
        } else {
            ++it;
        }
    }
    if (sucking && level.tickCount % 40 == 0) {
        ctx.play(world::Sound::Drain);
    }
}

void Player::draw(Canvas& canvas, double clock) {
    Entity::draw(canvas, clock);
    canvas.colour(0.75f, 0.75f, 0.75f);
    for (float a = 0.0f; a < 6.283185307179586; a += 1.2566370614359172f) {
        const float sx = static_cast<float>(x + 0.5 * std::cos(a + 0.7 * clock));
        const float sy = static_cast<float>(y + 0.5 * std::sin(a + 0.7 * clock));
        const float half =
            static_cast<float>(0.2 + 0.1 * std::sin(0.34 * a + (0.24 * a + 0.36) * clock));
        canvas.flatSquare(sx, sy, half, 0.5f);
    }
    canvas.colour(0.375f, 0.375f, 0.375f);
    const double g = std::sin(1.123 * x + clock + 0.45123 * y);
    const float halo = static_cast<float>(0.75 + 0.1 * g);
    canvas.flatSquare(x, y, halo, 0.35f);
    canvas.flatSquare(x, y, halo, 0.65f);
    canvas.colour(0.25f, 0.25f, 0.25f);
    canvas.flatSquare(x, y, static_cast<float>(1.5 + 0.2 * g), 0.5f);
}
