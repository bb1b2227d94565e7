// The menus and the game flow they drive, through the key callback, without graphics.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/game.h"
#include "app_support.h"
#include "level/level.h"
#include "menu_choice.h"
#include "menus/menu.h"
#include "platform/keys.h"

namespace {

enum class Active { None, Main, Pause };

const char* name(Active a) {
    return a == Active::None ? "none" : a == Active::Main ? "main menu" : "pause menu";
}

// Maps the global menu pointer to a value that a case can state and a failure message can name.
Active activeNow() {
    if (game.activeMenu == &mainMenu) {
        return Active::Main;
    }
    if (game.activeMenu == &pauseMenu) {
        return Active::Pause;
    }
    // A pointer to some other menu fails the test here instead of passing as no menu.
    EXPECT_EQ(game.activeMenu, nullptr);
    return Active::None;
}

enum class Start { Title, Playing, Paused, GoalReached };

struct After {
    Active active;
    const char* selected;  // the active menu's highlighted item; ignored with none
    int levelIndex;
    bool quit = false;
    bool help = false;
};

// A key pressed, or a menu item chosen by its label (menu_test::choose), or only
// highlighted (Highlight).
struct Press {
    Press(int k) : key(k) {}
    Press(const char* item, bool enter = true) : choice(item), chosen(enter) {}
    int key = 0;
    const char* choice = nullptr;
    bool chosen = true;
};
Press Highlight(const char* item) {
    return Press(item, false);
}

struct FlowCase {
    const char* label;
    Start start;
    std::vector<Press> keys;
    After after;
    const char* mainSelectedBefore = "Play";  // the main menu's highlight when the case starts
};

class MenuFlowTest : public ::testing::TestWithParam<FlowCase> {
  protected:
    // The menus, game, level and level list are globals shared by the tests of this program, so
    // both SetUp and TearDown put them back.
    void SetUp() override {
        game = Game{};
        level.clear();
        level.goalReached = false;
        levelList = LevelList{};
        // No such pictures: every load fails quietly apart from its message.
        levelList.names = {"flow-a", "flow-b", "flow-c"};
        levelList.titles = {"A", "B", "C"};
        mainMenu.selected = 0;
        pauseMenu.selected = 0;
        // Swallows the messages of failed loads. gtest allows one capture of stdout at a time, so
        // TearDown must end this one before another test can begin its own.
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        testing::internal::GetCapturedStdout();
        game = Game{};
        level.clear();
        level.goalReached = false;
        levelList = LevelList{};
        mainMenu.selected = 0;
        pauseMenu.selected = 0;
    }
};

TEST_P(MenuFlowTest, KeysMoveBetweenScreens) {
    const FlowCase& c = GetParam();
    mainMenu.selected = mainMenu.indexOf(c.mainSelectedBefore);
    switch (c.start) {
        case Start::Title:
            mainMenu.activate();
            break;
        case Start::Playing:
            game.levelIndex = 1;
            break;
        case Start::Paused:
            game.levelIndex = 1;
            pauseMenu.activate();
            break;
        case Start::GoalReached:
            game.levelIndex = 1;
            level.goalReached = true;
            break;
    }
    for (const Press& p : c.keys) {
        if (p.choice != nullptr) {
            ASSERT_TRUE(p.chosen ? menu_test::choose(p.choice) : menu_test::highlight(p.choice));
        } else {
            menu_test::tap(p.key);
        }
    }
    const Active active = activeNow();
    EXPECT_EQ(active, c.after.active) << name(active) << " is active";
    if (active != Active::None) {
        EXPECT_EQ(game.activeMenu->selectedLabel(), c.after.selected);
    }
    EXPECT_EQ(game.levelIndex, c.after.levelIndex);
    EXPECT_EQ(game.quitRequested, c.after.quit);
    EXPECT_EQ(game.helpShown, c.after.help);
}

using namespace key;
// Short names keep a case on one line. Playing is G and Paused is S because a constant called P
// here would hide the key of that name.
constexpr Start T = Start::Title, G = Start::Playing, S = Start::Paused, R = Start::GoalReached;
constexpr Active None = Active::None, Main = Active::Main, Pause = Active::Pause;

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuFlowTest,
    ::testing::Values(
        // The main menu (moving the highlight: MenuKeys below).
        FlowCase{"main_p_changes_nothing", T, {Highlight("Help"), P}, {Main, "Help", 0}},
        FlowCase{"main_c_changes_nothing", T, {C}, {Main, "Play", 0}},
        FlowCase{"main_escape_quits", T, {Escape}, {Main, "Play", 0, true}},
        FlowCase{"main_escape_quits_from_any_item",
                 T,
                 {Highlight("Help"), Escape},
                 {Main, "Help", 0, true}},
        FlowCase{"main_play_starts_level_one", T, {"Play"}, {None, "", 0}},
        FlowCase{"main_help", T, {"Help"}, {Main, "Help", 0, false, true}},
        FlowCase{"main_escape_closes_help_only", T, {"Help", Escape}, {Main, "Help", 0}},
        FlowCase{"main_exit", T, {"Exit"}, {Main, "Exit", 0, true}},
        FlowCase{"main_keypad_enter_does_nothing", T, {KeypadEnter}, {Main, "Play", 0}},
        FlowCase{
            "main_keypad_enter_on_exit", T, {Highlight("Exit"), KeypadEnter}, {Main, "Exit", 0}},

        // Opening the pause menu from play.
        FlowCase{"play_escape_pauses", G, {Escape}, {Pause, "Continue", 1}},
        FlowCase{"play_p_pauses", G, {P}, {Pause, "Continue", 1}},
        FlowCase{"play_enter_before_goal_does_nothing", G, {Enter}, {None, "", 1}},
        FlowCase{"goal_enter_moves_on", R, {Enter}, {None, "", 2}},
        FlowCase{"goal_keypad_enter_does_nothing", R, {KeypadEnter}, {None, "", 1}},
        FlowCase{"goal_escape_pauses", R, {Escape}, {Pause, "Continue", 1}},

        // The pause menu.
        FlowCase{"pause_escape_resumes", S, {Escape}, {None, "", 1}},
        FlowCase{"pause_p_resumes", S, {P}, {None, "", 1}},
        FlowCase{"pause_p_on_restart_chooses_nothing", S, {Highlight("Restart"), P}, {None, "", 1}},
        FlowCase{"pause_p_on_quit_chooses_nothing", S, {Highlight("Quit"), P}, {None, "", 1}},
        FlowCase{"pause_c_does_nothing", S, {C}, {Pause, "Continue", 1}},
        FlowCase{"pause_keypad_enter_does_nothing",
                 S,
                 {Highlight("Restart"), KeypadEnter},
                 {Pause, "Restart", 1}},
        FlowCase{"pause_continue", S, {"Continue"}, {None, "", 1}},
        FlowCase{"pause_restart_keeps_the_level", S, {"Restart"}, {None, "", 1}},
        FlowCase{"pause_quit_to_title", S, {"Quit"}, {Main, "Play", 1}},
        FlowCase{"pause_quit_keeps_main_highlight", S, {"Quit"}, {Main, "Exit", 1}, "Exit"},
        FlowCase{"pause_reopens_on_continue",
                 S,
                 {Highlight("Quit"), Escape, Escape},
                 {Pause, "Continue", 1}},
        FlowCase{
            "pause_reopens_on_continue_after_restart", S, {"Restart", P}, {Pause, "Continue", 1}},

        // Whole round trips.
        FlowCase{"play_pause_quit_shows_play", T, {"Play", Escape, "Quit"}, {Main, "Play", 0}},
        FlowCase{"play_pause_quit_escape_ends",
                 T,
                 {"Play", Escape, "Quit", Escape},
                 {Main, "Play", 0, true}},
        FlowCase{"help_then_play", T, {"Help", Down, "Play"}, {None, "", 0}}),
    [](const ::testing::TestParamInfo<FlowCase>& p) { return p.param.label; });

