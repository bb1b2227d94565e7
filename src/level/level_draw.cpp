#include "level/level.h"

void Level::draw() {}
