#pragma once

// What the command line asks for.
struct StartupSettings {
    int width = 800;
    int height = 600;
    bool fullscreen = true;
    bool cpuFriendly = false;
};

// Each argument is compared whole and case-sensitively with the four switches; others are
// ignored. The last size switch wins.
StartupSettings parseSwitches(int argc, const char* const* argv);

struct LoopState;

// The entry operation: start-up, the main loop, shutdown. Returns the exit status.
int brimvaleMain(int argc, const char* const* argv);
// Its two halves, for a host that runs the loop's passes itself (the browser): start-up up to
// the first pass, false (status 1, already shut down) when there is no window; and shutdown.
bool startGame(int argc, const char* const* argv, LoopState& state);
void shutDownGame();
// The drawing state start-up sets once, with the window's context current: face culling,
// textures, the perspective hint and the text size. The game, the frame benchmark, the
// contact sheet and the graphics tests all draw from it.
void setStartupDrawingState();
