/*
 * Turns key presses into menu choices. The base class moves the highlight and closes the menu on
 * Escape; the title and pause menus pass keys on to it, then act on Enter by the index of the
 * highlighted item. Their choices take effect through the shared game state, where a null
 * activeMenu means that no menu is open.
 */
#include "menus/menu.h"

#include "app/game.h"
#include "platform/keys.h"

MainMenu mainMenu;
PauseMenu pauseMenu;

void Menu::keyPressed(int key) {
    const int n = static_cast<int>(items.size());
    if (key == key::Escape) {
        game.activeMenu = nullptr;
    } else if (key == key::Up || key == key::Left) {
        // Wraps at both ends: with three items, Up from 0 gives 2 and Down from 2 gives 0.
        selected -= 1;
        if (selected < 0) {
            selected = n - 1;
        }
    } else if (key == key::Down || key == key::Right) {
        selected += 1;
        if (selected >= n) {
            selected = 0;
        }
    }
}

void Menu::activate() {
    game.activeMenu = this;
}

MainMenu::MainMenu() : Menu("Brimvale") {
    // The switch in keyPressed goes by these positions, so reorder both together.
    items = {"Play", "Help", "Exit"};
}

void MainMenu::keyPressed(int key) {
    // Must come before the base call, which would only close the menu.
    if (key == key::Escape) {
        game.quitRequested = true;
        return;
    }
    Menu::keyPressed(key);
    if (key != key::Enter) {
        return;
    }
    switch (selected) {
        case 0:
            // With no levels listed there is nothing to start: stay on the title screen.
            if (levelList.size() == 0) {
                return;
            }
            game.activeMenu = nullptr;
            goToLevel(0);
            break;
        case 1:
            game.helpShown = true;
            break;
        case 2:
            game.quitRequested = true;
            break;
        default:
            break;
    }
}

PauseMenu::PauseMenu() : Menu("Game paused") {
    items = {"Continue", "Restart", "Quit"};
}

void PauseMenu::activate() {
    // Pausing starts on Continue each time, not on the item chosen last.
    selected = 0;
    game.activeMenu = this;
}

void PauseMenu::keyPressed(int key) {
    if (key == key::P) {
        game.activeMenu = nullptr;
    }
    Menu::keyPressed(key);
    if (key != key::Enter) {
        return;
    }
    switch (selected) {
        case 0:
            game.activeMenu = nullptr;
            break;
        case 1:
            goToLevel(game.levelIndex);
            break;
        case 2:
            returnToTitle();
            break;
        default:
            break;
    }
}
