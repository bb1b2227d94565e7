// The world steps: the lighting step (literal and fast) on every shipped level and on
// generated stress maps, and the entity step around a bomb's burst.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "bench_support.h"
#include "entities/breaker.h"
#include "entities/entity.h"
#include "entities/player.h"
#include "level/level.h"
#include "level/lighting_sight.h"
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

// The maps the lighting step is held to, each with the player in it, beside the same map
// with only the player as a light.
struct GoalMap {
    std::string name;
    StressMapOptions options;
};

std::string goalName(const GoalMap& map, bool playerOnly, const char* phase) {
    return "lighting/goal/" + map.name + (playerOnly ? "/player-only/" : "/") + phase;
}

void buildGoalMap(const GoalMap& map, bool playerOnly) {
    StressMapOptions options = map.options;
    options.player = true;
    if (playerOnly) {
        options.lights = 0;
        options.everyFloorCell = false;
    }
    buildStressMap(level, options);
}

// A lighting step with nothing changed since the last, at the given budget for kept masks;
// or, walking, with the player going along a row at its pace (0.1 cells per lighting step).
void lightingWarm(benchmark::State& state, GoalMap map, bool playerOnly, std::size_t budget,
                  bool walking) {
    level.lightingCacheBudget = budget;
    buildGoalMap(map, playerOnly);
    for (int i = 0; i < 3; ++i) {
        level.stepLighting();
    }
    int tick = 0;
    for (auto _ : state) {
        if (walking) {
            level.player->x = 2.5f + 0.1f * static_cast<float>(tick++ % 100);
        }
        level.stepLighting();
    }
    level.lightingCacheBudget = Level().lightingCacheBudget;
}

