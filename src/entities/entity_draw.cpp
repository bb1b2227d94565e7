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

GlCanvas::~GlCanvas() {
    endBlock();
    if (batched_) {
        // The colour and blend as drawing each square alone would have left them.
        if (coloured_) {
            glColor4fv(rgba_);
        }
        applyBlend();
    }
}

void GlCanvas::applyBlend() {
    if (darkening_ == blendDarkens_) {
        return;
    }
    endBlock();
    blendDarkens_ = darkening_;
    setBlend(darkening_);
}

void GlCanvas::endBlock() {
    if (open_) {
        glEnd();
        open_ = false;
    }
}

void GlCanvas::colour(float red, float green, float blue) {
    colour(red, green, blue, 1.0f);
}

void GlCanvas::colour(float red, float green, float blue, float alpha) {
    rgba_[0] = red;
    rgba_[1] = green;
    rgba_[2] = blue;
    rgba_[3] = alpha;
    coloured_ = true;
    if (!batched_) {
        glColor4f(red, green, blue, alpha);
    }
}

void GlCanvas::flatSquare(float x, float y, float halfSize, float h) {
    if (!batched_) {
        drawFlatSquare(x, y, halfSize, h);
        return;
    }
    applyBlend();
    // The browser's emulation holds 65536 vertices in one draw.
    if (squares_ == 4096) {
        endBlock();
    }
    if (!open_) {
        glBegin(GL_QUADS);
        open_ = true;
        squares_ = 0;
    }
    ++squares_;
    const float s = halfSize;
    // The colour goes with every vertex: the browser's emulation loses one given once.
    const auto corner = [&](float u, float v, float vx, float vz) {
        glColor4fv(rgba_);
        glTexCoord2f(u, v);
        glVertex3f(vx, h, vz);
    };
    corner(0.0f, 0.0f, x - s, y - s);
    corner(1.0f, 0.0f, x - s, y + s);
    corner(1.0f, 1.0f, x + s, y + s);
    corner(0.0f, 1.0f, x + s, y - s);
}

// The level draws entities screen-like: light adds to what is behind without passing white.
void GlCanvas::setBlend(bool darken) {
    if (darken) {
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    } else {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    }
}

// Batched, the blend changes only when a square needs the other one: a darkening entity
// right after another shares its block.
void GlCanvas::darken(bool on) {
    if (batched_) {
        darkening_ = on;
    } else {
        setBlend(on);
    }
}
