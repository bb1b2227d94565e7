#pragma once

// Menu items chosen by their labels, as a player does it: Down until the item is
// highlighted, then Enter, through the game's key callback.

#include <gtest/gtest.h>

#include <string>

#include "app/game.h"
#include "menus/menu.h"
#include "platform/keys.h"

namespace menu_test {

// Down presses that take `menu`'s highlight to the item `label`; -1 when there is none.
inline int downsTo(const Menu& menu, const std::string& label) {
    const int n = static_cast<int>(menu.items.size());
    const int to = menu.indexOf(label);
    return to < 0 ? -1 : ((to - menu.selected) % n + n) % n;
}

inline void tap(int key) {
    keyCallback(key, keyaction::Press);
    keyCallback(key, keyaction::Release);
}

// Highlights the active menu's item `label` with Down presses; false when no menu is open
// or it has no such item.
inline ::testing::AssertionResult highlight(const std::string& label) {
    const Menu* menu = game.activeMenu;
    if (menu == nullptr) {
        return ::testing::AssertionFailure() << "no menu open to choose \"" << label << "\"";
    }
    if (menu->indexOf(label) < 0) {
        return ::testing::AssertionFailure() << menu->title << " has no item \"" << label << "\"";
    }
    for (int downs = downsTo(*menu, label); downs > 0; --downs) {
        tap(key::Down);
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult choose(const std::string& label) {
    ::testing::AssertionResult found = highlight(label);
    if (found) {
        tap(key::Enter);
    }
    return found;
}

}  // namespace menu_test
