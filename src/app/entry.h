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

// The entry operation: start-up, the main loop, shutdown. Returns the exit status.
int brimvaleMain(int argc, const char* const* argv);
