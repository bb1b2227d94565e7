#include <algorithm>
#include <cmath>

#include "entities/entity.h"
#include "entities/particle.h"
#include "entities/player.h"
#include "level/level.h"

std::string Level::brokenInvariant() const {
    // The lighting scan and the player's suction stop at the first lightless entity; a
    // light behind a particle would be skipped by both.
    bool particleSeen = false;
    for (const Entity* e : entities) {
        if (e->carriesLight() && particleSeen) {
            return "a light-bearing entity stands behind a particle";
        }
        if (!e->carriesLight() && dynamic_cast<const Particle*>(e) != nullptr) {
            particleSeen = true;
        }
        if (!std::isfinite(e->x) || !std::isfinite(e->y) || !std::isfinite(e->light)) {
            return "an entity's position or light is not a finite number";
        }
    }
    if (player != nullptr &&
        std::find(entities.begin(), entities.end(), player) == entities.end()) {
        return "the player is not in the entity list";
    }
    if (!(litShare >= 0.0f && litShare <= 1.0f)) {
        return "the lit share " + std::to_string(litShare) + " is outside 0..1";
    }
    return "";
}
