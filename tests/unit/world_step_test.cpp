// The one way the world moves on: fixed steps for the simulator and the tests, the catch-up
// loop for the game, and the keys a fixed step is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "entities/player.h"
#include "level/level.h"
#include "platform/keys.h"
#include "platform/scripted.h"
#include "world/keys_file.h"
#include "world/recording.h"
#include "world/state_json.h"
#include "world/step.h"
#include "world_support.h"

namespace {

using world_test::WorldTest;

class WorldStepTest : public WorldTest {};

// Sides of powers of two: the loader scales other pictures.
const std::vector<std::string> kRoom = {"########", "#......#", "#......#", "#.L..P.#",
                                        "#......#", "#......#", "#......#", "########"};

class Recorder : public world::StepObserver {
  public:
    bool after(world::Step step, const world::StepContext& done) override {
        steps.push_back(step);
        keys.push_back(done.keys);
        events.insert(events.end(), done.events.begin(), done.events.end());
        return stopAt < 0 || static_cast<int>(steps.size()) < stopAt;
    }
    void between() override { betweens += 1; }
    std::vector<world::Step> steps;
    std::vector<world::KeySet> keys;
    world::Events events;
    int betweens = 0;
    int stopAt = -1;
};

TEST_F(WorldStepTest, FixedStepsLightEverySecondStepAndMoveTheClock) {
    loadCells(kRoom);
    for (double clockStep : {world::kEntityStep, world::kDecimalClockStep}) {
        SCOPED_TRACE(clockStep);
        level.clock = 0.0;
        level.tickCount = 7;
        world::FixedSteps steps(level, clockStep);
        Recorder seen;
        double clock = 0.0;
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(steps.step({}, &seen), i % 2 == 0) << i;
            clock += clockStep;
        }
        using S = world::Step;
        EXPECT_EQ(seen.steps,
                  (std::vector<S>{S::Entities, S::Entities, S::Lighting, S::Entities, S::Entities,
                                  S::Lighting, S::Entities, S::Entities, S::Lighting}));
        EXPECT_EQ(seen.betweens, 0);
        EXPECT_EQ(level.tickCount, 13);
        EXPECT_EQ(level.clock, clock);
        EXPECT_EQ(steps.steps(), 6);
    }
}

TEST_F(WorldStepTest, FixedStepsGiveTheSameWorldAsTheGamesCatchUp) {
    // The same walk, once one step at a time and once on a second level through the
    // catch-up loop in slices of game time, as the game runs it.
    loadCells(kRoom);
    ASSERT_NE(level.player, nullptr);
    world::FixedSteps fixed(level);
    for (int i = 0; i < 60; ++i) {
        fixed.step(i < 40 ? world::KeySet{key::Left} : world::KeySet{});
        ASSERT_NE(level.player, nullptr) << i;
    }

    Level again;
    ASSERT_TRUE(again.load("t"));
    world::KeySet againHeld = {key::Left};
    world::Events againEvents;
    world::StepContext both{again, againHeld, againEvents};
    world::StepTimers timers;
    Recorder seen;
    world::advance(both, timers, 40 * world::kEntityStep, world::kEntityStep, &seen);
    EXPECT_EQ(again.tickCount, 40);
    EXPECT_EQ(seen.betweens, 39);  // the game polls its events between the steps of one pass
    againHeld.clear();
    world::advance(both, timers, 20 * world::kEntityStep, world::kEntityStep, &seen);
    EXPECT_EQ(again.tickCount, level.tickCount);
    EXPECT_EQ(again.player->x, level.player->x);
    EXPECT_EQ(again.litShare, level.litShare);
    EXPECT_EQ(again.entities.size(), level.entities.size());
    EXPECT_EQ(again.random.draws(), level.random.draws());
    EXPECT_GT(level.player->x, 5.6f);  // it did walk
}

TEST_F(WorldStepTest, EachStepSeesItsOwnKeysAndHandsOnItsEvents) {
    loadCells(kRoom);
    keys.hold(key::Right);  // a window's keys are nobody's step keys
    world::FixedSteps steps(level);
    Recorder seen;
    const float x = level.player->x;
    steps.step({key::Left, key::LeftAlt, key::LeftCtrl}, &seen);
    EXPECT_GT(level.player->x, x);
    steps.step({}, &seen);
    using S = world::Step;
    ASSERT_EQ(seen.steps, (std::vector<S>{S::Entities, S::Entities, S::Lighting}));
    EXPECT_EQ(seen.keys,
              (std::vector<world::KeySet>{{key::Left, key::LeftAlt, key::LeftCtrl}, {}, {}}));
    // The kick and the light of the first step, in the order the player made them.
    EXPECT_EQ(seen.events, (world::Events{{world::Sound::Kick}, {world::Sound::Light}}));
}

