#pragma once

#include <string>

class Menu;
struct Level;

// The one global game-state record of the shell. Nothing of it is kept between runs.
struct Game {
    Menu* activeMenu = nullptr;
    bool quitRequested = false;
    bool showFps = false;
    bool helpShown = false;
    bool invertUnlocked = false;
    bool invertMode = false;
    int cameraMode = 1;  // 1 follow camera, 0 overview camera
    bool soundEnabled = false;
    bool soundMuted = false;  // M: nothing is played until it is pressed again
    bool cpuFriendly = false;
    int levelIndex = 0;
    // Levels past the shipped ones at the end of the list (the browser's workshop level):
    // winning one completes nothing.
    int extraLevels = 0;
    unsigned helpTexture = 0;
    unsigned gradientTexture = 0;
    std::string fpsText = "Fps: n/a";
};

extern Game game;
// The level the game plays, for the whole run.
extern Level level;
