#include "entities/player.h"

#include <cmath>

#include "entities/breaker.h"
#include "entities/particle.h"
#include "level/level.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "presentation/sound_bank.h"

Player::Player() {
    light = 1.1f;
}

bool Player::canStandAt(float px, float py) const {
    auto free = [](float fx, float fy) {
        return level.isWalkable(static_cast<int>(fx), static_cast<int>(fy));
    };
    return free(px + 0.75f, py) && free(px - 0.75f, py) && free(px, py + 0.75f) &&
           free(px, py - 0.75f) && free(px + 0.75f, py + 0.75f) && free(px - 0.75f, py + 0.75f) &&
           free(px + 0.75f, py - 0.75f) && free(px - 0.75f, py - 0.75f);
}

void Player::update() {
    platform::Backend& keys = platform::backend();
    const int dx = (keys.keyHeld(key::Left) ? 1 : 0) - (keys.keyHeld(key::Right) ? 1 : 0);
    const int dy = (keys.keyHeld(key::Up) ? 1 : 0) - (keys.keyHeld(key::Down) ? 1 : 0);

    // Each axis on its own, so a diagonal walk slides along a wall.
    const float stepX = 0.05f * dx;
    if (canStandAt(x + stepX, y)) {
        x += stepX;
    }
    const float stepY = 0.05f * dy;
    if (canStandAt(x, y + stepY)) {
        y += stepY;
    }

    if (bombCooldown != 0) {
        bombCooldown -= 1;
    } else if (keys.keyHeld(key::LeftCtrl) && bombs != 0) {
        playSound("sfx/shoe.wav");
        level.entities.push_front(new Breaker(x, y, 2 * 0.05f * dx, 2 * 0.05f * dy));
        bombCooldown = 100;
        bombs -= 1;
    }

    if (lightCooldown != 0) {
        lightCooldown -= 1;
    } else if (keys.keyHeld(key::LeftAlt) && lights != 0) {
        playSound("sfx/pop.wav");
        Entity* placed = new Entity();
        placed->x = x;
        placed->y = y;
        placed->light = 0.85f;
        level.entities.push_front(placed);
        lightCooldown = 100;
        lights -= 1;
    }

    if (level.tickCount % 6 == 0) {
        const int r1 = randomInt();
        const int r2 = randomInt();
        const int r3 = randomInt();
        const float trailSize = 0.15f + 0.2f * r1 / 32767.0f;
        const float vy = 0.04f * r2 / 32767.0f - 0.02f;
        const float vx = 0.04f * r3 / 32767.0f - 0.02f;
        level.entities.push_back(new Particle(x, y, vx, vy, trailSize, 0.9f, 0.9f, 0.9f, 0.7f));
    }

    // Drain darkness within reach. Light-bearing entities come first in the list, so the
    // walk ends at the first lightless one.
    bool sucking = false;
    auto& list = level.entities;
    for (auto it = list.begin(); it != list.end();) {
        Entity* e = *it;
        if (e->light < -0.0001f) {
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
                list.push_back(stream);
                stream->light = -0.0000001f;
            }
            if (e->light >= -0.0001f) {
                delete e;
                it = list.erase(it);
            } else {
                ++it;
            }
        } else if (e->light < 0.0001f) {
            break;
        } else {
            ++it;
        }
    }
    if (sucking && level.tickCount % 40 == 0) {
        playSound("sfx/suck.wav");
    }
}
