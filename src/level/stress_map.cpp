#include "level/stress_map.h"

#include <cstdint>

#include "entities/entity.h"
#include "entities/player.h"

namespace {

// A small generator of our own, so the maps do not depend on the game's random sequence.
struct Lcg {
    std::uint32_t state;
    int below(int n) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so the lowest eight are
        // dropped. The result is 0 to n - 1, and n must be positive.
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
    }
};

Entity* addSource(Level& lvl, Entity* e, float x, float y, float light) {
    e->x = x;
    e->y = y;
    e->light = light;
    lvl.spawn(e);
    return e;
}

}  // namespace

void buildStressMap(Level& lvl, const StressMapOptions& options) {
    lvl.clear();
    const int n = options.size < 4 ? 4 : options.size;
    lvl.width = n;
    lvl.height = n;
    lvl.cells.assign(static_cast<std::size_t>(n) * n, Cell{});
    lvl.cornerLight.assign(static_cast<std::size_t>(n + 1) * (n + 1), 0.0f);
    lvl.litShare = 0.0f;
    lvl.goalPercent = 100;
    lvl.goalReached = false;

    auto stone = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < n && y < n) {
            lvl.cell(x, y).wall = true;
            lvl.cell(x, y).breakable = false;
        }
    };
    auto breakable = [&](int x, int y) {
        if (x > 0 && y > 0 && x < n - 1 && y < n - 1) {
            lvl.cell(x, y).wall = true;
            lvl.cell(x, y).breakable = true;
        }
    };
    for (int i = 0; i < n; ++i) {
        stone(i, 0);
        stone(i, n - 1);
        stone(0, i);
        stone(n - 1, i);
    }
    // Per 16 x 16 block: two pillars, a vertical and a horizontal breakable segment, and a
    // void pool in one corner.
    for (int by = 0; by < n && !options.open; by += 16) {
        for (int bx = 0; bx < n; bx += 16) {
            for (int k = 0; k < 2; ++k) {
                stone(bx + 4 + k, by + 4);
                stone(bx + 4 + k, by + 5);
                stone(bx + 12 + k, by + 8);
                stone(bx + 12 + k, by + 9);
            }
            for (int k = 0; k < 5; ++k) {
                breakable(bx + 9, by + 2 + k);
                breakable(bx + 2 + k, by + 12);
            }
            for (int j = 13; j < 15; ++j) {
                for (int i = 13; i < 15; ++i) {
                    if (bx + i < n - 1 && by + j < n - 1) {
                        lvl.cell(bx + i, by + j).noFloor = true;
                    }
                }
            }
        }
    }

    Lcg rng{options.seed};
    for (int y = 0; y < n && options.everyFloorCell; ++y) {
        for (int x = 0; x < n; ++x) {
            if (lvl.cell(x, y).isFloor()) {
                addSource(lvl, new Entity(), x + 0.5f, y + 0.5f, 1.0f);
            }
        }
    }
    const int lights = options.everyFloorCell ? 0 : options.lights;
    for (int placed = 0, tries = 0; placed < lights && tries < 100000; ++tries) {
        const int x = 1 + rng.below(n - 2);
        const int y = 1 + rng.below(n - 2);
        if (lvl.cell(x, y).isFloor()) {
            addSource(lvl, new Entity(), x + 0.5f, y + 0.5f, 1.0f);
            placed += 1;
        }
    }
    // The player starts in the open floor of the first block, the first darkness source
    // within its reach.
    for (int d = 0; d < options.darkness; ++d) {
        const float x = d == 0 ? 2.0f : 1.5f + rng.below(n - 2);
        const float y = d == 0 ? 8.5f : 1.5f + rng.below(n - 2);
        if (lvl.isWalkable(static_cast<int>(x), static_cast<int>(y))) {
            addSource(lvl, new Entity(), x, y, -1.0f);
        }
    }
    if (options.player) {
        Player* p = new Player();
        addSource(lvl, p, 2.5f, 8.5f, p->light);
        lvl.player = p;
    }
}
