#include "menus/menu.h"

#include "platform/keys.h"

MainMenu mainMenu;
PauseMenu pauseMenu;

void Menu::keyPressed(int key) {
    const int n = static_cast<int>(items.size());
    if (key == key::Escape) {
        menuHost().close();
    } else if (key == key::Up || key == key::Left) {
        selected -= 1;
        if (selected < 0) {
            selected = n - 1;
        }
    } else if (key == key::Down || key == key::Right) {
        selected += 1;
        if (selected >= n) {
            selected = 0;
        }
    } else if (key == key::Enter && selected >= 0 && selected < n) {
        items[static_cast<std::size_t>(selected)].action(menuHost());
    }
}

void Menu::activate() {
    menuHost().show(this);
}

int Menu::indexOf(const std::string& label) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].label == label) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const std::string& Menu::selectedLabel() const {
    static const std::string none;
    return selected >= 0 && static_cast<std::size_t>(selected) < items.size()
               ? items[static_cast<std::size_t>(selected)].label
               : none;
}

MainMenu::MainMenu()
    : Menu("Brimvale",
           {{"Play", &MenuHost::play}, {"Help", &MenuHost::showHelp}, {"Exit", &MenuHost::quit}}) {}

void MainMenu::keyPressed(int key) {
    if (key == key::Escape) {
        menuHost().quit();
        return;
    }
    Menu::keyPressed(key);
}

PauseMenu::PauseMenu()
    : Menu("Game paused", {{"Continue", &MenuHost::close},
                           {"Restart", &MenuHost::restartLevel},
                           {"Quit", &MenuHost::returnToTitle}}) {}

void PauseMenu::activate() {
    selected = 0;
    Menu::activate();
}

void PauseMenu::keyPressed(int key) {
    if (key == key::P) {
        menuHost().close();
    }
    Menu::keyPressed(key);
}
