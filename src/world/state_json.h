#pragma once

#include <cstddef>
#include <string>

struct Level;

namespace world {

// What stateJson adds to the level's state.
struct JsonOptions {
    bool cells = false;  // every cell's kind and brightness, and the corner light
    bool peak = false;   // peakLitShare and peakLitPercent, from peakLitShare
    float peakLitShare = 0.0f;
    bool maxEntities = false;  // maxEntities, from maxEntitiesSeen
    std::size_t maxEntitiesSeen = 0;
};

// The level's state as one line of JSON, as brimvale-sim prints it and a recording of the
// game writes it: `name` is the level's name, `steps` the entity steps run in it.
std::string stateJson(const Level& lvl, const std::string& name, long long steps,
                      const JsonOptions& options);

}  // namespace world
