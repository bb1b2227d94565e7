// What the menus ask of the game, done on the game's records.
#include "app/game.h"
#include "menus/menu.h"

namespace {

class GameMenus : public MenuHost {
  public:
    void show(Menu* menu) override { game.activeMenu = menu; }
    void play() override {
        // With no levels listed there is nothing to start: stay on the title screen.
        if (levelList.size() == 0) {
            return;
        }
        game.activeMenu = nullptr;
        goToLevel(0);
    }
    void showHelp() override { game.helpShown = true; }
    void restartLevel() override { goToLevel(game.levelIndex); }
    void returnToTitle() override { ::returnToTitle(); }
    void quit() override { game.quitRequested = true; }
};

}  // namespace

MenuHost& menuHost() {
    static GameMenus host;
    return host;
}
