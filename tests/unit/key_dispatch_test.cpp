#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/game.h"
#include "app/recording.h"
#include "app/screens.h"
#include "app_support.h"
#include "level/level.h"
#include "menus/menu.h"
#include "platform/keys.h"

// Failed expectations name the screen.
void PrintTo(Screen s, std::ostream* os) {
    *os << screenRow(s).name;
}

namespace {

// The table fills this by position, so the order of the fields matters: {Screen::Playing, false,
// false, true} turns showFps on. Adding a field anywhere but at the end shifts the meaning of
// existing rows.
struct State {
    Screen screen = Screen::Playing;
    bool invertUnlocked = false;
    bool invertMode = false;
    bool showFps = false;
    int cameraMode = 1;
};

// Also filled by position, but in another order than State: showFps comes before invertMode, and
// there is no invertUnlocked. So {Screen::Help, false, true} expects invert mode on, while the
// same values in State would start with it on but still locked. Fields left out expect the
// starting defaults, which means a row also checks that the key changed nothing else.
struct Expect {
    Screen screen;
    bool showFps = false;
    bool invertMode = false;
    int cameraMode = 1;
    int levelIndex = 0;
    bool quitRequested = false;
};

struct DispatchCase {
    const char* label;
    State before;
    int key;
    // Press, Release or Repeat from keyaction.
    int action;
    Expect after;
};

// Test names carry the case; print only its label.
void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << c.label;
}

// The levels exist, so moving on really loads the next one and leaves the goal behind.
class KeyDispatchBase : public app_test::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        game.soundEnabled = false;
        levelList = LevelList{};
        levelList.names = {"one", "two", "three"};
        levelList.titles = {"One", "Two", "Three"};
        for (const std::string& name : levelList.names) {
            writeMap(name, world_test::mapFromCells({"....", ".P..", "....", "...."}));
        }
        mainMenu.selected = 0;
        pauseMenu.selected = 0;
    }
    void TearDown() override {
        levelList = LevelList{};
        GameTest::TearDown();
    }
};

// Sets the game's flags so that `screen` is shown.
void showScreen(Screen screen) {
    game.activeMenu = nullptr;
    switch (screen) {
        case Screen::Playing:
            break;
        case Screen::Title:
            game.activeMenu = &mainMenu;
            break;
        case Screen::Help:
            game.activeMenu = &mainMenu;
            game.helpShown = true;
            break;
        case Screen::GoalReached:
            level.goalReached = true;
            break;
        case Screen::GameCompleted:
            game.levelIndex = 2;
            level.goalReached = true;
            break;
        case Screen::Paused:
            game.activeMenu = &pauseMenu;
            break;
    }
}

class KeyDispatchTest : public KeyDispatchBase,
                        public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(KeyDispatchTest, ActsInOrder) {
    const DispatchCase& c = GetParam();
    const State& s = c.before;
    game.invertUnlocked = s.invertUnlocked;
    game.invertMode = s.invertMode;
    game.showFps = s.showFps;
    game.cameraMode = s.cameraMode;
    showScreen(s.screen);
    ASSERT_EQ(currentScreen(), s.screen);
    keyCallback(c.key, c.action);
    EXPECT_EQ(currentScreen(), c.after.screen);
    EXPECT_EQ(game.showFps, c.after.showFps);
    EXPECT_EQ(game.invertMode, c.after.invertMode);
    EXPECT_EQ(game.cameraMode, c.after.cameraMode);
    EXPECT_EQ(game.levelIndex, c.after.levelIndex);
    EXPECT_EQ(game.quitRequested, c.after.quitRequested);
}

using namespace keyaction;

