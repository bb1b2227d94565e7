#include "level/level_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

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

namespace {

// Clip-space test of a box against the current view: true when all eight corners lie beyond
// one and the same side of the view volume, so nothing of the box can reach the screen.
class ViewVolume {
  public:
    ViewVolume() {
        GLfloat p[16], m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 4; ++row) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    sum += p[k * 4 + row] * m[col * 4 + k];
                }
                clip_[col * 4 + row] = sum;
            }
        }
    }

    bool outside(float x0, float y0, float z0, float x1, float y1, float z1) const {
        unsigned all = 0x3f;
        for (int i = 0; i < 8 && all != 0; ++i) {
            const float x = (i & 1) ? x1 : x0, y = (i & 2) ? y1 : y0, z = (i & 4) ? z1 : z0;
            float c[4];
            for (int row = 0; row < 4; ++row) {
                c[row] = clip_[row] * x + clip_[4 + row] * y + clip_[8 + row] * z + clip_[12 + row];
            }
            unsigned out = 0;
            out |= c[0] < -c[3] ? 0x01u : 0u;
            out |= c[0] > c[3] ? 0x02u : 0u;
            out |= c[1] < -c[3] ? 0x04u : 0u;
            out |= c[1] > c[3] ? 0x08u : 0u;
            out |= c[2] < -c[3] ? 0x10u : 0u;
            out |= c[2] > c[3] ? 0x20u : 0u;
            all &= out;
        }
        return all != 0;
    }

    // The cells whose blocks (heights 0 to 1) can reach the view: the bounds, in cells, of
    // where the view volume meets that slab, a cell wider on every side than rounding could
    // need. False when the view cannot be bounded so (then every cell is a candidate).
    bool cellBounds(int& x0, int& z0, int& x1, int& z1) const {
        double inv[16];
        if (!invert(inv)) {
            return false;
        }
        // The volume's corners in world space: bit 0 x, bit 1 y, bit 2 z of the clip cube.
        double corner[8][3];
        for (int i = 0; i < 8; ++i) {
            const double c[4] = {(i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0,
                                 1.0};
            double w[4];
            for (int row = 0; row < 4; ++row) {
                w[row] = inv[row] * c[0] + inv[4 + row] * c[1] + inv[8 + row] * c[2] +
                         inv[12 + row] * c[3];
            }
            if (!(std::fabs(w[3]) > 1e-12)) {
                return false;
            }
            for (int a = 0; a < 3; ++a) {
                corner[i][a] = w[a] / w[3];
            }
        }
        // The slab's part of a convex volume is bounded by the corners inside the slab and
        // where the edges cross its two planes.
        double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
        const auto add = [&](double x, double z) {
            lo[0] = std::min(lo[0], x);
            hi[0] = std::max(hi[0], x);
            lo[1] = std::min(lo[1], z);
            hi[1] = std::max(hi[1], z);
        };
        for (int i = 0; i < 8; ++i) {
            const double* a = corner[i];
            if (a[1] >= 0.0 && a[1] <= 1.0) {
                add(a[0], a[2]);
            }
            for (int bit = 1; bit < 8; bit <<= 1) {
                if ((i & bit) != 0) {
                    continue;
                }
                const double* b = corner[i | bit];
                for (const double plane : {0.0, 1.0}) {
                    if ((a[1] < plane) != (b[1] < plane)) {
                        const double t = (plane - a[1]) / (b[1] - a[1]);
                        add(a[0] + t * (b[0] - a[0]), a[2] + t * (b[2] - a[2]));
                    }
                }
            }
        }
        if (!(lo[0] <= hi[0]) || !(lo[1] <= hi[1])) {
            x0 = z0 = 0;
            x1 = z1 = -1;  // nothing of the slab is in view
            return true;
        }
        const auto cellOf = [](double v) {
            return static_cast<int>(std::max(-1e9, std::min(1e9, std::floor(v))));
        };
        x0 = cellOf(lo[0]) - 1;
        z0 = cellOf(lo[1]) - 1;
        x1 = cellOf(hi[0]) + 1;
        z1 = cellOf(hi[1]) + 1;
        return true;
    }

  private:
    // The inverse of the clip matrix, column-major; false when it has none.
    bool invert(double out[16]) const {
        double m[4][8];  // rows of [clip | identity]
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                m[row][col] = clip_[col * 4 + row];
                m[row][4 + col] = row == col ? 1.0 : 0.0;
            }
        }
        for (int col = 0; col < 4; ++col) {
            int pivot = col;
            for (int row = col + 1; row < 4; ++row) {
                if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) {
                    pivot = row;
                }
            }
            if (!(std::fabs(m[pivot][col]) > 1e-12)) {
                return false;
            }
            for (int k = 0; k < 8; ++k) {
                std::swap(m[col][k], m[pivot][k]);
            }
            const double scale = 1.0 / m[col][col];
            for (int k = 0; k < 8; ++k) {
                m[col][k] *= scale;
            }
            for (int row = 0; row < 4; ++row) {
                if (row != col && m[row][col] != 0.0) {
                    const double f = m[row][col];
                    for (int k = 0; k < 8; ++k) {
                        m[row][k] -= f * m[col][k];
                    }
                }
            }
        }
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                out[col * 4 + row] = m[row][4 + col];
            }
        }
        return true;
    }

    float clip_[16];  // projection times model-view, column-major
};

// Culling works on runs of at most this many cells; longer ones would cost big maps their
// culling.
constexpr int kMaxRun = 16;
// Cells per glBegin block at most: the browser's emulation holds 65536 vertices in one draw,
// and a cell has up to 20.
constexpr int kMaxBlockCells = 1024;

