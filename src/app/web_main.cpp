// The game in a web page: the browser calls one pass of the main loop per animation frame.
// "Exit" ends the loop and tells the page through Module.onGameExit.

#include <GL/gl.h>
#include <emscripten.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/game.h"
#include "app/main_loop.h"
#include "app/recording.h"
#include "entities/entity.h"
#include "entities/player.h"
#include "level/level.h"
#include "level/level_list.h"
#include "map_format.h"
#include "menus/menu.h"
#include "platform/web/web.h"
#include "presentation/sound_bank.h"
#include "world/step.h"

// clang-format off
EM_JS(void, tellPageStarted, (), {
    if (Module.onGameStarted) Module.onGameStarted();
});
EM_JS(void, tellPageEnded, (), {
    if (Module.onGameExit) Module.onGameExit();
});
// clang-format on

namespace {

LoopState loopState;

class PlaySounds : public world::StepObserver {
  public:
    bool after(world::Step, const world::StepContext& done) override {
        playSounds(done.events);
        return true;
    }
};
int passCount = 0;
std::vector<unsigned char> frameCopy;

void pass() {
    runPass(loopState);
    ++passCount;
    if (game.quitRequested) {
        emscripten_cancel_main_loop();
        shutDownGame();
        tellPageEnded();
    }
}

}  // namespace

// What the page's tests and benchmark ask of the running game.
extern "C" {

EMSCRIPTEN_KEEPALIVE int brimvale_passes() {
    return passCount;
}
// 0 while playing, 1 the main menu, 2 the pause menu.
EMSCRIPTEN_KEEPALIVE int brimvale_menu() {
    return game.activeMenu == nullptr ? 0 : game.activeMenu == &mainMenu ? 1 : 2;
}
// The label of the active menu's highlighted item, "" with none; valid until the menus change.
EMSCRIPTEN_KEEPALIVE const char* brimvale_menu_item() {
    return game.activeMenu == nullptr ? "" : game.activeMenu->selectedLabel().c_str();
}
EMSCRIPTEN_KEEPALIVE int brimvale_help_shown() {
    return game.helpShown ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int brimvale_goal_reached() {
    return level.goalReached ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int brimvale_muted() {
    return game.soundMuted ? 1 : 0;
}
// The page's mute button, and its answer to the page being left.
EMSCRIPTEN_KEEPALIVE void brimvale_toggle_mute() {
    toggleMute();
}
EMSCRIPTEN_KEEPALIVE void brimvale_focus_lost() {
    focusLost();
}
EMSCRIPTEN_KEEPALIVE int brimvale_level_index() {
    return game.levelIndex;
}
EMSCRIPTEN_KEEPALIVE double brimvale_player_x() {
    return level.player != nullptr ? level.player->x : NAN;
}
EMSCRIPTEN_KEEPALIVE double brimvale_player_y() {
    return level.player != nullptr ? level.player->y : NAN;
}
EMSCRIPTEN_KEEPALIVE int brimvale_player_lights() {
    return level.player != nullptr ? level.player->lights : -1;
}
// GL's viewport, 0 to 3: x, y, width, height of the picture in the canvas.
EMSCRIPTEN_KEEPALIVE int brimvale_viewport(int i) {
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return i >= 0 && i < 4 ? v[i] : 0;
}
EMSCRIPTEN_KEEPALIVE int brimvale_level_count() {
    return static_cast<int>(levelList.size());
}
EMSCRIPTEN_KEEPALIVE unsigned brimvale_gl_error() {
    return glGetError();
}

// The workshop: a level source played from memory. It is compiled as brimvale-map compiles
// it, written where the loader reads maps and played as the last level of the list, recorded
// in memory. Returns "" or what is wrong with the source.
EMSCRIPTEN_KEEPALIVE const char* brimvale_play_source(const char* text) {
    static std::string answer;
    content::MapSource source;
    if (!content::parseSource(text != nullptr ? text : "", source, answer)) {
        return answer.c_str();
    }
    if (!content::writeFile("lvls/workshop.tga", content::encodeTga(content::compile(source)))) {
        answer = "the level could not be stored";
        return answer.c_str();
    }
    int index = -1;
    for (std::size_t i = 0; i < levelList.size(); ++i) {
        if (levelList.names[i] == "workshop") {
            index = static_cast<int>(i);
        }
    }
    if (index < 0) {
        index = static_cast<int>(levelList.size());
        levelList.names.push_back("workshop");
        levelList.titles.push_back("");
        game.extraLevels = 1;
    }
    levelList.titles[static_cast<std::size_t>(index)] = source.title;
    recording::recordInMemory(index);
    game.helpShown = false;
    goToLevel(index);
    answer.clear();
    return answer.c_str();
}
// The workshop level's keys since it last began ("" before the first).
EMSCRIPTEN_KEEPALIVE const char* brimvale_workshop_keys() {
    static std::string keys;
    keys = recording::keysInMemory();
    return keys.c_str();
}
// The title screen again, leaving the workshop level (its keys stay).
EMSCRIPTEN_KEEPALIVE void brimvale_leave_level() {
    returnToTitle();
}

// Stops the browser's loop and starts the title again at game time 0 with the clock in the
// caller's hands, as the desktop's frame tests run it.
EMSCRIPTEN_KEEPALIVE void brimvale_take_clock() {
    emscripten_pause_main_loop();
    platform::setManualClock(0.0);
    level.random.reset();
    game.helpShown = false;
    mainMenu.selected = 0;
    pauseMenu.selected = 0;
    level.load("title");
    primeLoop(loopState);
    mainMenu.activate();
}
// Passes on the caller's clock, each dt seconds after the one before.
EMSCRIPTEN_KEEPALIVE void brimvale_run_passes(int passes, double dt) {
    for (int i = 0; i < passes && !game.quitRequested; ++i) {
        platform::setManualClock(platform::backend().time() + dt);
        pass();
    }
}
// Loads level `index` of the list (-1: the title under the main menu) and lets it settle
// for `seconds` of game time, drawing nothing.
EMSCRIPTEN_KEEPALIVE void brimvale_show_level(int index, double seconds) {
    if (index < 0) {
        returnToTitle();
    } else {
        goToLevel(index);
    }
    level.random.reset();
    world::FixedSteps steps(level);
    PlaySounds sounds;
    for (double t = 0.0; t < seconds; t += kEntityStep) {
        steps.step({}, &sounds);
    }
}
// One frame drawn now, on whatever clock is in use, without game time passing.
EMSCRIPTEN_KEEPALIVE void brimvale_draw_frame() {
    drawFrame(loopState);
}
// The frame last drawn, bottom row first, 3 bytes a pixel; valid until the next call.
EMSCRIPTEN_KEEPALIVE const unsigned char* brimvale_read_frame(int width, int height) {
    frameCopy.assign(static_cast<std::size_t>(width) * height * 4, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frameCopy.data());
    for (std::size_t i = 0, j = 0; i < frameCopy.size(); i += 4, j += 3) {
        frameCopy[j] = frameCopy[i];
        frameCopy[j + 1] = frameCopy[i + 1];
        frameCopy[j + 2] = frameCopy[i + 2];
    }
    return frameCopy.data();
}

}  // extern "C"

int main() {
    platform::setBackend(platform::webBackend());
    platform::setSound(platform::webSound());
    pad::setSource(platform::webPads());
    // The page is the window: no full-screen mode switch.
    const char* argv[] = {"brimvale", "-window"};
    if (!startGame(2, argv, loopState)) {
        return 1;
    }
    tellPageStarted();
    emscripten_set_main_loop(pass, 0, 1);
    return 0;
}
