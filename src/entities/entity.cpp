#include "entities/entity.h"

void Entity::update() {}
int randomInt() { return 0; }
void resetRandom() {}
