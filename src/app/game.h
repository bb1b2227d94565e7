#pragma once

#include <string>
#include <vector>

class Menu;

// The one global game-state record. Nothing of it is kept between runs.
struct Game {
    Menu* activeMenu = nullptr;
    bool quitRequested = false;
    bool showFps = false;
    bool helpShown = false;
    bool invertUnlocked = false;
    bool invertMode = false;
    int cameraMode = 1;  // 1 follow camera, 0 overview camera
    bool soundEnabled = false;
    bool cpuFriendly = false;
    int levelIndex = 0;
    unsigned helpTexture = 0;
    unsigned gradientTexture = 0;
    std::string fpsText = "Fps: n/a";
};

extern Game game;

// Level names and their display titles, read once from "lvls/levels.txt".
struct LevelList {
    std::vector<std::string> names;
    std::vector<std::string> titles;

    std::size_t size() const { return names.size(); }
    // Reads the pairs of lines of the file; a file that cannot be opened leaves the list empty.
    void read(const std::string& path);
    // The same rules on text already in memory.
    void parse(const std::string& text);
};

extern LevelList levelList;

// Every key press and release enters the game here.
void keyCallback(int key, int action);

void goToLevel(int index);
void returnToTitle();
void advanceLevel();
