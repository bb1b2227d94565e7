#include "app/main_loop.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "app/game.h"
#include "app/overlays.h"
#include "app/picture_area.h"
#include "app/recording.h"
#include "app/screens.h"
#include "entities/player.h"
#include "level/level.h"
#include "level/level_draw.h"
#include "menus/menu.h"
#include "platform/desktop.h"
#include "platform/signals.h"
#include "presentation/sound_bank.h"
#include "presentation/text.h"
#include "world/keys_file.h"

void primeLoop(LoopState& state) {
    world::requestStop(platform::quitSignal() != 0);
    level.clock = 0.0;
    level.tickCount = 0;
    const double now = platform::backend().time();
    state.entityTimer = kEntityStep;
    state.lightingTimer = kLightingStep;
    state.frameCount = 0;
    state.nextFpsUpdate = now + 1.0;
    state.lastTime = now;
}

namespace {

// The keys the world reads, as the keyboard holds them now.
world::KeySet heldOnKeyboard() {
    world::KeySet held;
    for (const keysfile::KeyName& k : keysfile::keyNames()) {
        if (platform::backend().keyHeld(k.code)) {
            held.insert(k.code);
        }
    }
    return held;
}

// Exit chosen, the window closed or a quit signal: no step of the pass runs after it.
bool quitAsked() {
    return game.quitRequested || platform::quitSignal() != 0 ||
           platform::backend().closeRequested();
}

// Key presses between two entity steps of one pass reach the game before the next step; a
// recording sees every step and the step's sounds play once it has run. A level left during
// the pass stops its recording at once.
class PollBetweenSteps : public world::StepObserver {
  public:
    explicit PollBetweenSteps(world::KeySet& held) : held_(held) {}
    bool after(world::Step step, const world::StepContext& done) override {
        if (world::StepObserver* r = recording::observer()) {
            r->after(step, done);
        }
        playSounds(done.events);
        return !quitAsked();
    }
    void between() override {
        platform::backend().pollEvents();
        held_ = heldOnKeyboard();
        if (quitAsked()) {
            world::requestStop();
        }
    }

  private:
    world::KeySet& held_;
};

}  // namespace

double advanceTime(LoopState& state) {
    platform::Backend& b = platform::backend();
    const double now = b.time();
    double dt = now - state.lastTime;
    state.lastTime = now;
    if (dt > kMaxPassTime) {
        dt = kMaxPassTime;
    }
    if (shownScreen().freezesTime) {
        dt = 0.0;
    }
    world::KeySet held = heldOnKeyboard();
    world::Events events;
    world::StepContext ctx{level, held, events};
    PollBetweenSteps poll(held);
    world::advance(ctx, state, dt, kEntityStep, &poll);
    return dt;
}

void setPerspectiveView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(4.0f / 3.0f), 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
}

void setFlatView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

void placeCamera() {
    // Level y runs along the GL z axis. Without a player the overview is used: for a 64 by 48
    // level the eye is at (32, 30, 6) and looks at (32, 0, 21).
    if (game.cameraMode == 1 && level.player != nullptr) {
        const double x = level.player->x;
        const double y = level.player->y;
        platform::gl::lookAt(x, 23.0, y - 6.0, x, 0.0, y - 1.0, 0.0, 1.0, 0.0);
    } else {
        const int halfW = level.width / 2;
        const int halfH = level.height / 2;
        platform::gl::lookAt(halfW, 30.0, halfH - 18.0, halfW, 0.0, halfH - 3.0, 0.0, 1.0, 0.0);
    }
}

namespace {

void drawScene(const ScreenRow& screen) {
    fitViewport();
    // glClear leaves the depth buffer alone while depth writes are off, so they are turned on
    // first.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    setPerspectiveView();
    placeCamera();
    if (screen.drawsLevel) {
        drawLevel(level);
    }

    setFlatView();
    if (screen.drawsHelp) {
        drawHelpScreen();
    }
    if (screen.drawsHud) {
        drawHud();
    }
    if (screen.drawsMenu && game.activeMenu != nullptr) {
        game.activeMenu->draw();
    }
    glColor3f(1.0f, 1.0f, 1.0f);
}

void drawFinish(const ScreenRow& screen) {
    if (game.showFps) {
        drawText(textFont, 4.0f, 566.0f, game.fpsText, false, false);
    }
    if (screen.drawsTitleTexts) {
        drawTitleTexts();
    }
    if (game.invertMode) {
        drawInversion();
    }
}

}  // namespace

void drawFrame(LoopState& state) {
    platform::Backend& b = platform::backend();
    // Without a graphics context (logic tests) the frame is counted and presented, not drawn.
    const bool graphics = b.hasGraphics();
    // Drawing reads the screen once: nothing between here and the swap changes it.
    const ScreenRow& screen = shownScreen();
    if (graphics) {
        drawScene(screen);
    }
    state.frameCount += 1;
    if (b.time() >= state.nextFpsUpdate) {
        char text[32];
        std::snprintf(text, sizeof text, "Fps: %d", state.frameCount);
        game.fpsText = text;
        state.frameCount = 0;
        state.nextFpsUpdate = b.time() + 1.0;
    }
    if (graphics) {
        drawFinish(screen);
    }
    const double swapStart = state.pacer ? b.time() : 0.0;
    b.swapBuffers();
    if (game.cpuFriendly) {
        b.sleep(0.001);
    }
    if (state.pacer) {
        const double wait = state.pacer->wait(swapStart, b.time());
        if (wait > 0.0) {
            b.sleep(wait);
            b.pollEvents();
        }
    }
}

void runPass(LoopState& state) {
    advanceTime(state);
    // A quit asked for during the steps ends the game without another frame.
    if (!quitAsked()) {
        drawFrame(state);
    }
    // A close from the window system or a quit signal ends the game as Exit would.
    if (quitAsked()) {
        game.quitRequested = true;
    }
}

void runMainLoop(LoopState& state) {
    while (!game.quitRequested) {
        runPass(state);
    }
}