// The arrows move the highlight of every menu, wrapping at both ends: Up and Left back,
// Down and Right on.
class MenuKeys : public app_test::GameTest {};

TEST_F(MenuKeys, ArrowsMoveTheHighlightAndWrapInEveryMenu) {
    for (Menu* menu : {static_cast<Menu*>(&mainMenu), static_cast<Menu*>(&pauseMenu)}) {
        SCOPED_TRACE(menu->title);
        const int n = static_cast<int>(menu->items.size());
        ASSERT_GE(n, 2);
        menu->activate();
        menu->selected = 0;
        menu_test::tap(Up);
        EXPECT_EQ(menu->selected, n - 1) << "Up from the first item wraps to the last";
        menu_test::tap(Down);
        EXPECT_EQ(menu->selected, 0) << "Down from the last item wraps to the first";
        menu_test::tap(Right);
        EXPECT_EQ(menu->selected, 1);
        menu_test::tap(Left);
        EXPECT_EQ(menu->selected, 0);
        for (int i = 0; i < n; ++i) {
            menu_test::tap(Down);
        }
        EXPECT_EQ(menu->selected, 0) << "as many Downs as items come round";
        EXPECT_EQ(game.activeMenu, menu);
        menu->selected = 0;
    }
}

// Enter does what the highlighted item carries, whatever its place; an item list of a
// menu made here shows it.
TEST_F(MenuKeys, EnterRunsTheHighlightedItemsAction) {
    std::vector<std::string> ran;
    auto record = [&ran](const char* label) {
        return [&ran, label](MenuHost&) { ran.push_back(label); };
    };
    Menu menu("Test", {{"A", record("A")}, {"B", record("B")}, {"C", record("C")}});
    menu.activate();
    for (int key : {Enter, Down, Down, Enter, Up, KeypadEnter, Enter}) {
        menu_test::tap(key);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"A", "C", "B"}));
    game.activeMenu = nullptr;
}

