#include "level/level.h"

#include "entities/entity.h"

Level level;
unsigned boardsTexture = 0;
unsigned stoneTexture = 0;
unsigned breakableTexture = 0;
unsigned flareTexture = 0;

Level::~Level() { clear(); }
bool Level::isWalkable(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && cell(x, y).isFloor();
}
bool Level::load(const std::string&) { clear(); return false; }
void Level::clear() {
    for (Entity* e : entities) delete e;
    entities.clear();
    cells.clear();
    cornerLight.clear();
    width = height = 0;
    player = nullptr;
}
void Level::stepEntities() {}
void Level::stepLighting() {}
bool Level::hasLineOfSight(float, float, float, float) const { return true; }
