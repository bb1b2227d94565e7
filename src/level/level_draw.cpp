#include "level/level_draw.h"

#include <GL/gl.h>

#include "entities/entity.h"
#include "entities/entity_draw.h"
#include "level/level.h"
#include "platform/platform.h"

namespace {

void vertex(float shade, float s, float t, float x, float y, float z) {
    glColor3f(shade, shade, shade);
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

}  // namespace

void drawLevel(Level& lvl) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_TEXTURE_2D);

    // Cells too small for their corner grid (a level filled by hand) are not drawn.
    const bool gridOk =
        lvl.cells.size() == static_cast<std::size_t>(lvl.width) * lvl.height &&
        lvl.cornerLight.size() == static_cast<std::size_t>(lvl.width + 1) * (lvl.height + 1);
    for (int y = 0; gridOk && y < lvl.height; ++y) {
        for (int x = 0; x < lvl.width; ++x) {
            const Cell& c = lvl.cell(x, y);
            if (c.noFloor) {
                continue;
            }
            platform::bindTexture(!c.wall       ? boardsTexture
                                  : c.breakable ? breakableTexture
                                                : stoneTexture);
            const float fx = static_cast<float>(x);
            const float fz = static_cast<float>(y);
            const float h = c.wall ? 1.0f : 0.0f;
            const float l00 = lvl.corner(x, y);
            const float l01 = lvl.corner(x, y + 1);
            const float l11 = lvl.corner(x + 1, y + 1);
            const float l10 = lvl.corner(x + 1, y);

            glBegin(GL_QUADS);
            vertex(l00, 0, 0, fx, h, fz);
            vertex(l01, 0, 1, fx, h, fz + 1);
            vertex(l11, 1, 1, fx + 1, h, fz + 1);
            vertex(l10, 1, 0, fx + 1, h, fz);
            if (c.wall) {
                // Sides a neighbouring wall would hide are left out; sides are a little brighter.
                const float k = 1.1f;
                if (x == 0 || !lvl.cell(x - 1, y).wall) {
                    vertex(k * l00, 0, 0, fx, 0, fz);
                    vertex(k * l01, 0, 1, fx, 0, fz + 1);
                    vertex(k * l01, 1, 1, fx, 1, fz + 1);
                    vertex(k * l00, 1, 0, fx, 1, fz);
                }
                if (x == lvl.width - 1 || !lvl.cell(x + 1, y).wall) {
                    vertex(k * l10, 0, 0, fx + 1, 0, fz);
                    vertex(k * l10, 0, 1, fx + 1, 1, fz);
                    vertex(k * l11, 1, 1, fx + 1, 1, fz + 1);
                    vertex(k * l11, 1, 0, fx + 1, 0, fz + 1);
                }
                if (y == 0 || !lvl.cell(x, y - 1).wall) {
                    vertex(k * l00, 0, 0, fx, 0, fz);
                    vertex(k * l00, 0, 1, fx, 1, fz);
                    vertex(k * l10, 1, 1, fx + 1, 1, fz);
                    vertex(k * l10, 1, 0, fx + 1, 0, fz);
                }
                if (y == lvl.height - 1 || !lvl.cell(x, y + 1).wall) {
                    vertex(k * l01, 0, 0, fx, 0, fz + 1);
                    vertex(k * l11, 0, 1, fx + 1, 0, fz + 1);
                    vertex(k * l11, 1, 1, fx + 1, 1, fz + 1);
                    vertex(k * l01, 1, 0, fx, 1, fz + 1);
                }
            }
            glEnd();
        }
    }

    if (flareTexture == 0) {
        // Tried once per run: the name stays set after a failed load.
        flareTexture = platform::genTexture();
        platform::bindTexture(flareTexture);
        if (!platform::loadTexture2D("gfx/flare.tga", true)) {
            platform::message("could not load flare");
        }
        platform::setTextureFilters(true);
    }
    platform::bindTexture(flareTexture);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Screen-like: light adds to what is behind without passing white.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    GlCanvas canvas;
    for (Entity* e : lvl.entities) {
        e->draw(canvas);
    }
}
