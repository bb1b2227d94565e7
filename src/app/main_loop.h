#pragma once

#include <optional>

#include "app/frame_pacer.h"
#include "world/step.h"

// State the main loop keeps for its whole run: the world's step timers and the frame counter.
struct LoopState : world::StepTimers {
    double lastTime = 0.0;
    int frameCount = 0;
    double nextFpsUpdate = 0.0;
    // Set when frames are paced to the display; unset, the loop runs flat out.
    std::optional<FramePacer> pacer;
};

using world::kEntityStep;
using world::kLightingStep;
constexpr double kMaxPassTime = 0.05;

// Resets the level clock and tick count and primes the timers from the library time now.
void primeLoop(LoopState& state);
// Advances game time for one pass: cap, freeze, the catch-up steps. Returns dt used.
double advanceTime(LoopState& state);
// Draws one frame and presents it (everything after the catch-up steps); when paced, sleeps
// to the frame's deadline and then polls, so keys pressed meanwhile reach the next pass.
void drawFrame(LoopState& state);
// One whole pass of the loop.
void runPass(LoopState& state);
// Passes until a quit is requested.
void runMainLoop(LoopState& state);

void setPerspectiveView();
void setFlatView();
// Places the camera for the current level and camera mode.
void placeCamera();
