#include "world/state_json.h"

#include <cmath>
#include <cstdio>

#include "entities/breaker.h"
#include "entities/entity.h"
#include "entities/particle.h"
#include "entities/player.h"
#include "level/level.h"

namespace world {

namespace {

// Nine significant digits read back as the same 32-bit float.
void appendNumber(std::string& out, double v) {
    // JSON has no way to write infinity or NaN, and snprintf would print them as words that a
    // parser refuses.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    out += buf;
}

void appendString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// The order of the tests decides: a cell without a floor shows as a blank even if it is also a
// wall, and `breakable` shows only on walls.
char kindChar(const Cell& c) {
    if (c.noFloor)
        return ' ';
    if (!c.wall)
        return '.';
    return c.breakable ? 'b' : '#';
}

}  // namespace

std::string stateJson(const Level& lvl, const std::string& name, long long stepsRun,
                      const JsonOptions& o) {
    std::string j;
    auto key = [&j](const char* field) {
        j += '"';
        j += field;
        j += "\": ";
    };
    j += "{";
    key("name");
    appendString(j, name);
    j += ", ";
    key("width");
    j += std::to_string(lvl.width) + ", ";
    key("height");
    j += std::to_string(lvl.height) + ", ";
    key("goalPercent");
    j += std::to_string(lvl.goalPercent) + ", ";
    key("goalReached");
    j += lvl.goalReached ? "true, " : "false, ";
    key("litShare");
    appendNumber(j, lvl.litShare);
    j += ", ";
    key("litPercent");
    j += std::to_string(lvl.litPercent()) + ", ";
    if (o.peak) {
        key("peakLitShare");
        appendNumber(j, o.peakLitShare);
        j += ", ";
        key("peakLitPercent");
        j += std::to_string(Level::percentOf(o.peakLitShare)) + ", ";
    }
    key("steps");
    j += std::to_string(stepsRun) + ", ";
    key("tickCount");
    j += std::to_string(lvl.tickCount) + ", ";
    key("clock");
    appendNumber(j, lvl.clock);
    j += ", ";
    key("player");
    if (lvl.player == nullptr) {
        j += "null";
    } else {
        const Player& p = *lvl.player;
        j += "{";
        key("x");
        appendNumber(j, p.x);
        j += ", ";
        key("y");
        appendNumber(j, p.y);
        j += ", ";
        key("bombs");
        j += std::to_string(p.bombs) + ", ";
        key("lights");
        j += std::to_string(p.lights) + ", ";
        key("bombCooldown");
        j += std::to_string(p.bombCooldown) + ", ";
        key("lightCooldown");
        j += std::to_string(p.lightCooldown) + "}";
    }
    j += ", ";
    int lightSources = 0, darknessSources = 0, breakers = 0, particles = 0;
    for (const Entity* e : lvl.entities) {
        if (e->light > kNoLight)
            lightSources += 1;
        if (e->light < -kNoLight)
            darknessSources += 1;
        if (dynamic_cast<const Breaker*>(e) != nullptr)
            breakers += 1;
        if (dynamic_cast<const Particle*>(e) != nullptr)
            particles += 1;
    }
    key("entities");
    j += "{";
    key("total");
    j += std::to_string(lvl.entities.size()) + ", ";
    key("lightSources");
    j += std::to_string(lightSources) + ", ";
    key("darknessSources");
    j += std::to_string(darknessSources) + ", ";
    key("breakers");
    j += std::to_string(breakers) + ", ";
    key("particles");
    j += std::to_string(particles) + "}";
    if (o.maxEntities) {
        j += ", ";
        key("maxEntities");
        j += std::to_string(o.maxEntitiesSeen);
    }
    if (o.cells) {
        j += ", ";
        key("cells");
        j += "{";
        key("kinds");
        j += "[";
        for (int y = 0; y < lvl.height; ++y) {
            std::string row;
            for (int x = 0; x < lvl.width; ++x)
                row += kindChar(lvl.cell(x, y));
            if (y > 0)
                j += ", ";
            appendString(j, row);
        }
        j += "], ";
        key("brightness");
        j += "[";
        for (int y = 0; y < lvl.height; ++y) {
            j += y > 0 ? ", [" : "[";
            for (int x = 0; x < lvl.width; ++x) {
                if (x > 0)
                    j += ", ";
                appendNumber(j, lvl.cell(x, y).brightness);
            }
            j += "]";
        }
        j += "], ";
        key("cornerLight");
        j += "[";
        if (lvl.width > 0 && lvl.height > 0) {
            for (int cy = 0; cy <= lvl.height; ++cy) {
                j += cy > 0 ? ", [" : "[";
                for (int cx = 0; cx <= lvl.width; ++cx) {
                    if (cx > 0)
                        j += ", ";
                    appendNumber(j, lvl.corner(cx, cy));
                }
                j += "]";
            }
        }
        j += "]}";
    }
    j += "}\n";
    return j;
}

}  // namespace world
