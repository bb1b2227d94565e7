#include "app/screens.h"

#include "app/game.h"
#include "level/level.h"
#include "menus/menu.h"

namespace {

// One row per screen. A new menu is its class and a row here naming it.
const ScreenRow kScreens[] = {
    // screen, name, menu, freezes, level, HUD, menu, title texts, help, keys
    {Screen::Title, "Title", &mainMenu, false, true, false, true, true, false, KeyTarget::Menu},
    {Screen::Help, "Help", nullptr, true, false, false, false, true, true, KeyTarget::CloseHelp},
    {Screen::Playing, "Playing", nullptr, false, true, true, false, false, false, KeyTarget::Play},
    {Screen::GoalReached, "GoalReached", nullptr, false, true, true, false, false, false,
     KeyTarget::Play},
    {Screen::GameCompleted, "GameCompleted", nullptr, false, true, true, false, false, false,
     KeyTarget::Play},
    {Screen::Paused, "Paused", &pauseMenu, true, true, true, true, false, false, KeyTarget::Menu},
};

}  // namespace

bool onLastLevel() {
    return static_cast<std::size_t>(game.levelIndex) + 1 + game.extraLevels == levelList.size();
}

bool onExtraLevel() {
    return static_cast<std::size_t>(game.levelIndex) + game.extraLevels >= levelList.size();
}

Screen currentScreen() {
    // The help picture covers whatever lies beneath it.
    if (game.helpShown) {
        return Screen::Help;
    }
    if (game.activeMenu != nullptr) {
        for (const ScreenRow& row : kScreens) {
            if (row.menu == game.activeMenu) {
                return row.screen;
            }
        }
        // A menu without a row of its own holds the game like the pause menu.
        return Screen::Paused;
    }
    if (!level.goalReached) {
        return Screen::Playing;
    }
    return onLastLevel() ? Screen::GameCompleted : Screen::GoalReached;
}

const ScreenRow& screenRow(Screen screen) {
    for (const ScreenRow& row : kScreens) {
        if (row.screen == screen) {
            return row;
        }
    }
    return kScreens[0];
}