TEST_F(WorldStepTest, AnObserverStopsTheStepsStillDue) {
    loadCells(kRoom);
    world::FixedSteps steps(level);
    Recorder seen;
    steps.step({}, &seen);
    seen.stopAt = 2;  // stop after the next entity step: its lighting step does not run
    EXPECT_FALSE(steps.step({}, &seen));
    EXPECT_EQ(seen.steps.size(), 2u);
    EXPECT_EQ(level.tickCount, 2);
}

// A stop requested (a quit signal) ends the catch-up loop before its next step, and a lighting
// step asked to stop leaves the level as it was: once the stop is lifted, the world goes on to
// the very state of a run that never stopped.
TEST_F(WorldStepTest, AStopRequestEndsTheStepsAndLeavesTheLevelAsItWas) {
    const std::vector<std::string> kLit = {"########", "#L.L...#", "#...#..#", "#.L..P.#",
                                           "#..#...#", "#.L....#", "#....L.#", "########"};
    const auto state = [](const Level& lvl) {
        world::JsonOptions all;
        all.cells = true;
        return world::stateJson(lvl, "t", 0, all);
    };
    loadCells(kLit);
    world::FixedSteps plain(level);
    for (int i = 0; i < 40; ++i) {
        plain.step({key::Left});
    }
    const std::string unstopped = state(level);

    Level again;
    ASSERT_TRUE(again.load("t"));
    world::KeySet againHeld = {key::Left};
    world::Events againEvents;
    world::StepContext stepping{again, againHeld, againEvents};
    world::StepTimers timers;
    Recorder seen;
    world::advance(stepping, timers, 9 * world::kEntityStep, world::kEntityStep, &seen);
    const std::string before = state(again);
    world::requestStop();
    EXPECT_FALSE(again.stepLighting());
    EXPECT_EQ(state(again), before);
    world::advance(stepping, timers, 31 * world::kEntityStep, world::kEntityStep, &seen);
    EXPECT_EQ(state(again), before);
    EXPECT_EQ(seen.steps.size(), 13u);
    world::requestStop(false);
    // The time spent while stopped is still due, and runs now.
    world::advance(stepping, timers, 0.0, world::kEntityStep, &seen);
    EXPECT_EQ(state(again), unstopped);
    EXPECT_EQ(again.tickCount, 40);
}

TEST_F(WorldStepTest, AReplayRunsLightingStepsWhereTheRecordingHasThem) {
    loadCells(kRoom);
    // Lighting before the first entity step, after one, after three; the one after the first
    // step saw the skip-level chord that no entity step saw. Past the end: every second step.
    std::istringstream text("tick 40\nclock 0.5\nrandom 7\n4\nlighting 0 1=F3+F10 3\n");
    keysfile::Script script;
    std::string why;
    ASSERT_TRUE(keysfile::parse(text, "r.keys", script, why)) << why;
    world::Replay replay(level, script, world::kDecimalClockStep);
    EXPECT_EQ(level.tickCount, 40);
    EXPECT_EQ(level.random.draws(), 7);
    Recorder seen;
    EXPECT_TRUE(replay.start(&seen));
    std::vector<bool> lit;
    for (int i = 0; i < 6; ++i) {
        lit.push_back(replay.step(&seen));
    }
    using S = world::Step;
    EXPECT_EQ(seen.steps,
              (std::vector<S>{S::Lighting, S::Entities, S::Lighting, S::Entities, S::Entities,
                              S::Entities, S::Lighting, S::Entities, S::Entities, S::Lighting}));
    EXPECT_EQ(lit, (std::vector<bool>{true, false, false, true, false, true}));
    EXPECT_TRUE(level.goalReached);  // the chord, seen by the lighting step alone
    EXPECT_EQ(level.tickCount, 46);
    EXPECT_EQ(level.clock, 0.5 + 6 * world::kEntityStep);
}

}  // namespace

