#include "entities/entity_draw.h"

#include <GL/gl.h>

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

void GlCanvas::colour(float red, float green, float blue) {
    glColor3f(red, green, blue);
}

void GlCanvas::colour(float red, float green, float blue, float alpha) {
    glColor4f(red, green, blue, alpha);
}

void GlCanvas::flatSquare(float x, float y, float halfSize, float h) {
    drawFlatSquare(x, y, halfSize, h);
}

// The level draws entities screen-like: light adds to what is behind without passing white.
void GlCanvas::darken(bool on) {
    if (on) {
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    } else {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    }
}