// Two rows to read the table by: Enter after the goal expects {Playing, false, false, 1, 1}, so
// camera mode stays 1 and the level index goes from 0 to 1. Enter on the completed game expects
// {Title, false, true, 1, 2}: invert mode comes on and the index stays at 2 instead of running
// past the list.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDispatchTest,
    ::testing::Values(
        DispatchCase{"release_does_nothing", {Screen::Playing}, key::P, Release, {Screen::Playing}},
        DispatchCase{"repeat_counts_as_press", {Screen::Playing}, key::P, Repeat, {Screen::Paused}},
        DispatchCase{"f_over_help_keeps_help", {Screen::Help}, key::F, Press, {Screen::Help, true}},
        DispatchCase{"i_over_help_once_unlocked",
                     {Screen::Help, true, false},
                     key::I,
                     Press,
                     {Screen::Help, false, true}},
        DispatchCase{"i_before_unlock_closes_help", {Screen::Help}, key::I, Press, {Screen::Title}},
        DispatchCase{
            "escape_closes_only_help", {Screen::Help}, key::Escape, Press, {Screen::Title}},
        DispatchCase{"enter_closes_only_help", {Screen::Help}, key::Enter, Press, {Screen::Title}},
        DispatchCase{"escape_on_title_quits",
                     {Screen::Title},
                     key::Escape,
                     Press,
                     {Screen::Title, false, false, 1, 0, true}},
        DispatchCase{"c_in_menu_goes_to_menu", {Screen::Paused}, key::C, Press, {Screen::Paused}},
        DispatchCase{"p_on_title_changes_nothing", {Screen::Title}, key::P, Press, {Screen::Title}},
        DispatchCase{
            "escape_in_play_pauses", {Screen::Playing}, key::Escape, Press, {Screen::Paused}},
        DispatchCase{"p_in_pause_resumes", {Screen::Paused}, key::P, Press, {Screen::Playing}},
        DispatchCase{"enter_before_goal_does_nothing",
                     {Screen::Playing},
                     key::Enter,
                     Press,
                     {Screen::Playing}},
        DispatchCase{"enter_after_goal_advances",
                     {Screen::GoalReached},
                     key::Enter,
                     Press,
                     {Screen::Playing, false, false, 1, 1}},
        DispatchCase{"enter_when_completed_returns_to_title",
                     {Screen::GameCompleted},
                     key::Enter,
                     Press,
                     {Screen::Title, false, true, 1, 2}},
        DispatchCase{"keypad_enter_after_goal_does_nothing",
                     {Screen::GoalReached},
                     key::KeypadEnter,
                     Press,
                     {Screen::GoalReached}},
        DispatchCase{"c_toggles_camera",
                     {Screen::Playing},
                     key::C,
                     Press,
                     {Screen::Playing, false, false, 0}},
        DispatchCase{"c_toggles_camera_back",
                     {Screen::Playing, false, false, false, 0},
                     key::C,
                     Press,
                     {Screen::Playing, false, false, 1}},
        DispatchCase{"f_toggles_fps_off_in_play",
                     {Screen::Playing, false, false, true},
                     key::F,
                     Press,
                     {Screen::Playing, false}}),
    [](const ::testing::TestParamInfo<DispatchCase>& p) { return p.param.label; });

// M, F11 and a lost focus on every screen: M and F11 leave the screen as it is (the help
// too), a lost focus pauses play only.
TEST_F(KeyDispatchBase, MuteFullScreenAndFocusOnEveryScreen) {
    struct Case {
        Screen screen;
        Screen afterFocusLost;
    };
    const Case cases[] = {
        {Screen::Title, Screen::Title},          {Screen::Help, Screen::Help},
        {Screen::Playing, Screen::Paused},       {Screen::GoalReached, Screen::Paused},
        {Screen::GameCompleted, Screen::Paused}, {Screen::Paused, Screen::Paused},
    };
    keys.setFocusCallback(focusChanged);
    keys.openWindow(800, 600, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(screenRow(c.screen).name);
        game = Game{};
        game.soundEnabled = true;
        level.goalReached = false;
        sound.stops = 0;
        showScreen(c.screen);

        keyCallback(key::M, keyaction::Press);
        EXPECT_TRUE(game.soundMuted);
        EXPECT_EQ(sound.stops, 1);  // what still plays stops at once
        EXPECT_EQ(currentScreen(), c.screen);
        keyCallback(key::M, keyaction::Release);
        EXPECT_TRUE(game.soundMuted);
        keyCallback(key::M, keyaction::Press);
        EXPECT_FALSE(game.soundMuted);
        EXPECT_EQ(sound.stops, 1);

        keyCallback(key::F11, keyaction::Press);
        EXPECT_TRUE(keys.fullscreen());
        EXPECT_EQ(currentScreen(), c.screen);
        keyCallback(key::F11, keyaction::Press);
        EXPECT_FALSE(keys.fullscreen());
        int w = 0, h = 0;
        keys.framebufferSize(w, h);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);

        keys.setFocus(true);
        EXPECT_EQ(currentScreen(), c.screen);
        keys.setFocus(false);
        EXPECT_EQ(currentScreen(), c.afterFocusLost);
        if (c.afterFocusLost == Screen::Paused) {
            EXPECT_EQ(pauseMenu.selected, 0);  // opened as P opens it
        }
    }
}

