#pragma once

class Menu;

// What the player is looking at. Nothing stores it: currentScreen() reads it off the game's
// flags, the active menu and the level's goal, and the screen's row says what follows.
enum class Screen { Title, Help, Playing, GoalReached, GameCompleted, Paused };

// Who gets a key press once F, I, M and F11 have had their turn.
enum class KeyTarget {
    CloseHelp,  // any other key closes the help; F, I, M and F11 go on to the menu underneath
    Menu,       // the active menu's keyPressed
    Play,       // pause, Enter once the goal is reached, the camera
};

struct ScreenRow {
    Screen screen;
    const char* name;
    const Menu* menu;  // the menu this screen shows, when it is a menu's screen
    bool freezesTime;
    bool drawsLevel;
    bool drawsHud;
    bool drawsMenu;
    bool drawsTitleTexts;
    bool drawsHelp;
    KeyTarget keys;
};

Screen currentScreen();
const ScreenRow& screenRow(Screen screen);
inline const ScreenRow& shownScreen() {
    return screenRow(currentScreen());
}
// True while the level being played is the last shipped one.
bool onLastLevel();
// A level past the shipped ones (the workshop's), which ends in the title when won.
bool onExtraLevel();
