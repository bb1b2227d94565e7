// Drawn frames through the real window back end: a bare frame (clear and swap) beside the
// game's frame (level, HUD or title menu) on every shipped level. Needs a display; the
// window size is --size=WIDTHxHEIGHT (default 800x600), one size per run because textures
// and the font belong to the window's context.

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/game.h"
#include "app/main_loop.h"
#include "bench_support.h"
#include "entities/entity.h"
#include "entities/player.h"
#include "level/level.h"
#include "level/level_draw.h"
#include "level/stress_map.h"
#include "menus/menu.h"
#include "platform/desktop.h"
#include "presentation/text.h"
#include "world/step.h"

namespace {

void bareFrame(benchmark::State& state) {
    platform::Backend& b = platform::backend();
    for (auto _ : state) {
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        b.swapBuffers();
    }
}

// Three seconds of play with nobody at the keys: the level lit, the sources puffing.
void settle() {
    level.random.reset();
    world::FixedSteps steps(level);
    for (int i = 0; i < 300; ++i) {
        steps.step({});
    }
}

void drawFrames(benchmark::State& state) {
    LoopState loop;
    primeLoop(loop);
    for (auto _ : state) {
        drawFrame(loop);
    }
    state.counters["entities"] = static_cast<double>(level.entities.size());
}

// A shipped level after settling. The title map is shown under the main menu, every other
// level under the HUD.
void levelFrame(benchmark::State& state, std::string name) {
    if (!level.load(name)) {
        state.SkipWithError(("cannot load " + name).c_str());
        return;
    }
    settle();
    if (name == "title") {
        mainMenu.activate();
    } else {
        game.activeMenu = nullptr;
    }
    for (std::size_t i = 0; i < levelList.size(); ++i) {
        if (levelList.names[i] == name) {
            game.levelIndex = static_cast<int>(i);  // the HUD names the level
        }
    }
    drawFrames(state);
}

// The large map the lighting step is measured on, with a player, under the HUD; its cells
// drawn in culled runs as the game does, or plainly, one block per cell, as a reference.
void stressFrame(benchmark::State& state, int size, int lights, bool plain) {
    StressMapOptions options;
    options.size = size;
    options.lights = lights;
    options.player = true;
    buildStressMap(level, options);
    settle();
    game.activeMenu = nullptr;
    plainLevelDrawing = plain;
    drawFrames(state);
    plainLevelDrawing = false;
}

// Big maps cost what is on screen: the follow camera over the middle of a 256 x 256 stress
// map with lights, settled, and over a 4096 x 4096 map that repeats its cells and light field
// across every side with the entities moved onto the middle copy, so both frames show the
// very same cells.
constexpr int kViewTile = 256;

void repeatLevel(Level& lvl, int times) {
    const int w = lvl.width, h = lvl.height;
    const std::vector<Cell> cells = lvl.cells;
    const std::vector<float> corners = lvl.cornerLight;
    const int bigW = w * times, bigH = h * times;
    lvl.cells.resize(static_cast<std::size_t>(bigW) * bigH);
    lvl.cornerLight.resize(static_cast<std::size_t>(bigW + 1) * (bigH + 1));
    for (int y = 0; y < bigH; ++y) {
        for (int x = 0; x < bigW; ++x) {
            lvl.cells[static_cast<std::size_t>(y) * bigW + x] =
                cells[static_cast<std::size_t>(y % h) * w + x % w];
        }
    }
    for (int y = 0; y <= bigH; ++y) {
        for (int x = 0; x <= bigW; ++x) {
            lvl.cornerLight[static_cast<std::size_t>(y) * (bigW + 1) + x] =
                corners[static_cast<std::size_t>(y % h) * (w + 1) + x % w];
        }
    }
    lvl.width = bigW;
    lvl.height = bigH;
    const float shift = static_cast<float>(times / 2 * w);
    for (Entity* e : lvl.entities) {
        e->x += shift;
        e->y += shift;
    }
}

void viewFrame(benchmark::State& state, int size) {
    StressMapOptions options;
    options.size = kViewTile;
    options.lights = 100;
    options.player = true;
    buildStressMap(level, options);
    level.player->x = kViewTile / 2 + 0.5f;
    level.player->y = kViewTile / 2 + 0.5f;
    settle();
    repeatLevel(level, size / kViewTile);
    game.activeMenu = nullptr;
    game.cameraMode = 1;
    drawFrames(state);
}

void registerBigMapFrames(const std::string& size, std::vector<bench::Ratio>& ratios) {
    const std::string small = "frame/" + size + "/view/256";
    const std::string big = "frame/" + size + "/view/4096";
    benchmark::RegisterBenchmark(small.c_str(), viewFrame, 256)->UseRealTime();
    benchmark::RegisterBenchmark(big.c_str(), viewFrame, 4096)->UseRealTime();
    ratios.push_back({size + " 4096 map / 256 map, same cells on screen", big, small, 0.0, 1.5});
}

}  // namespace

