#pragma once

#include "platform/gamepad.h"
#include "platform/platform.h"

// The browser's back ends.
namespace platform {

// Emscripten's GLFW 3 on the page's canvas, with a clock a test can take over.
Backend* webBackend();
// The page's gamepads of the Gamepad API's "standard" mapping.
pad::PadSource* webPads();
// From now on the clock stands at the given time until set again.
void setManualClock(double seconds);

// Web Audio: every sound under "sfx/" decoded at start; output begins with the page's first
// key press or click, as browsers allow.
SoundBackend* webSound();

}  // namespace platform
