#include "entities/entity.h"

void Entity::draw() {}
void drawFlatSquare(float, float, float, float) {}
