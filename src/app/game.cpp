#include "app/game.h"

#include <fstream>
#include <sstream>

#include "level/level.h"
#include "menus/menu.h"
#include "platform/keys.h"

Game game;
LevelList levelList;

namespace {

// Reads lines the way a text stream does: a read at the end of the text finds nothing and
// stops further reads, and a read on a stopped stream leaves the line as it was.
struct LineReader {
    const std::string& text;
    std::size_t pos = 0;
    bool good = true;

    void getline(std::string& line) {
        if (!good) {
            return;
        }
        line.clear();
        if (pos >= text.size()) {
            good = false;
            return;
        }
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) {
            line.assign(text, pos, std::string::npos);
            pos = text.size();
            good = false;
        } else {
            line.assign(text, pos, lf - pos);
            pos = lf + 1;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
};

}  // namespace

void LevelList::parse(const std::string& text) {
    LineReader reader{text};
    std::string line;
    while (reader.good) {
        reader.getline(line);
        if (line.empty()) {
            continue;
        }
        names.push_back(line);
        reader.getline(line);
        titles.push_back(line);
    }
}

void LevelList::read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return;
    }
    std::ostringstream content;
    content << file.rdbuf();
    parse(content.str());
}

void goToLevel(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= levelList.size()) {
        return;  // no such level: stay where we are
    }
    game.levelIndex = index;
    level.load(levelList.names[static_cast<std::size_t>(index)]);
    game.activeMenu = nullptr;
}

void returnToTitle() {
    level.load("title");
    mainMenu.activate();
}

void advanceLevel() {
    if (static_cast<std::size_t>(game.levelIndex) + 1 < levelList.size()) {
        goToLevel(game.levelIndex + 1);
        return;
    }
    returnToTitle();
    if (!game.invertUnlocked) {
        game.invertUnlocked = true;
        game.invertMode = true;
    }
}

void keyCallback(int key, int action) {
    if (action == keyaction::Release) {
        return;
    }
    bool toggled = false;
    if (key == key::F) {
        game.showFps = !game.showFps;
        toggled = true;
    } else if (key == key::I && game.invertUnlocked) {
        game.invertMode = !game.invertMode;
        toggled = true;
    }
    if (!toggled && game.helpShown) {
        game.helpShown = false;
        return;
    }
    if (game.activeMenu != nullptr) {
        game.activeMenu->keyPressed(key);
        return;
    }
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
