#pragma once

#include "level/level.h"

// Large generated maps for measuring the world steps and checking the fast lighting step
// against the plain one: floor with a stone rim, stone pillars, breakable wall segments,
// a few void pools and lights at random floor cells. The same options always build the same map.
struct StressMapOptions {
    int size = 64;                // the map is size x size cells
    int lights = 10;              // static lights of strength 1, as a map's light pixels make them
    bool everyFloorCell = false;  // in place of `lights`: one such light on every floor cell
    bool open = false;            // nothing but the stone rim: no pillars, walls or pools
    bool player = false;          // a player near the lower-left corner
    int darkness = 0;             // darkness sources of strength -1, the first beside the player
    unsigned seed = 12345;        // where the lights go
};

// Empties `lvl` and fills it from the options; entities stand in the order the loader gives them
// (the last one added first in the list).
void buildStressMap(Level& lvl, const StressMapOptions& options);
