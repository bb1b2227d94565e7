#include "level/level.h"

#include <cmath>

#include "entities/entity.h"
#include "entities/player.h"
#include "level/map_codes.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "world/step.h"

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

// Takes ownership. The end is chosen now, so a particle's light must be set before the call;
// changing it later does not move it.
void Level::spawn(Entity* e) {
    if (e->joinsFront()) {
        entities.push_front(e);
    } else {
        entities.push_back(e);
    }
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

void Level::placeCell(int x, int y, const mapcodes::CellCode& code) {
    Cell& c = cell(x, y);
    c.noFloor = code.ground == mapcodes::Ground::Void;
    c.wall = code.ground == mapcodes::Ground::Breakable || code.ground == mapcodes::Ground::Stone;
    c.breakable = code.ground == mapcodes::Ground::Breakable;
    switch (code.object) {
        case mapcodes::Object::Player: {
            Player* pl = new Player();
            pl->x = x + 0.5f;
            pl->y = y + 0.5f;
            player = pl;
            spawn(pl);
            break;
        }
        case mapcodes::Object::Source: {
            Entity* e = new Entity();
            e->x = x + 0.5f;
            e->y = y + 0.5f;
            e->light = code.light;
            spawn(e);
            break;
        }
        case mapcodes::Object::None:
            break;
    }
    switch (code.setting) {
        case mapcodes::Setting::Goal:
            goalPercent = code.value;
            break;
        case mapcodes::Setting::Bombs:
            if (player != nullptr) {
                player->bombs = code.value;
            }
            break;
        case mapcodes::Setting::Lights:
            if (player != nullptr) {
                player->lights = code.value;
            }
            break;
        case mapcodes::Setting::None:
            break;
    }
}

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

    mapcodes::forEachCell(
        image.pixels.data(), width, height,
        [this](int x, int y, const mapcodes::CellCode& code) { placeCell(x, y, code); });
    image = platform::Image();

    ensureTexture(boardsTexture, "gfx/boards.tga");
    ensureTexture(stoneTexture, "gfx/stone.tga");
    ensureTexture(breakableTexture, "gfx/breakable.tga");
    return true;
}

void Level::stepEntities(world::StepContext& ctx) {
    // The successor is taken only after update(): updates insert at either end and the
    // player's suction erases other nodes.
    for (auto it = entities.begin(); it != entities.end();) {
        Entity* e = *it;
        e->update(ctx);
        if (e->dead) {
            delete e;
            it = entities.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

constexpr int kCheatBombs = 99;

}  // namespace

int Level::percentOf(float share) {
    // The cast drops the fraction, so the added 0.25 lifts 49.8 to 50 but leaves 49.7 at 49.
    return static_cast<int>(100.0f * share + 0.25f);
}

int Level::litPercent() const {
    return percentOf(litShare);
}

// The goal test and the skip-level chord, shared by both lighting steps.
void Level::checkGoal(world::StepContext& ctx) {
    if (!goalReached && litPercent() >= goalPercent) {
        goalReached = true;
        if (player != nullptr) {
            ctx.play(world::Sound::Win);
        }
    }

    if (ctx.held(key::F3) && ctx.held(key::F10)) {
        goalReached = true;
        if (player != nullptr) {
            player->bombs = kCheatBombs;
        }
    }
}

bool Level::hasLineOfSight(float fromX, float fromY, float toX, float toY) const {
    const float dx = toX - fromX;
    const float dy = toY - fromY;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Samples lie half a cell apart: from x 1.5 to 4.5 along a row d is 3, so six points are
    // tested, at 1.5, 2, 2.5, 3, 3.5 and 4.
    const float n = 2.0f * d;
    // Equal points see each other, and returning here avoids dividing by zero below.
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
        // The two end cells are exempt, so a ray may start or finish in a wall and still count as
        // clear.
        if (!isWalkable(tx, ty) && !(tx == startX && ty == startY) && !(tx == endX && ty == endY)) {
            return false;
        }
        px += stepX;
        py += stepY;
        k += 1;
    } while (k < n);
    return true;
}
