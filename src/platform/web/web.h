#pragma once

#include "platform/platform.h"

// The browser's back ends.
namespace platform {

// Emscripten's GLFW 3 on the page's canvas, with a clock a test can take over.
Backend* webBackend();
// From now on the clock stands at the given time until set again.
void setManualClock(double seconds);

// Web Audio: every sound under "sfx/" decoded at start; output begins with the page's first
// key press or click, as browsers allow.
SoundBackend* webSound();

}  // namespace platform