int main(int argc, char** argv) {
    int width = 800, height = 600;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size=", 7) == 0) {
            if (std::sscanf(argv[i] + 7, "%dx%d", &width, &height) != 2 || width <= 0 ||
                height <= 0) {
                std::fprintf(stderr, "--size wants WIDTHxHEIGHT\n");
                return 1;
            }
        } else {
            args.push_back(argv[i]);
        }
    }
    const char* gameDir = std::getenv("BRIMVALE_GAME_DIR");
    if (chdir(gameDir != nullptr ? gameDir : BRIMVALE_GAME_DIR) != 0) {
        std::fprintf(stderr, "cannot enter the game directory\n");
        return 1;
    }

    // One raster thread unless told otherwise: with llvmpipe's own threads the figures
    // wander by a third between runs.
    setenv("LP_NUM_THREADS", "0", 0);

    // Start-up as the game does it, in a window of the asked size and without sound.
    platform::setBackend(platform::glfwBackend());
    platform::Backend& b = platform::backend();
    game.soundEnabled = false;
    if (!b.init() || !b.openWindow(width, height, false)) {
        std::fprintf(stderr, "no window: is DISPLAY set?\n");
        return 1;
    }
    int fbWidth = width, fbHeight = height;
    b.framebufferSize(fbWidth, fbHeight);
    glViewport(0, 0, fbWidth, fbHeight);
    // The font was opened before we entered the game directory, when the game would already
    // have been standing in it.
    textFont.open("gfx/Arialbd.ttf");
    setStartupDrawingState();
    levelList.read("lvls/levels.txt");
    std::printf("Renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string bare = "frame/" + size + "/bare";
    benchmark::RegisterBenchmark(bare.c_str(), bareFrame)->UseRealTime();
    std::vector<bench::Ratio> ratios;
    for (const std::string& name : bench::shippedLevels()) {
        const std::string full = "frame/" + size + "/level/" + name;
        benchmark::RegisterBenchmark(full.c_str(), levelFrame, name)->UseRealTime();
        ratios.push_back({size + " " + name + " / bare", full, bare, 0.0, 0.0});
    }
    const std::string stress = "frame/" + size + "/stress128/lights100";
    const std::string stressPlain = stress + "/plain-cells";
    benchmark::RegisterBenchmark(stress.c_str(), stressFrame, 128, 100, false)->UseRealTime();
    benchmark::RegisterBenchmark(stressPlain.c_str(), stressFrame, 128, 100, true)->UseRealTime();
    ratios.push_back({size + " stress128 / bare", stress, bare, 0.0, 0.0});
    // Culled runs against one block per cell: big maps stop paying for cells off screen.
    ratios.push_back(
        {size + " stress128 culled runs / plain cells", stress, stressPlain, 0.0, 0.6});

    registerBigMapFrames(size, ratios);

    const int status = bench::runAndSummarise(static_cast<int>(args.size()), args.data(), ratios);
    level.clear();
    b.terminate();
    return status;
}