unsigned cellTexture(const Level& lvl, int x, int y) {
    const Cell& c = lvl.cell(x, y);
    return !c.wall ? boardsTexture : c.breakable ? breakableTexture : stoneTexture;
}

// A cell's vertices inside an open glBegin(GL_QUADS) block.
void drawCell(const Level& lvl, int x, int y) {
    const Cell& c = lvl.cell(x, y);
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(y);
    const float h = c.wall ? 1.0f : 0.0f;
    const float l00 = lvl.corner(x, y);
    const float l01 = lvl.corner(x, y + 1);
    const float l11 = lvl.corner(x + 1, y + 1);
    const float l10 = lvl.corner(x + 1, y);

    vertex(l00, 0, 0, fx, h, fz);
    vertex(l01, 0, 1, fx, h, fz + 1);
    vertex(l11, 1, 1, fx + 1, h, fz + 1);
    vertex(l10, 1, 0, fx + 1, h, fz);
    if (!c.wall) {
        return;
    }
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

void drawCellsPlain(const Level& lvl) {
    for (int y = 0; y < lvl.height; ++y) {
        for (int x = 0; x < lvl.width; ++x) {
            if (!lvl.cell(x, y).noFloor) {
                platform::bindTexture(cellTexture(lvl, x, y));
                glBegin(GL_QUADS);
                drawCell(lvl, x, y);
                glEnd();
            }
        }
    }
}

// The cells in the order of the map, each with the vertices it always had. Only the rows and
// columns the view can reach are visited, so a big map costs what is on screen; within them,
// runs of a row's consecutive cells of one texture wholly outside the view are left out, and
// the cells drawn share one glBegin block (one draw in the browser) until the texture
// changes, across rows too. None of it changes a pixel: the cells drawn come in the same
// order as before, so depth ties between them resolve as they always did.
// The cells the view can reach, when it can be bounded (see ViewVolume::cellBounds).
struct CellBounds {
    bool known = false;
    int x0 = 0, z0 = 0, x1 = 0, z1 = 0;

    explicit CellBounds(const ViewVolume& view) { known = view.cellBounds(x0, z0, x1, z1); }
    // A box lying within heights 0 to 1 that is wholly outside them cannot be seen.
    bool misses(float xLo, float zLo, float xHi, float zHi) const {
        return known && (xHi < static_cast<float>(x0) || xLo > static_cast<float>(x1 + 1) ||
                         zHi < static_cast<float>(z0) || zLo > static_cast<float>(z1 + 1));
    }
};

void drawCells(const Level& lvl, const ViewVolume& view, const CellBounds& bounds) {
    int xFirst = 0, yFirst = 0, xLast = lvl.width - 1, yLast = lvl.height - 1;
    if (bounds.known) {
        xFirst = std::max(xFirst, bounds.x0);
        yFirst = std::max(yFirst, bounds.z0);
        xLast = std::min(xLast, bounds.x1);
        yLast = std::min(yLast, bounds.z1);
    }
    unsigned open = 0;
    bool isOpen = false;
    int inBlock = 0;
    for (int y = yFirst; y <= yLast; ++y) {
        int x = xFirst;
        while (x <= xLast) {
            if (lvl.cell(x, y).noFloor) {
                ++x;
                continue;
            }
            const unsigned texture = cellTexture(lvl, x, y);
            int end = x + 1;
            bool walls = lvl.cell(x, y).wall;
            while (end <= xLast && end - x < kMaxRun &&
                   (lvl.cell(end, y).noFloor || cellTexture(lvl, end, y) == texture)) {
                walls = walls || lvl.cell(end, y).wall;
                ++end;
            }
            const float top = walls ? 1.0f : 0.0f;
            if (!view.outside(static_cast<float>(x), 0.0f, static_cast<float>(y),
                              static_cast<float>(end), top, static_cast<float>(y + 1))) {
                if (!isOpen || texture != open || inBlock + (end - x) > kMaxBlockCells) {
                    if (isOpen) {
                        glEnd();
                    }
                    platform::bindTexture(texture);
                    glBegin(GL_QUADS);
                    open = texture;
                    isOpen = true;
                    inBlock = 0;
                }
                for (int i = x; i < end; ++i) {
                    if (!lvl.cell(i, y).noFloor) {
                        drawCell(lvl, i, y);
                        ++inBlock;
                    }
                }
            }
            x = end;
        }
    }
    if (isOpen) {
        glEnd();
    }
}

}  // namespace

bool plainLevelDrawing = false;

void drawLevel(Level& lvl) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_TEXTURE_2D);

    const ViewVolume view;
    const CellBounds bounds(view);
    // Cells too small for their corner grid (a level filled by hand) are not drawn.
    const bool gridOk =
        lvl.cells.size() == static_cast<std::size_t>(lvl.width) * lvl.height &&
        lvl.cornerLight.size() == static_cast<std::size_t>(lvl.width + 1) * (lvl.height + 1);
    if (gridOk && plainLevelDrawing) {
        drawCellsPlain(lvl);
    } else if (gridOk) {
        drawCells(lvl, view, bounds);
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
    GlCanvas canvas(!plainLevelDrawing);
    for (Entity* e : lvl.entities) {
        // Everything an entity draws lies flat between heights 0.35 and 0.65, within a pulse
        // of its size or the player's outer glow of its centre.
        // A map full of lights has most of them far off: the bounds turn those away cheaply.
        const float reach = 1.2f * std::fabs(e->size) + 1.8f;
        if (plainLevelDrawing ||
            (!bounds.misses(e->x - reach, e->y - reach, e->x + reach, e->y + reach) &&
             !view.outside(e->x - reach, 0.35f, e->y - reach, e->x + reach, 0.65f, e->y + reach))) {
            e->draw(canvas, lvl.clock);
        }
    }
}
