#include "entities/entity.h"

#include <cmath>
#include <cstdint>

#include "entities/canvas.h"
#include "entities/particle.h"
#include "level/level.h"

void Entity::update() {
    if (!carriesLight()) {
        return;
    }
    // The phase depends on the cell, so neighbouring sources do not puff together. Summed
    // wide: the tick counter may stand anywhere up to its largest value.
    const long long n =
        static_cast<long long>(level.tickCount) + static_cast<int>(x) + 5LL * static_cast<int>(y);
    if (n % 14 != 0) {
        return;
    }
    const int r1 = randomInt();
    const int r2 = randomInt();
    const int r3 = randomInt();
    const float puffSize = (0.4f + 0.2f * r1 / 32767.0f) * size;
    const float vy = 0.015f * r2 / 32767.0f - 0.0075f;
    const float vx = 0.015f * r3 / 32767.0f - 0.0075f;
    Particle* p = new Particle(x, y, vx, vy, puffSize, 0.75f, 0.75f, 0.75f, 0.9f);
    if (light < 0.0f) {
        p->light = -0.0000001f;  // darkens when drawn, yet lightless for every scan
    }
    level.spawn(p);
}

namespace {

// The additive generator behind the C library's rand() (seed 1), kept here so that
// libraries calling rand() cannot shift the game's sequence.
struct AdditiveGenerator {
    std::uint32_t table[34];
    int pos = 0;  // index of the oldest value, r[i - 34]

    void seed(std::uint32_t s) {
        std::int64_t r[34];
        r[0] = s;
        for (int i = 1; i < 31; ++i) {
            r[i] = (16807 * r[i - 1]) % 2147483647;
            if (r[i] < 0) {
                r[i] += 2147483647;
            }
        }
        for (int i = 31; i < 34; ++i) {
            r[i] = r[i - 31];
        }
        for (int i = 0; i < 34; ++i) {
            table[i] = static_cast<std::uint32_t>(r[i]);
        }
        pos = 0;
        for (int i = 0; i < 310; ++i) {
            next();
        }
    }

    // r[i] = r[i - 31] + r[i - 3], modulo 2^32; the output drops the lowest bit.
    std::uint32_t next() {
        const std::uint32_t value = table[(pos + 3) % 34] + table[(pos + 31) % 34];
        table[pos] = value;
        pos = (pos + 1) % 34;
        return value >> 1;
    }
};

AdditiveGenerator& generator() {
    static AdditiveGenerator g = [] {
        AdditiveGenerator fresh;
        fresh.seed(1);
        return fresh;
    }();
    return g;
}

long long drawsSinceSeed = 0;

}  // namespace

int randomInt() {
    drawsSinceSeed += 1;
    return static_cast<int>(generator().next() % 32768);
}

void resetRandom() {
    generator().seed(1);
    drawsSinceSeed = 0;
}

long long randomDraws() {
    return drawsSinceSeed;
}

void Entity::draw(Canvas& canvas) {
    // Darkness takes away from what lies beneath instead of adding to it.
    if (light < 0.0f) {
        canvas.darken(true);
    }
    canvas.colour(color[0], color[1], color[2], color[3]);
    const float s = static_cast<float>(
        size + size * 0.18 * std::sin(1.4 * level.clock + 3.123 * x + 2.45123 * y));
    canvas.flatSquare(x, y, s, 0.5f);
    if (light < 0.0f) {
        canvas.darken(false);
    }
}
