#pragma once

#include <string>

class Menu;

// The one global game-state record. Nothing of it is kept between runs. Plain values, no
// code: it sits in the world library because the sound bank reads its sound switch;
// everything else in it belongs to the shell.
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
    unsigned helpTexture = 0;
    unsigned gradientTexture = 0;
    std::string fpsText = "Fps: n/a";
};

extern Game game;
