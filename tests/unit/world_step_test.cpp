// The one way the world moves on: fixed steps for the simulator and the tests, the catch-up
// loop for the game, and the keys a fixed step is given.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "entities/player.h"
#include "level/level.h"
#include "platform/keys.h"
#include "world/keys_file.h"
#include "world/recording.h"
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
    bool after(world::Step step) override {
        steps.push_back(step);
        return stopAt < 0 || static_cast<int>(steps.size()) < stopAt;
    }
    void between() override { betweens += 1; }
    std::vector<world::Step> steps;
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
    // The same walk, once one step at a time and once through the catch-up loop in uneven
    // slices of game time with the keys held on the back end, as the game reads them.
    const std::vector<std::string>& rows = kRoom;
    loadCells(rows);
    ASSERT_NE(level.player, nullptr);
    world::FixedSteps fixed(level);
    for (int i = 0; i < 60; ++i) {
        fixed.step(i < 40 ? world::KeySet{key::Left} : world::KeySet{});
        ASSERT_NE(level.player, nullptr) << i;
    }
    const float x = level.player->x, share = level.litShare;
    const int ticks = level.tickCount;

    level.tickCount = 0;
    level.clock = 0.0;
    loadCells(rows);
    resetRandom();
    world::StepTimers timers;
    Recorder seen;
    keys.hold(key::Left);
    world::advance(level, timers, 40 * world::kEntityStep, world::kEntityStep, &seen);
    EXPECT_EQ(level.tickCount, 40);
    EXPECT_EQ(seen.betweens, 39);  // the game polls its events between the steps of one pass
    keys.releaseAll();
    world::advance(level, timers, 20 * world::kEntityStep, world::kEntityStep, &seen);
    EXPECT_EQ(level.tickCount, ticks);
    EXPECT_EQ(level.player->x, x);
    EXPECT_EQ(level.litShare, share);
    EXPECT_GT(x, 5.6f);  // it did walk
}

TEST_F(WorldStepTest, GivenKeysAreTheOnlyKeysTheWorldSees) {
    loadCells(kRoom);
    keys.hold(key::Right);  // the back end's keys do not count during a fixed step
    world::FixedSteps steps(level);
    const float x = level.player->x;
    steps.step({key::Left});
    EXPECT_GT(level.player->x, x);
    EXPECT_TRUE(world::keyHeld(key::Right));  // outside a step, the back end's keys count
    EXPECT_FALSE(world::keyHeld(key::Left));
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
    EXPECT_EQ(randomDraws(), 7);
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
