#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "world/random.h"

class Entity;
class Player;
struct LightingCache;

struct Cell {
    bool wall = false;
    bool noFloor = false;
    bool breakable = false;
    float brightness = 0.0f;
    float incomingLight = 0.0f;

    // Floor: neither wall nor void. Only floor is walkable, gathers light and is counted.
    bool isFloor() const { return !wall && !noFloor; }
};

namespace world {
struct StepContext;
}
namespace mapcodes {
struct CellCode;
}

// The world of one map: its cells, entities, clock and random sequence. The game plays one
// instance for the whole run (`level`, src/app/game_record.h); any driver may hold others.
struct Level {
    int width = 0;
    int height = 0;
    double clock = 0.0;  // seconds of game time, advanced only by the main loop
    int tickCount = 0;   // entity steps since start-up, advanced only by the main loop
    float litShare = 0.0f;
    int goalPercent = 0;
    bool goalReached = false;
    std::vector<Cell> cells;  // row-major, cell (x, y) at y * width + x
    std::vector<float>
        cornerLight;  // (width + 1) * (height + 1), corner (cx, cy) at cy * (width + 1) + cx
    // Owned; light-bearing entities first, lightless particles last. Add only with spawn().
    std::list<Entity*> entities;
    Player* player = nullptr;  // not owning; also in entities
    // What the lighting step keeps from one step to the next (lighting.cpp), and the most its
    // per-source sight masks may take, in bytes; a source beyond it has its sight found again
    // whenever it is needed, with the same result.
    std::shared_ptr<LightingCache> lightingCache;
    std::size_t lightingCacheBudget = std::size_t(64) << 20;
    // Runs on from map to map: loading and clearing leave it where it is.
    world::Random random;

    Level() = default;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level();

    bool isWalkable(int x, int y) const;
    Cell& cell(int x, int y) { return cells[static_cast<std::size_t>(y) * width + x]; }
    const Cell& cell(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
    float& corner(int cx, int cy) {
        return cornerLight[static_cast<std::size_t>(cy) * (width + 1) + cx];
    }
    float corner(int cx, int cy) const {
        return cornerLight[static_cast<std::size_t>(cy) * (width + 1) + cx];
    }

    // Empties the level and builds it from "lvls/" + name + ".tga". False when the picture
    // cannot be read; the level is then left empty.
    bool load(const std::string& name);
    void clear();
    // Hands a new entity to the level, at the end its kind joins (Entity::joinsFront). Set
    // its light first: that decides where a particle goes.
    void spawn(Entity* e);

    void stepEntities(world::StepContext& ctx);
    // The light field and the lit share (world::lightingStep adds the goal test). False when a
    // stop was requested (world::requestStop) before it was done: the level is then as it was
    // before the step.
    bool stepLighting();
    // The lighting step written out plainly; any faster version must match it bit for bit.
    void stepLightingReference();
    // After the lit share is known: the goal test, then the skip-level chord.
    void checkGoal(world::StepContext& ctx);
    // The lit percentage the HUD shows and the goal is tested against.
    int litPercent() const;
    // The same rounding for any lit share.
    static int percentOf(float share);
    bool hasLineOfSight(float fromX, float fromY, float toX, float toY) const;
    // Bytes the lighting step's per-source sight masks take now (at most the budget).
    std::size_t lightingCacheSize() const;
    // What the steps rely on between any two of them: no light-bearing entity behind a
    // lightless one that the map did not place (a particle, or any kind but the plain
    // Entity), the player in the list, the lit share within 0..1. Empty when all hold,
    // otherwise what is broken (for the simulator's checks, the fuzzers and the soak).
    std::string brokenInvariant() const;

  private:
    // What the loader makes of one pixel's cell (map_codes.h).
    void placeCell(int x, int y, const mapcodes::CellCode& code);
};

// Tile textures shared by every level; 0 until created.
extern unsigned boardsTexture;
extern unsigned stoneTexture;
extern unsigned breakableTexture;
extern unsigned flareTexture;