// While muted, no sound is even asked of the sound back end; unmuted, they play again.
TEST_F(KeyDispatchBase, MutedGameStartsNoSound) {
    game.soundEnabled = true;
    playSound(world::Sound::Kick);
    ASSERT_EQ(sound.plays.size(), 1u);
    toggleMute();
    playSounds({{world::Sound::Kick}, {world::Sound::Light}});
    EXPECT_EQ(sound.plays.size(), 1u);
    toggleMute();
    playSound(world::Sound::Light);
    EXPECT_EQ(sound.plays.size(), 2u);
}

class LevelProgressionTest : public KeyDispatchBase {};

// The first completion both unlocks invert mode and switches it on; a later one must leave the
// player's choice alone. The single-event table cannot show this, as it needs two completions in
// one run.
TEST_F(LevelProgressionTest, LastLevelReturnsToTitleAndUnlocksInvertOnce) {
    game.levelIndex = 2;
    level.goalReached = true;
    EXPECT_EQ(currentScreen(), Screen::GameCompleted);
    keyCallback(key::Enter, keyaction::Press);
    EXPECT_EQ(game.activeMenu, &mainMenu);
    EXPECT_TRUE(game.invertUnlocked);
    EXPECT_TRUE(game.invertMode);
    EXPECT_EQ(game.levelIndex, 2);

    // The player turns invert mode off and completes the game again: it stays off.
    keyCallback(key::I, keyaction::Press);
    // The key works with the title menu open because the mode is unlocked by now.
    EXPECT_FALSE(game.invertMode);
    // Back to the end of the last level without playing it: the index is still 2, so closing the
    // menu and setting the goal flag is enough.
    game.activeMenu = nullptr;
    level.goalReached = true;
    keyCallback(key::Enter, keyaction::Press);
    EXPECT_EQ(game.activeMenu, &mainMenu);
    EXPECT_FALSE(game.invertMode);
}

// The browser's workshop level sits past the shipped ones: the last shipped level still
// completes the game, winning the workshop's completes nothing, and its keys stay in memory.
class ExtraLevelTest : public LevelProgressionTest {
  protected:
    void SetUp() override {
        LevelProgressionTest::SetUp();
        levelList.names.push_back("workshop");
        levelList.titles.push_back("Painted");
        writeMap("workshop", world_test::mapFromCells({"....", "..P.", "....", "...."}));
        game.extraLevels = 1;
        recording::recordInMemory(3);
    }
    void TearDown() override {
        recording::recordInMemory(-1);
        LevelProgressionTest::TearDown();
    }
};

TEST_F(ExtraLevelTest, TheLastShippedLevelStillCompletesTheGame) {
    goToLevel(2);
    EXPECT_EQ(recording::observer(), nullptr) << "only the workshop level is recorded";
    level.goalReached = true;
    EXPECT_EQ(currentScreen(), Screen::GameCompleted);
    keyCallback(key::Enter, keyaction::Press);
    EXPECT_EQ(game.activeMenu, &mainMenu);
    EXPECT_TRUE(game.invertUnlocked);
}

TEST_F(ExtraLevelTest, WinningTheWorkshopLevelReturnsToTheTitleAndKeepsItsKeys) {
    goToLevel(3);
    EXPECT_EQ(game.levelIndex, 3);
    EXPECT_NE(recording::observer(), nullptr) << "the workshop level is recorded in memory";
    level.goalReached = true;
    EXPECT_EQ(currentScreen(), Screen::GoalReached);
    keyCallback(key::Enter, keyaction::Press);
    EXPECT_EQ(game.activeMenu, &mainMenu);
    EXPECT_FALSE(game.invertUnlocked);
    EXPECT_FALSE(game.invertMode);
    EXPECT_EQ(recording::observer(), nullptr) << "leaving the level ends its recording";
    const std::string recorded = recording::keysInMemory();
    EXPECT_EQ(recorded.rfind("# Painted, recorded in the workshop", 0), 0u) << recorded;
    EXPECT_NE(recorded.find("\ntick "), std::string::npos)
        << "a recording of the game: " << recorded;
}

// With entry 0 selected, Enter asks to play, but there is no level to load. The menu must stay
// open and the index must not move.
TEST_F(LevelProgressionTest, PlayWithEmptyListStaysOnTitle) {
    levelList = LevelList{};
    game.activeMenu = &mainMenu;
    keyCallback(key::Enter, keyaction::Press);
    EXPECT_EQ(game.activeMenu, &mainMenu);
    EXPECT_EQ(game.levelIndex, 0);
}

}  // namespace
