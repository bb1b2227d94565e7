#pragma once

#include <string>
#include <vector>

// A heading over a list of items, one highlighted; the active menu gets the key presses.
class Menu {
  public:
    std::string title;
    std::vector<std::string> items;
    int selected = 0;

    explicit Menu(std::string menuTitle) : title(std::move(menuTitle)) {}
    virtual ~Menu() = default;
    virtual void keyPressed(int key);
    virtual void draw();
    virtual void activate();
};

class MainMenu : public Menu {
  public:
    MainMenu();
    void keyPressed(int key) override;
};

class PauseMenu : public Menu {
  public:
    PauseMenu();
    void keyPressed(int key) override;
    void activate() override;
};

extern MainMenu mainMenu;
extern PauseMenu pauseMenu;