// Restart and Quit go back to the files: whatever happened in the level is thrown away.
class PauseChoicesTest : public app_test::GameTest {
  protected:
    static void tap(int k) { menu_test::tap(k); }
};

TEST_F(PauseChoicesTest, RestartReloadsTheLevelFromItsFileAndQuitLoadsTheTitle) {
    // Cell rows, y = 0 first; the breakable wall is cell (2, 1).
    writeMap("title", world_test::mapFromCells({"########", "#L....L#", "#......#", "########"}));
    writeMap("first", world_test::mapFromCells({"....", "..P.", "....", "...."}, 80, 9, 9));
    writeMap("second", world_test::mapFromCells({"....", ".Pb.", "....", "...."}, 60, 4, 1));
    levelList = LevelList{};
    levelList.names = {"first", "second"};
    levelList.titles = {"First", "Second"};
    mainMenu.selected = 0;
    mainMenu.activate();
    ASSERT_TRUE(menu_test::choose("Play"));
    ASSERT_EQ(game.activeMenu, nullptr);
    ASSERT_EQ(game.levelIndex, 0);
    level.goalReached = true;
    tap(Enter);  // on to the second level
    ASSERT_EQ(game.levelIndex, 1);
    ASSERT_NE(level.player, nullptr);
    const std::size_t loadedEntities = level.entities.size();

    // What play does to a level: a wall blown away, bombs used, a light set down, the goal.
    level.cell(2, 1).wall = false;
    level.cell(2, 1).breakable = false;
    level.player->bombs = 0;
    level.player->x += 0.3f;
    level.entities.push_front(new Entity());
    level.goalReached = true;

    tap(Escape);
    ASSERT_TRUE(menu_test::choose("Restart"));
    EXPECT_EQ(game.activeMenu, nullptr);
    EXPECT_EQ(game.levelIndex, 1);
    EXPECT_TRUE(level.cell(2, 1).wall && level.cell(2, 1).breakable);
    ASSERT_NE(level.player, nullptr);
    EXPECT_EQ(level.player->bombs, 4);
    EXPECT_EQ(level.player->lights, 1);
    EXPECT_EQ(level.player->x, 1.5f);
    EXPECT_EQ(level.entities.size(), loadedEntities);
    EXPECT_FALSE(level.goalReached);
    EXPECT_EQ(level.goalPercent, 60);

    tap(P);
    ASSERT_TRUE(menu_test::choose("Quit"));
    EXPECT_EQ(game.activeMenu, &mainMenu);
    EXPECT_EQ(mainMenu.selectedLabel(), "Play");
    EXPECT_EQ(level.width, 8);
    EXPECT_EQ(level.player, nullptr);
    EXPECT_EQ(game.levelIndex, 1);
    EXPECT_TRUE(world_test::capturedMessages().empty()) << world_test::capturedMessages();
}

TEST_F(PauseChoicesTest, AMissingLevelStillLeavesRestartAndQuit) {
    writeMap("title", world_test::mapFromCells({"....", "....", "....", "...."}));
    levelList = LevelList{};
    levelList.names = {"gone"};
    levelList.titles = {"Gone"};
    mainMenu.activate();
    ASSERT_TRUE(menu_test::choose("Play"));
    EXPECT_EQ(world_test::capturedMessages(), "Could not load map \"lvls/gone.tga\"");
    EXPECT_EQ(game.activeMenu, nullptr);
    tap(P);
    ASSERT_TRUE(menu_test::choose("Restart"));  // tries the file again
    EXPECT_EQ(world_test::capturedMessages(),
              "Could not load map \"lvls/gone.tga\"Could not load map \"lvls/gone.tga\"");
    EXPECT_EQ(game.activeMenu, nullptr);
    tap(Escape);
    ASSERT_TRUE(menu_test::choose("Quit"));
    EXPECT_EQ(game.activeMenu, &mainMenu);
    EXPECT_EQ(level.width, 4);
}

// The end-to-end tests choose items by name from tests/e2e/lib/menus.txt: it lists the
// game's menus as they are.
TEST(MenuItems, AreListedForTheEndToEndTestsAsTheGameHasThem) {
    std::ifstream file(BRIMVALE_FIXTURES "/../e2e/lib/menus.txt");
    ASSERT_TRUE(file) << "no menu list for the end-to-end tests";
    std::map<std::string, std::vector<std::string>> listed;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string menu;
        if (!(words >> menu) || menu[0] == '#') {
            continue;
        }
        for (std::string item; words >> item;) {
            listed[menu].push_back(item);
        }
    }
    for (const auto& [name, menu] : {std::pair<std::string, const Menu*>{"main", &mainMenu},
                                     std::pair<std::string, const Menu*>{"pause", &pauseMenu}}) {
        SCOPED_TRACE(name);
        std::vector<std::string> labels;
        for (const MenuItem& item : menu->items) {
            labels.push_back(item.label);
        }
        EXPECT_EQ(listed[name], labels);
    }
}

}  // namespace
