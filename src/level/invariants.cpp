#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

#include "entities/entity.h"
#include "entities/particle.h"
#include "entities/player.h"
#include "level/level.h"

std::string Level::brokenInvariant() const {
    // The lighting scan and the player's suction stop at the first lightless entity; a light
    // behind one would be skipped by both. Plain map entities of light 0 may stand there (the
    // map says so); any other kind must have lost its light at the back of the list only.
    const Entity* lightless = nullptr;
    for (const Entity* e : entities) {
        if (e->carriesLight() && lightless != nullptr) {
            return std::string("a light-bearing entity stands behind a lightless ") +
                   (dynamic_cast<const Particle*>(lightless) != nullptr
                        ? "particle"
                        : "entity the map did not place");
        }
        if (!e->carriesLight() && lightless == nullptr && typeid(*e) != typeid(Entity)) {
            lightless = e;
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
