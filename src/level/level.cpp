#include "level/level.h"

#include <cmath>

#include "entities/entity.h"
#include "entities/player.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "presentation/sound_bank.h"

Level level;
unsigned boardsTexture = 0;
unsigned stoneTexture = 0;
unsigned breakableTexture = 0;
unsigned flareTexture = 0;

Level::~Level() {
    clear();
}

bool Level::isWalkable(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && cell(x, y).isFloor();
}

void Level::clear() {
    cells.clear();
    cells.shrink_to_fit();
    cornerLight.clear();
    cornerLight.shrink_to_fit();
    width = 0;
    height = 0;
    while (!entities.empty()) {
        delete entities.front();
        entities.pop_front();
    }
    player = nullptr;
}

namespace {

// Texture names live for the whole run: created once, a failed load is not retried.
void ensureTexture(unsigned& name, const char* path) {
    if (name != 0) {
        return;
    }
    name = platform::genTexture();
    platform::bindTexture(name);
    platform::loadTexture2D(path, true);
    platform::setTextureFilters(true);
}

}  // namespace

bool Level::load(const std::string& name) {
    clear();
    const std::string path = "lvls/" + name + ".tga";
    platform::Image image;
    const bool read = platform::readImage(path, image);
    if (!read || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
        platform::message("Could not load map \"" + path + "\"");
        return false;
    }
    width = image.width;
    height = image.height;
    cells.assign(static_cast<std::size_t>(width) * height, Cell{});
    cornerLight.assign(static_cast<std::size_t>(width + 1) * (height + 1), 0.0f);
    litShare = 0.0f;
    goalReached = false;

    // Rows arrive bottom first and left to right; the picture's right edge is column 0.
    const unsigned char* p = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = width - 1; x >= 0; --x, p += 3) {
            const int red = p[0];
            const int green = p[1];
            const int blue = p[2];
            Cell& c = cell(x, y);
            c.noFloor = red == 0;
            c.wall = red > 100;
            c.breakable = red >= 101 && red <= 249;
            if (c.isFloor() && green == 255) {
                Player* pl = new Player();
                pl->x = x + 0.5f;
                pl->y = y + 0.5f;
                player = pl;
                entities.push_front(pl);
            } else if (c.isFloor() && green >= 64) {
                Entity* e = new Entity();
                e->x = x + 0.5f;
                e->y = y + 0.5f;
                e->light = green >= 128 ? (green - 127) / 127.0f : (green - 127) / 63.0f;
                entities.push_front(e);
            }
            if (x == width - 1) {
                goalPercent = blue;
            }
            if (x == width - 2 && player != nullptr) {
                player->bombs = blue;
            }
            if (x == width - 3 && player != nullptr) {
                player->lights = blue;
            }
        }
    }
    image = platform::Image();

    ensureTexture(boardsTexture, "gfx/boards.tga");
    ensureTexture(stoneTexture, "gfx/stone.tga");
    ensureTexture(breakableTexture, "gfx/breakable.tga");
    return true;
}

void Level::stepEntities() {
    // The successor is taken only after update(): updates insert at either end and the
    // player's suction erases other nodes.
    for (auto it = entities.begin(); it != entities.end();) {
        Entity* e = *it;
        e->update();
        if (e->dead) {
            delete e;
            it = entities.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

constexpr float kLightThreshold = 0.0001f;
constexpr float kLightRangeSquared = 225.0f;  // 15 cells
constexpr float kLightRange = 15.0f;
constexpr float kDirectFactor = 0.55f;
constexpr float kDiffusionFactor = 0.7f;
constexpr float kNewLightWeight = 0.25f;
constexpr float kOldLightWeight = 0.75f;
constexpr float kLitScale = 1.25f;
constexpr int kCheatBombs = 99;

}  // namespace

int Level::litPercent() const {
    return static_cast<int>(100.0f * litShare + 0.25f);
}

// The goal test and the skip-level chord, shared by both lighting steps.
void Level::checkGoal() {
    if (!goalReached && litPercent() >= goalPercent) {
        goalReached = true;
        if (player != nullptr) {
            playSound("sfx/win.wav");
        }
    }

    platform::Backend& keys = platform::backend();
    if (keys.keyHeld(key::F3) && keys.keyHeld(key::F10)) {
        goalReached = true;
        if (player != nullptr) {
            player->bombs = kCheatBombs;
        }
    }
}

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

    checkGoal();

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

bool Level::hasLineOfSight(float fromX, float fromY, float toX, float toY) const {
    const float dx = toX - fromX;
    const float dy = toY - fromY;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float n = 2.0f * d;
    if (!(n > 0.0f)) {
        return true;
    }
    const float stepX = dx * 0.5f / d;
    const float stepY = dy * 0.5f / d;
    const int startX = static_cast<int>(fromX);
    const int startY = static_cast<int>(fromY);
    const int endX = static_cast<int>(toX);
    const int endY = static_cast<int>(toY);
    float px = fromX;
    float py = fromY;
    int k = 0;
    do {
        const int tx = static_cast<int>(px);
        const int ty = static_cast<int>(py);
        if (!isWalkable(tx, ty) && !(tx == startX && ty == startY) && !(tx == endX && ty == endY)) {
            return false;
        }
        px += stepX;
        py += stepY;
        k += 1;
    } while (k < n);
    return true;
}
