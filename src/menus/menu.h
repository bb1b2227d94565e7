#pragma once

#include <functional>
#include <string>
#include <vector>

class Menu;

// What a menu may ask of the game: the menus know nothing else of it. The shell implements
// it (src/app/menu_host.cpp); menuHost() is that implementation.
class MenuHost {
  public:
    virtual ~MenuHost() = default;
    // `menu` becomes the active one and gets the key presses; null closes the menus.
    virtual void show(Menu* menu) = 0;
    // Back to play.
    void close() { show(nullptr); }
    // The first level of the list; with none listed, nothing happens.
    virtual void play() = 0;
    virtual void showHelp() = 0;
    // The level being played, loaded afresh from its file.
    virtual void restartLevel() = 0;
    virtual void returnToTitle() = 0;
    virtual void quit() = 0;
};

MenuHost& menuHost();

// One line of a menu: its label and what choosing it asks of the game.
struct MenuItem {
    std::string label;
    std::function<void(MenuHost&)> action;
};

// A heading over a list of items, one highlighted; the active menu gets the key presses.
// Enter chooses the highlighted item.
class Menu {
  public:
    std::string title;
    std::vector<MenuItem> items;
    int selected = 0;

    Menu(std::string menuTitle, std::vector<MenuItem> menuItems)
        : title(std::move(menuTitle)), items(std::move(menuItems)) {}
    virtual ~Menu() = default;
    virtual void keyPressed(int key);
    virtual void draw();
    virtual void activate();
    // The item labelled `label`, or -1.
    int indexOf(const std::string& label) const;
    const std::string& selectedLabel() const;
};

class MainMenu : public Menu {
  public:
    MainMenu();
    // Escape ends the game from the title screen.
    void keyPressed(int key) override;
};

class PauseMenu : public Menu {
  public:
    PauseMenu();
    // P resumes as Escape does; opened, it shows "Continue" highlighted.
    void keyPressed(int key) override;
    void activate() override;
};

extern MainMenu mainMenu;
extern PauseMenu pauseMenu;
