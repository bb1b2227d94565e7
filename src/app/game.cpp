#include "app/game.h"

#include "app/recording.h"
#include "app/screens.h"
#include "level/level.h"
#include "menus/menu.h"
#include "platform/keys.h"
#include "platform/platform.h"

void goToLevel(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= levelList.size()) {
        return;  // no such level: stay where we are
    }
    recording::levelLeft();
    game.levelIndex = index;
    level.load(levelList.names[static_cast<std::size_t>(index)]);
    recording::levelBegun(index);
    game.activeMenu = nullptr;
}

void returnToTitle() {
    recording::levelLeft();
    level.load("title");
    mainMenu.activate();
}

void advanceLevel() {
    if (onExtraLevel()) {
        returnToTitle();
        return;
    }
    if (!onLastLevel()) {
        goToLevel(game.levelIndex + 1);
        return;
    }
    returnToTitle();
    if (!game.invertUnlocked) {
        game.invertUnlocked = true;
        game.invertMode = true;
    }
}

namespace {

// Keys on the screens of play: the pause menu, moving on, the camera.
void playKeyPressed(int key) {
    if (key == key::Escape || key == key::P) {
        pauseMenu.activate();
        return;
    }
    if (key == key::Enter && level.goalReached) {
        advanceLevel();
        return;
    }
    if (key == key::C) {
        game.cameraMode = (game.cameraMode + 1) % 2;
    }
}

}  // namespace

void toggleMute() {
    game.soundMuted = !game.soundMuted;
    if (game.soundMuted && game.soundEnabled) {
        platform::sound().stopAll();
    }
}

void focusLost() {
    if (shownScreen().keys == KeyTarget::Play) {
        playKeyPressed(key::P);
    }
}

void focusChanged(bool focused) {
    if (!focused) {
        focusLost();
    }
}

void toggleFullscreen() {
    platform::backend().toggleFullscreen();
}

void keyCallback(int key, int action) {
    if (action == keyaction::Release) {
        return;
    }
    // F, I, M and F11 work on every screen, before the screen's own receiver.
    bool toggled = false;
    if (key == key::F) {
        game.showFps = !game.showFps;
        toggled = true;
    } else if (key == key::M) {
        toggleMute();
        toggled = true;
    } else if (key == key::F11) {
        toggleFullscreen();
        toggled = true;
    } else if (key == key::I && game.invertUnlocked) {
        game.invertMode = !game.invertMode;
        toggled = true;
    }
    switch (shownScreen().keys) {
        case KeyTarget::CloseHelp:
            if (!toggled) {
                game.helpShown = false;
                return;
            }
            [[fallthrough]];
        case KeyTarget::Menu:
            if (game.activeMenu != nullptr) {
                game.activeMenu->keyPressed(key);
            }
            return;
        case KeyTarget::Play:
            playKeyPressed(key);
            return;
    }
}
