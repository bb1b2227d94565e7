#include <GL/gl.h>

#include <cmath>

#include "entities/entity.h"
#include "entities/particle.h"
#include "entities/player.h"
#include "level/level.h"

void drawFlatSquare(float x, float y, float halfSize, float h) {
    const float s = halfSize;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x - s, h, y - s);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(x - s, h, y + s);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(x + s, h, y + s);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(x + s, h, y - s);
    glEnd();
}

void Entity::draw() {
    // Darkness takes away from what lies beneath instead of adding to it.
    if (light < 0.0f) {
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    }
    glColor4f(color[0], color[1], color[2], color[3]);
    const float s = static_cast<float>(
        size + size * 0.18 * std::sin(1.4 * level.clock + 3.123 * x + 2.45123 * y));
    drawFlatSquare(x, y, s, 0.5f);
    if (light < 0.0f) {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    }
}

void Player::draw() {
    Entity::draw();
    const double clock = level.clock;
    glColor3f(0.75f, 0.75f, 0.75f);
    for (float a = 0.0f; a < 6.283185307179586; a += 1.2566370614359172f) {
        const float sx = static_cast<float>(x + 0.5 * std::cos(a + 0.7 * clock));
        const float sy = static_cast<float>(y + 0.5 * std::sin(a + 0.7 * clock));
        const float half =
            static_cast<float>(0.2 + 0.1 * std::sin(0.34 * a + (0.24 * a + 0.36) * clock));
        drawFlatSquare(sx, sy, half, 0.5f);
    }
    glColor3f(0.375f, 0.375f, 0.375f);
    const double g = std::sin(1.123 * x + clock + 0.45123 * y);
    const float halo = static_cast<float>(0.75 + 0.1 * g);
    drawFlatSquare(x, y, halo, 0.35f);
    drawFlatSquare(x, y, halo, 0.65f);
    glColor3f(0.25f, 0.25f, 0.25f);
    drawFlatSquare(x, y, static_cast<float>(1.5 + 0.2 * g), 0.5f);
}

void Particle::draw() {
    const float keptSize = size;
    const float kept[3] = {color[0], color[1], color[2]};
    const float f = life / maxLife;
    for (int i = 0; i < 3; ++i) {
        color[i] *= f;
    }
    size = size * 0.5f + 0.5f * life * size / maxLife;
    Entity::draw();
    size = keptSize;
    for (int i = 0; i < 3; ++i) {
        color[i] = kept[i];
    }
}