namespace {

// What `brimvale-sim --root GAME NAME --input KEYS --until-goal --cells` prints.
std::string simulatorRun(const std::string& name) {
    const std::string command = std::string(BRIMVALE_SIM) + " --root " BRIMVALE_GAME_DIR " " +
                                name + " --input " + BRIMVALE_CONTENT_DIR "/levels/" + name +
                                ".keys --until-goal --cells";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        out.append(buf, n);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

// One level's replay of its recorded solution, stepped by the caller.
struct SideBySide {
    std::string name;
    keysfile::Script script;
    Level level;
    std::unique_ptr<world::Replay> replay;
    long long steps = 0;
    bool done = false;

    void step() {
        steps += 1;
        const bool lit = replay->step();
        done = steps >= script.total || (lit && level.goalReached);
    }
};

}  // namespace

// Two levels played in one process, a step of one then a step of the other, end exactly as
// each does in a simulator of its own: nothing of one level's step reaches the other.
TEST(TwoLevels, SteppedSideBySideEndAsInSeparateSimulatorRuns) {
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(BRIMVALE_GAME_DIR);
    platform::ScriptedBackend noWindow;
    platform::setBackend(&noWindow);
    SideBySide runs[2];
    runs[0].name = "cracked";  // bombs burst: random debris
    runs[1].name = "cages";
    for (SideBySide& r : runs) {
        std::string why;
        ASSERT_TRUE(
            keysfile::read(BRIMVALE_CONTENT_DIR "/levels/" + r.name + ".keys", r.script, why))
            << why;
        ASSERT_TRUE(r.level.load(r.name));
        r.replay = std::make_unique<world::Replay>(r.level, r.script, world::kDecimalClockStep);
        r.replay->start();
    }
    while (!runs[0].done || !runs[1].done) {
        for (SideBySide& r : runs) {
            if (!r.done) {
                r.step();
            }
        }
    }
    platform::setBackend(nullptr);
    std::filesystem::current_path(saved);
    for (SideBySide& r : runs) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.level.goalReached);
        world::JsonOptions shown;
        shown.cells = true;
        EXPECT_EQ(world::stateJson(r.level, r.name, r.steps, shown), simulatorRun(r.name));
    }
}

namespace {

// What a recording holds in memory and on disk after `hours` of game time through the
// catch-up loop at an uneven 60 Hz, with the keys changing every few frames.
struct LongRecording {
    std::size_t memory = 0;
    std::size_t bound = 0;
    std::size_t written = 0;
};

LongRecording recordFor(Level& lvl, double hours) {
    world::Recorder recorder;
    recorder.begin(lvl);
    world::KeySet held;
    world::Events events;
    world::StepContext stepping{lvl, held, events};
    world::StepTimers timers;
    unsigned seed = 12345;
    const std::vector<world::KeySet> kHeld = {{}, {key::Left}, {key::Up, key::Left}, {key::Down}};
    for (long long frame = 0; frame < static_cast<long long>(hours * 3600 * 60); ++frame) {
        seed = seed * 1103515245u + 12345u;
        if (seed % 24 == 0) {
            held = kHeld[(seed >> 8) % kHeld.size()];
        }
        const double jitter = static_cast<double>((seed >> 16) % 1000) * 1e-6 - 0.0005;
        world::advance(stepping, timers, 1 / 60.0 + jitter, world::kEntityStep, &recorder);
    }
    const keysfile::Script& script = recorder.script();
    return {script.memory(), script.textBound(), keysfile::write(script).size()};
}

}  // namespace

// A recording made for hours stays small: a few hundred kilobytes of memory and of text per
// hour of play, and the recorder's bound on its text (what ends a recording at the keys-file
// limit) is never below the text written.
TEST_F(WorldStepTest, ARecordingOfHoursStaysSmall) {
    loadCells(kRoom);
    const LongRecording half = recordFor(level, 0.25);
    loadCells(kRoom);
    const LongRecording whole = recordFor(level, 0.5);
    const double perHour = static_cast<double>(whole.memory - half.memory) / 0.25;
    EXPECT_LT(perHour, 1.0 * (1 << 20)) << "bytes per hour";
    EXPECT_LT(static_cast<double>(whole.written - half.written) / 0.25, 1.0 * (1 << 20));
    for (const LongRecording& r : {half, whole}) {
        EXPECT_GE(r.bound, r.written);
        EXPECT_LT(r.bound, r.written + r.written / 4);
    }
}
