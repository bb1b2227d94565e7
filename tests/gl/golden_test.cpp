// A few whole frames of the game on our own fixture maps and pictures, driven through the
// main loop with the scripted clock and keys, against the pictures in tests/golden.
// scripts/regen-golden rewrites those pictures; look at them before committing.

#include <gtest/gtest.h>

#include "../unit/menu_choice.h"
#include "app/game.h"
#include "fixture_data.h"
#include "gl_support.h"
#include "level/level.h"
#include "menus/menu.h"
#include "platform/keys.h"

namespace {

void press(int key) {
    gltest::backend().queueKey(key, keyaction::Press);
    gltest::backend().queueKey(key, keyaction::Release);
}

// Queues the presses that choose the active menu's item `label`: they arrive at the next
// poll, as a player's would.
void choose(const std::string& label) {
    ASSERT_NE(game.activeMenu, nullptr);
    const int downs = menu_test::downsTo(*game.activeMenu, label);
    ASSERT_GE(downs, 0) << "no item " << label;
    for (int i = 0; i < downs; ++i) {
        press(key::Down);
    }
    press(key::Enter);
}

}  // namespace

TEST(Golden, TitleHelpPlayPauseAndCompletion) {
    gltest::resetWorld();
    for (const fixtures::Map& map : fixtures::goldenMaps()) {
        fixtures::writeMap(gltest::workDir() + "/lvls", map);
    }
    for (const auto& [name, title] : fixtures::goldenLevelList()) {
        levelList.names.push_back(name);
        levelList.titles.push_back(title);
    }
    ASSERT_TRUE(level.load("title"));
    mainMenu.activate();
    gltest::runPasses(150, 0.01);
    EXPECT_EQ(gltest::compareGolden("title", gltest::readFrame()), "");

    choose("Help");
    gltest::runPasses(2, 0.01);
    ASSERT_TRUE(game.helpShown);
    EXPECT_EQ(gltest::compareGolden("help", gltest::readFrame()), "");

    press(key::Escape);  // closes the help screen only
    choose("Play");
    gltest::runPasses(2, 0.01);
    ASSERT_EQ(game.activeMenu, nullptr);
    // Walk left a little and set down a light, then let the light settle.
    gltest::backend().hold(key::Left);
    gltest::runPasses(40, 0.01);
    gltest::backend().release(key::Left);
    gltest::backend().hold(key::LeftAlt);
    gltest::runPasses(1, 0.01);
    gltest::backend().release(key::LeftAlt);
    gltest::runPasses(200, 0.01);
    EXPECT_EQ(gltest::compareGolden("level", gltest::readFrame()), "");

    press(key::Escape);
    gltest::runPasses(2, 0.01);
    ASSERT_EQ(game.activeMenu, &pauseMenu);
    EXPECT_EQ(gltest::compareGolden("pause", gltest::readFrame()), "");

    // The skip-level chord through both levels, onto the completion screen.
    press(key::Escape);
    gltest::backend().hold(key::F3);
    gltest::backend().hold(key::F10);
    gltest::runPasses(3, 0.01);
    ASSERT_TRUE(level.goalReached);
    press(key::Enter);
    gltest::runPasses(100, 0.01);
    gltest::backend().release(key::F3);
    gltest::backend().release(key::F10);
    ASSERT_EQ(game.levelIndex, 1);
    ASSERT_TRUE(level.goalReached);
    EXPECT_EQ(gltest::compareGolden("complete", gltest::readFrame()), "");
}
