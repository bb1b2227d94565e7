// The plain lighting step, written out as the rules read: the game runs the faster
// Level::stepLighting (lighting.cpp), which must give the same bits. The line of sight both
// use is in level.cpp; the goal test runs after the lighting step, in world::lightingStep.

#include <cmath>

#include "entities/entity.h"
#include "level/level.h"
#include "level/lighting_rules.h"

using namespace lighting;

void Level::stepLightingReference() {
    for (Cell& c : cells) {
        c.incomingLight = 0.0f;
    }

    // Direct light. Light-bearing entities stand first in the list: the first lightless
    // one ends the walk.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Cell& c = cell(x, y);
            if (!c.isFloor()) {
                continue;
            }
            const float cx = x + 0.5f;
            const float cy = y + 0.5f;
            for (const Entity* e : entities) {
                if (e->light >= -kLightThreshold && e->light <= kLightThreshold) {
                    break;
                }
                const float ex = e->x - cx;
                const float ey = e->y - cy;
                if (!(ex * ex + ey * ey < kLightRangeSquared)) {
                    continue;
                }
                if (!hasLineOfSight(e->x, e->y, cx, cy)) {
                    continue;
                }
                const float d = std::sqrt(ex * ex + ey * ey);
                const float f = 1.0f - d / kLightRange;
                c.incomingLight += kDirectFactor * e->light * f * f;
            }
        }
    }

    // Diffusion from the walkable neighbourhood; brightness is still last step's here.
    for (int y = 1; y <= height - 2; ++y) {
        for (int x = 1; x <= width - 2; ++x) {
            Cell& c = cell(x, y);
            if (!c.isFloor()) {
                continue;
            }
            float sum = 0.0f;
            int count = 0;
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    if (isWalkable(x + i, y + j)) {
                        sum += cell(x + i, y + j).brightness;
                        count += 1;
                    }
                }
            }
            c.incomingLight += kDiffusionFactor * (sum / count);
        }
    }

    litShare = 0.0f;
    float n = 0.0f;
    for (Cell& c : cells) {
        if (!c.isFloor()) {
            continue;
        }
        c.brightness = kNewLightWeight * c.incomingLight + kOldLightWeight * c.brightness;
        float lit = kLitScale * c.brightness;
        if (lit < 0.0f) {
            lit = 0.0f;
        } else if (lit > 1.0f) {
            lit = 1.0f;
        }
        litShare += lit;
        n += 1.0f;
    }
    if (n > 0.0001f) {
        litShare /= n;
    }

    // Corner light: the mean of the floor cells meeting at each inner corner.
    for (int cy = 1; cy <= height - 1; ++cy) {
        for (int cx = 1; cx <= width - 1; ++cx) {
            float sum = 0.0f;
            int count = 0;
            const int around[4][2] = {{cx, cy}, {cx - 1, cy}, {cx, cy - 1}, {cx - 1, cy - 1}};
            for (const auto& a : around) {
                const Cell& c = cell(a[0], a[1]);
                if (c.isFloor()) {
                    sum += c.brightness;
                    count += 1;
                }
            }
            if (count > 0) {
                corner(cx, cy) = sum / count;
            }
        }
    }
}
