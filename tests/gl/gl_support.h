#pragma once

// Shared by the graphics tests: one hidden window for the whole binary, a scratch game
// directory with generated pictures, frame read-back and golden-image comparison.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/scripted.h"

namespace gltest {

// The scripted back end with its hidden 800 x 600 window, installed for every test.
platform::ScriptedBackend& backend();
// The scratch working directory (holds gfx/ and lvls/); tests run inside it.
const std::string& workDir();

// Game, level, menus, list and the flat view back to a fresh start; textures stay made.
void resetWorld();

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // bottom row first

    std::array<int, 3> at(int x, int y) const;
    // Whether any pixel in the box (inclusive, window coordinates) satisfies the test.
    bool any(int x0, int y0, int x1, int y1,
             const std::function<bool(const std::array<int, 3>&)>& test) const;
    int count(int x0, int y0, int x1, int y1,
              const std::function<bool(const std::array<int, 3>&)>& test) const;
};

Frame readFrame();
bool writePng(const std::string& path, const Frame& frame);
bool readPng(const std::string& path, Frame& frame);

// Compares with tests/golden/<name>.png, allowing `tolerance` per channel and a few stray
// pixels. On failure writes <name>.actual.png and <name>.diff.png into the test's output
// directory and returns a description. With BRIMVALE_REGEN_GOLDEN set, rewrites the golden.
std::string compareGolden(const std::string& name, const Frame& frame, int tolerance = 24);

// 24-bit uncompressed TGA, rows bottom-up; pixel(x, y) gives red, green, blue.
void writeTga(const std::string& path, int width, int height,
              const std::function<std::array<unsigned char, 3>(int, int)>& pixel);

// A map picture from rows of text, top row first, left column first. Characters:
// '#' stone wall, '+' breakable wall, '.' floor, ' ' void, '@' player start,
// '*' light, '-' darkness source. goal, bombs and lights go in the top-left pixels' blue.
void writeMap(const std::string& name, const std::vector<std::string>& rows, int goal,
              int bombs = 10, int lights = 5);

// Fills `level` directly from the same rows (no picture), corners all at `light`.
void fillLevel(const std::vector<std::string>& rows, float light);

// The main loop's clock, driven by script: a pass after advancing dt seconds.
void runPasses(int passes, double dt);

}  // namespace gltest