// This process's memory from /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 if unknown.
// Freed memory goes back to the system first, so that what a step takes is not hidden in it.
double statusBytes(const std::string& field) {
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        double kilobytes = 0.0;
        if (key == field + ":" && status >> kilobytes) {
            return kilobytes * 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0.0;
}

// What the level holds for the later-step benchmarks: the goal map it was built as.
struct Built {
    std::string name;
    const Entity* front = nullptr;
    std::size_t entities = 0;
} built;

// Peak memory of each first step above the map and its entities as built, in bytes.
std::map<std::string, double> firstStepMemory;

// The first lighting step on a freshly built map, nothing kept from before.
void lightingFirst(benchmark::State& state, GoalMap map, bool playerOnly) {
    for (auto _ : state) {
        level.lightingCache.reset();
        level.clear();
        const double empty = statusBytes("VmRSS");
        buildGoalMap(map, playerOnly);
        const double withMap = statusBytes("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";  // peak back to the present
        const auto start = Clock::now();
        level.stepLighting();
        const auto end = Clock::now();
        const double peak = statusBytes("VmHWM");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["map_MB"] = (withMap - empty) / 1e6;
        state.counters["step_MB"] = (peak - withMap) / 1e6;
        firstStepMemory[goalName(map, playerOnly, "first")] = peak - withMap;
        built = {goalName(map, playerOnly, ""), level.entities.front(), level.entities.size()};
    }
}

// Steps after the first, on the map the first-step benchmark left (built afresh if not);
// walking, with the player going along a row at its pace.
void lightingLater(benchmark::State& state, GoalMap map, bool playerOnly, bool walking) {
    if (built.name != goalName(map, playerOnly, "") || level.entities.empty() ||
        built.front != level.entities.front() || built.entities != level.entities.size()) {
        buildGoalMap(map, playerOnly);
        level.stepLighting();
        built = {goalName(map, playerOnly, ""), level.entities.front(), level.entities.size()};
    }
    int tick = 0;
    for (auto _ : state) {
        if (walking) {
            level.player->x = 2.5f + 0.1f * static_cast<float>(tick++ % 100);
        }
        level.stepLighting();
    }
}

// Within 3x of the unlimited-budget step of the version that kept factors per source, which
// took 7.4x this map's player-only step (51 ms against 6.9 ms, measured side by side).
constexpr double kMany1024Target = 22.0;

// Every sight decision the lighting step makes on a map against the line test: the quick
// test per cell, or the whole reach seen at once. On the open map only the sources within
// `band` cells of the rim are checked: the reach of any other one is floor throughout.
struct SightCheck {
    long long decisions = 0;
    long long differing = 0;
};
std::map<std::string, SightCheck> sightChecks;

void checkSight(benchmark::State& state, GoalMap map, int band) {
    for (auto _ : state) {
        buildGoalMap(map, false);
        lighting::BlockedCells blocked;
        blocked.build(level);
        SightCheck check;
        for (const Entity* e : level.entities) {
            if (!e->carriesLight()) {
                break;
            }
            const float x = e->x, y = e->y;
            if (band > 0 && x > band && y > band && x < level.width - band &&
                y < level.height - band) {
                continue;
            }
            const bool all = lighting::seesEveryCellInReach(blocked, x, y);
            const int ix = static_cast<int>(x), iy = static_cast<int>(y);
            for (int cy = std::max(0, iy - 15); cy <= std::min(level.height - 1, iy + 15); ++cy) {
                for (int cx = std::max(0, ix - 15); cx <= std::min(level.width - 1, ix + 15);
                     ++cx) {
                    const float ex = x - (cx + 0.5f), ey = y - (cy + 0.5f);
                    if (!level.cell(cx, cy).isFloor() || !(ex * ex + ey * ey < 225.0f)) {
                        continue;
                    }
                    const bool quick = all || lighting::seesCell(level, blocked, x, y, cx, cy);
                    check.decisions += 1;
                    check.differing +=
                        quick != level.hasLineOfSight(x, y, cx + 0.5f, cy + 0.5f) ? 1 : 0;
                }
            }
        }
        sightChecks[map.name] = check;
    }
}

void registerLightingGoals(std::vector<bench::Ratio>& ratios) {
    GoalMap full512{"stress512/every-floor-cell", {}};
    full512.options.size = 512;
    full512.options.everyFloorCell = true;
    GoalMap many1024{"stress1024/lights60000", {}};
    many1024.options.size = 1024;
    many1024.options.lights = 60000;
    GoalMap open4096{"open4096/every-cell", {}};
    open4096.options.size = 4096;
    open4096.options.everyFloorCell = true;
    open4096.options.open = true;

    const std::size_t budget = Level().lightingCacheBudget;
    for (const GoalMap& map : {full512, many1024}) {
        for (bool playerOnly : {false, true}) {
            benchmark::RegisterBenchmark(goalName(map, playerOnly, "warm").c_str(), lightingWarm,
                                         map, playerOnly, budget, false);
            benchmark::RegisterBenchmark(goalName(map, playerOnly, "walking").c_str(), lightingWarm,
                                         map, playerOnly, budget, true);
        }
    }
    benchmark::RegisterBenchmark(goalName(many1024, false, "warm-unlimited").c_str(), lightingWarm,
                                 many1024, false, ~std::size_t(0), false);
    for (bool playerOnly : {false, true}) {
        benchmark::RegisterBenchmark(goalName(open4096, playerOnly, "first").c_str(), lightingFirst,
                                     open4096, playerOnly)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(1);
        for (bool walking : {false, true}) {
            benchmark::RegisterBenchmark(
                goalName(open4096, playerOnly, walking ? "walking" : "later").c_str(),
                lightingLater, open4096, playerOnly, walking)
                ->Iterations(3)
                ->Repetitions(1);
        }
    }

    for (const GoalMap& map : {full512, many1024, open4096}) {
        benchmark::RegisterBenchmark(("lighting/sight-check/" + map.name).c_str(), checkSight, map,
                                     map.options.open ? 17 : 0)
            ->Iterations(1)
            ->Repetitions(1);
    }

    ratios.push_back({"stress512, every floor cell a light, warm / player only",
                      goalName(full512, false, "warm"), goalName(full512, true, "warm"), 0.0,
                      10.0});
    ratios.push_back({"stress512, every floor cell a light, walking / player only",
                      goalName(full512, false, "walking"), goalName(full512, true, "walking"), 0.0,
                      0.0});
    ratios.push_back({"stress1024, 60,000 lights, warm / player only",
                      goalName(many1024, false, "warm"), goalName(many1024, true, "warm"), 0.0,
                      kMany1024Target});
    ratios.push_back({"stress1024, 60,000 lights, walking / player only",
                      goalName(many1024, false, "walking"), goalName(many1024, true, "walking"),
                      0.0, 0.0});
    ratios.push_back({"stress1024, 60,000 lights, warm: at the budget / unlimited",
                      goalName(many1024, false, "warm"),
                      goalName(many1024, false, "warm-unlimited"), 0.0, 0.0});
    ratios.push_back({"open4096, every cell a light, first step (s)",
                      goalName(open4096, false, "first"), "", 0.0, 10.0});
    ratios.push_back({"open4096, every cell a light, later step (s)",
                      goalName(open4096, false, "later"), "", 0.0, 1.0});
    ratios.push_back({"open4096, every cell a light, walking step / player only",
                      goalName(open4096, false, "walking"), goalName(open4096, true, "walking"),
                      0.0, 0.0});
    ratios.push_back({"open4096, every cell a light, first step / player only",
                      goalName(open4096, false, "first"), goalName(open4096, true, "first"), 0.0,
                      0.0});
    ratios.push_back({"open4096, every cell a light, later step / player only",
                      goalName(open4096, false, "later"), goalName(open4096, true, "later"), 0.0,
                      0.0});
}

void printLightingChecks() {
    if (!sightChecks.empty()) {
        std::printf("\nSight decisions of the lighting step against the line test\n");
    }
    for (const auto& [name, check] : sightChecks) {
        std::printf("  %-60s %lld of %lld the same %s\n", name.c_str(),
                    check.decisions - check.differing, check.decisions,
                    check.differing == 0 ? "met" : "not met");
    }
    if (!firstStepMemory.empty()) {
        std::printf("\nMemory of first lighting steps\n");
    }
    for (const auto& [name, bytes] : firstStepMemory) {
        bench::printGoal(name + ": MB above the built map", bytes / 1e6, 0.0,
                         name.find("player-only") == std::string::npos ? 1000.0 : 0.0);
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

    registerLightingGoals(ratios);

    const int status = bench::runAndSummarise(argc, argv, ratios);
    printLightingChecks();
    level.clear();
    platform::setBackend(nullptr);
    return status;
}
