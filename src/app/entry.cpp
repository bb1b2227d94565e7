#include "app/entry.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/game.h"
#include "app/main_loop.h"
#include "app/picture_area.h"
#include "app/recording.h"
#include "level/level.h"
#include "menus/menu.h"
#include "platform/platform.h"
#include "presentation/text.h"

StartupSettings parseSwitches(int argc, const char* const* argv) {
    StartupSettings s;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-window") == 0) {
            s.fullscreen = false;
        } else if (std::strcmp(arg, "-cpufriendly") == 0) {
            s.cpuFriendly = true;
        } else if (std::strcmp(arg, "-640") == 0) {
            s.width = 640;
            s.height = 480;
        } else if (std::strcmp(arg, "-1024") == 0) {
            s.width = 1024;
            s.height = 768;
        }
    }
    return s;
}

void setStartupDrawingState() {
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
#ifndef __EMSCRIPTEN__
    // WebGL always corrects for perspective and rejects the hint as an error.
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
#endif
    textFont.faceSize(16, 72);
}

bool startGame(int argc, const char* const* argv, LoopState& state) {
    const StartupSettings settings = parseSwitches(argc, argv);
    game.cpuFriendly = settings.cpuFriendly;
    recording::start(std::getenv("BRIMVALE_RECORD"));

    levelList.read("lvls/levels.txt");

    if (platform::sound().init(44100, 32)) {
        game.soundEnabled = true;
    }

    platform::Backend& b = platform::backend();
    if (!b.init()) {
        platform::message("Unable to init GL framework");
        return false;
    }
    if (!b.openWindow(settings.width, settings.height, settings.fullscreen)) {
        platform::message("Unable to find a suitable screen mode");
        b.terminate();
        return false;
    }

    // Paced only when asked (the installed launcher asks): run as is, the game runs flat out.
    if (pacingRequested(std::getenv("BRIMVALE_PACE"))) {
        b.setSwapInterval(1);
        state.pacer.emplace(b.refreshRate());
    }

    // The framebuffer, not the requested size: they differ on scaled displays and on
    // full screens of another shape.
    if (b.hasGraphics()) {
        fitViewport();
    }
    b.setKeyCallback(keyCallback);
    b.setFocusCallback(focusChanged);
    if (b.hasGraphics()) {
        setStartupDrawingState();
    }

    level.load("title");

    primeLoop(state);
    mainMenu.activate();
    return true;
}

void shutDownGame() {
    recording::levelLeft();
    platform::backend().terminate();
    if (game.soundEnabled) {
        platform::sound().close();
    }
}

int brimvaleMain(int argc, const char* const* argv) {
    LoopState state;
    if (!startGame(argc, argv, state)) {
        return 1;
    }
    runMainLoop(state);
    shutDownGame();
    return 0;
}
