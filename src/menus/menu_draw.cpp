#include "menus/menu.h"

void Menu::draw() {}
