#include "app/overlays.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>

#include "app/game.h"
#include "app/screens.h"
#include "entities/player.h"
#include "level/level.h"
#include "platform/platform.h"
#include "presentation/text.h"

namespace {

// The colour goes with every vertex: the browser's GL emulation loses a colour given once
// inside a glBegin block.
void segment(int left, int right, int y, int height, float red, float green) {
    if (left == right) {
        return;
    }
    const float top = static_cast<float>(y + height);
    const float bottom = static_cast<float>(y);
    const auto corner = [&](int x, float s, float t, float vy) {
        glColor3f(red, green, 0.0f);
        glTexCoord2f(s, t);
        glVertex2f(static_cast<float>(x), vy);
    };
    // The gradient repeats every 4 units across; t runs bottom to top.
    corner(left, 0.25f * left, 0.0f, bottom);
    corner(right, 0.25f * right, 0.0f, bottom);
    corner(right, 0.25f * right, 1.0f, top);
    corner(left, 0.25f * left, 1.0f, top);
}

// Green while the stock is ready again, growing in steps of 4; all red with none left.
int readiness(int stock, int cooldown) {
    return stock > 0 ? 100 - 4 * (cooldown / 4) : 0;
}

void hudText(float x, float y, const std::string& text) {
    drawText(textFont, x, y, text, true, false);
}

void centredText(float y, const std::string& text) {
    drawText(textFont, 400.0f, y, text, true, true);
}

}  // namespace

void drawBar(int x0, int x1, int x2, int x3, int y, int height) {
    if (game.gradientTexture == 0) {
        // A missing picture leaves the bars in plain colours; it is not tried again.
        game.gradientTexture = platform::genTexture();
        platform::bindTexture(game.gradientTexture);
        platform::loadTexture2D("gfx/grad.tga", false);
        platform::setTextureFilters(false);
    }
    platform::bindTexture(game.gradientTexture);
    glBegin(GL_QUADS);
    segment(x0, x1, y, height, 0.0f, 0.9f);
    segment(x1, x2, y, height, 0.9f, 0.0f);
    segment(x2, x3, y, height, 0.9f, 0.9f);
    glEnd();
}

void drawHud() {
    const Player* player = level.player;
    if (player == nullptr) {
        return;
    }
    glDisable(GL_BLEND);

    const int litX = 4 * static_cast<int>(level.litShare * 200 + 0.5);
    const int goalX = 8 * level.goalPercent;
    drawBar(0, litX, std::max(goalX, litX), 800, 0, 24);
    glColor3f(1.0f, 1.0f, 1.0f);
    // The goal test's own figure, so the number shown meets the goal exactly when it is met.
    const int litPercent = level.litPercent();
    hudText(
        4, 6,
        std::to_string(litPercent) + "% lit, " + std::to_string(level.goalPercent) + "% needed.");

    drawBar(0, readiness(player->lights, player->lightCooldown), 100, 100, 48, 24);
    glColor3f(1.0f, 1.0f, 1.0f);
    hudText(4, 54, "Lights: " + std::to_string(player->lights));

    drawBar(0, readiness(player->bombs, player->bombCooldown), 100, 100, 24, 24);
    glColor3f(1.0f, 1.0f, 1.0f);
    hudText(4, 30, "Bombs: " + std::to_string(player->bombs));

    if (level.goalReached) {
        if (onLastLevel()) {
            centredText(552, "Congratulations!");
            if (game.invertUnlocked) {
                centredText(504, "You've completed the game... again!");
            } else {
                centredText(536, "You've completed the game!");
                centredText(504, "The skip level cheat is F3+F10.");
                centredText(486, "Invert mode will be activated :)");
            }
            centredText(454, "Press Enter to continue.");
        } else {
            centredText(566, "Goal reached, press Enter to move on.");
        }
    }

    // A title runs on to the right and out of the view: only what can be seen of it is
    // converted and drawn, however long the level list made it. The game's font moves the
    // pen more than 3.8 units for any byte, so its first kilobyte ends far past the edge.
    constexpr std::size_t kTitleBytes = 1024;
    std::string text = onExtraLevel() ? "" : "Level " + std::to_string(game.levelIndex + 1) + ": ";
    if (game.levelIndex >= 0 && static_cast<std::size_t>(game.levelIndex) < levelList.size()) {
        text.append(levelList.titles[static_cast<std::size_t>(game.levelIndex)], 0, kTitleBytes);
    }
    text.resize(textFont.fittingLength(text, 800.0f - 4.0f));
    hudText(4, 582, text);
}

void drawHelpScreen() {
    if (game.helpTexture == 0) {
        game.helpTexture = platform::genTexture();
        platform::bindTexture(game.helpTexture);
        if (!platform::loadTexture2D("gfx/help.tga", false)) {
            platform::message("could not load help screen");
        }
        platform::setTextureFilters(false);
    }
    platform::bindTexture(game.helpTexture);
    glColor3f(1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    // 512 x 512, centred on the view, upright.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(144.0f, 44.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(656.0f, 44.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(656.0f, 556.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(144.0f, 556.0f);
    glEnd();
}

void drawTitleTexts() {
    glColor3f(1.0f, 1.0f, 1.0f);
    if (game.invertUnlocked) {
        centredText(28, "Toggle invert mode with I.");
    }
    drawText(textFont, 400.0f, 6.0f, "Brimvale - an original game by the Brimvale team", false,
             true);
}

void drawInversion() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(800.0f, 0.0f);
    glVertex2f(800.0f, 600.0f);
    glVertex2f(0.0f, 600.0f);
    glEnd();
    // Blending stays on: the next frame sets its own.
    glEnable(GL_TEXTURE_2D);
}
