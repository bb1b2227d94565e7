// The world steps: the lighting step (literal and fast) on every shipped level and on
// generated stress maps, and the entity step around a bomb's burst.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "entities/breaker.h"
#include "entities/entity.h"
#include "entities/player.h"
#include "level/level.h"
#include "level/stress_map.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "world/step.h"

namespace {

Level level;

enum class Step { Literal, Fast };

void lightingStep(Step which) {
    if (which == Step::Literal) {
        level.stepLightingReference();
    } else {
        level.stepLighting();
    }
}

// The level as it stands after loading; a few steps first so the fast step's cache is warm
// and the light field is not all zero.
void lightingOnLevel(benchmark::State& state, Step which, std::string name) {
    if (!level.load(name)) {
        state.SkipWithError(("cannot load " + name).c_str());
        return;
    }
    for (int i = 0; i < 5; ++i) {
        lightingStep(which);
    }
    for (auto _ : state) {
        lightingStep(which);
    }
}

void lightingOnStressMap(benchmark::State& state, Step which, int size, int lights) {
    StressMapOptions options;
    options.size = size;
    options.lights = lights;
    buildStressMap(level, options);
    for (int i = 0; i < 5; ++i) {
        lightingStep(which);
    }
    for (auto _ : state) {
        lightingStep(which);
    }
}

void entityStep() {
    const world::KeySet none;
    world::Events events;
    world::StepContext ctx{level, none, events};
    world::entityStep(ctx);
}

using Clock = std::chrono::steady_clock;

// The same map with the player walking along an open row at its pace (0.1 cells per lighting
// step), so its light is found afresh in every step while the static lights keep theirs.
void lightingWithWalker(benchmark::State& state, Step which, int size, int lights) {
    StressMapOptions options;
    options.size = size;
    options.lights = lights;
    options.player = true;
    buildStressMap(level, options);
    level.player->y = 11.0f;
    int tick = 0;
    for (auto _ : state) {
        level.player->x = 2.5f + 0.1f * static_cast<float>(tick % 500);
        tick += 1;
        lightingStep(which);
    }
}

// A 64 x 64 stress map with its player and a bomb one step short of a breakable wall, the
// random sequence restarted: every iteration sees the same burst.
void primeBurst() {
    StressMapOptions options;
    options.size = 64;
    options.lights = 10;
    options.player = true;
    buildStressMap(level, options);
    // The block's vertical breakable segment stands at x = 9, y = 2..6.
    level.spawn(new Breaker(8.95f, 4.5f, 0.1f, 0.0f));
    level.tickCount = 1;
    level.clock = 0.01;
    level.random.reset();
}

// The entity step in which the bomb bursts: walls opened, 67 particles made.
void burstStep(benchmark::State& state) {
    for (auto _ : state) {
        primeBurst();
        const auto start = Clock::now();
        entityStep();
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// The mean entity step over the 50 steps after the burst, while the debris flies.
void afterBurstStep(benchmark::State& state) {
    constexpr int kSteps = 50;
    for (auto _ : state) {
        primeBurst();
        entityStep();
        const auto start = Clock::now();
        for (int i = 0; i < kSteps; ++i) {
            entityStep();
        }
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / kSteps);
    }
}

// The same map and window of steps without a bomb, for comparison.
void quietStep(benchmark::State& state) {
    constexpr int kSteps = 50;
    for (auto _ : state) {
        primeBurst();
        delete level.entities.front();
        level.entities.pop_front();
        entityStep();
        const auto start = Clock::now();
        for (int i = 0; i < kSteps; ++i) {
            entityStep();
        }
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / kSteps);
    }
}

const char* stepName(Step which) {
    return which == Step::Literal ? "literal" : "fast";
}

std::string stressName(Step which, int size, int lights) {
    return std::string("lighting/") + stepName(which) + "/stress" + std::to_string(size) +
           "/lights" + std::to_string(lights);
}

}  // namespace

int main(int argc, char** argv) {
    // Levels are read relative to the game directory, as the game does.
    const char* gameDir = std::getenv("BRIMVALE_GAME_DIR");
    if (chdir(gameDir != nullptr ? gameDir : BRIMVALE_GAME_DIR) != 0) {
        std::fprintf(stderr, "cannot enter the game directory\n");
        return 1;
    }
    platform::ScriptedBackend keys;  // no window: texture calls do nothing, no key is held
    platform::setBackend(&keys);

    for (const std::string& name : bench::shippedLevels()) {
        for (Step which : {Step::Literal, Step::Fast}) {
            benchmark::RegisterBenchmark(
                (std::string("lighting/") + stepName(which) + "/level/" + name).c_str(),
                lightingOnLevel, which, name);
        }
    }
    std::vector<bench::Ratio> ratios;
    for (int size : {64, 128}) {
        for (int lights : {10, 100}) {
            for (Step which : {Step::Literal, Step::Fast}) {
                benchmark::RegisterBenchmark(stressName(which, size, lights).c_str(),
                                             lightingOnStressMap, which, size, lights);
            }
            ratios.push_back({"stress" + std::to_string(size) + ", " + std::to_string(lights) +
                                  " lights: literal / fast",
                              stressName(Step::Literal, size, lights),
                              stressName(Step::Fast, size, lights),
                              size == 128 && lights == 100 ? 20.0 : 0.0, 0.0});
        }
        if (size == 128) {
            for (Step which : {Step::Literal, Step::Fast}) {
                benchmark::RegisterBenchmark((stressName(which, size, 100) + "/walking").c_str(),
                                             lightingWithWalker, which, size, 100);
            }
            ratios.push_back({"stress128, 100 lights, walking: literal / fast",
                              stressName(Step::Literal, size, 100) + "/walking",
                              stressName(Step::Fast, size, 100) + "/walking", 0.0, 0.0});
        }
        ratios.push_back({"stress" + std::to_string(size) + ", fast: 100 lights / 10 lights",
                          stressName(Step::Fast, size, 100), stressName(Step::Fast, size, 10), 0.0,
                          size == 128 ? 3.0 : 0.0});
    }
    benchmark::RegisterBenchmark("entities/burst_step", burstStep)->UseManualTime();
    benchmark::RegisterBenchmark("entities/after_burst_mean_step", afterBurstStep)->UseManualTime();
    benchmark::RegisterBenchmark("entities/quiet_mean_step", quietStep)->UseManualTime();
    ratios.push_back({"entity step: burst / quiet", "entities/burst_step",
                      "entities/quiet_mean_step", 0.0, 0.0});
    ratios.push_back({"entity step: after burst / quiet", "entities/after_burst_mean_step",
                      "entities/quiet_mean_step", 0.0, 0.0});

    const int status = bench::runAndSummarise(argc, argv, ratios);
    level.clear();
    platform::setBackend(nullptr);
    return status;
}
