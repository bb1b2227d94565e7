#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game.h"
#include "app_support.h"
#include "entities/player.h"
#include "level/level.h"
#include "menus/menu.h"
#include "platform/keys.h"
#include "platform/scripted.h"

namespace {

// Drives the loop without graphics: frames are counted and presented, not drawn.
class MainLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game = Game{};
        level.clear();
        // The backend goes in before primeLoop, which reads the clock: a start at 100.0 puts the
        // first frame rate update at 101.0.
        platform::setBackend(&backend);
        backend.setTime(100.0);
        primeLoop(state);
        game.activeMenu = nullptr;
    }
    void TearDown() override {
        // The backend is a member of the fixture, so the global pointer to it must go before the
        // fixture is destroyed.
        platform::setBackend(nullptr);
        game = Game{};
    }

    // Entity and lighting steps run by one pass that ends at library time t.
    void passAt(double t, int& entitySteps, int& lightingSteps) {
        const int ticks = level.tickCount;
        const double before = state.lightingTimer;
        backend.setTime(t);
        const double dt = advanceTime(state);
        drawFrame(state);
        entitySteps = level.tickCount - ticks;
        // Worked out from the timer: a pass takes dt off it and a lighting step adds
        // kLightingStep, so adding dt back leaves whole steps. lround absorbs the rounding error.
        lightingSteps =
            static_cast<int>(std::lround((state.lightingTimer - before + dt) / kLightingStep));
    }

    platform::ScriptedBackend backend;
    LoopState state;
};

TEST_F(MainLoopTest, StartsPrimed) {
    EXPECT_EQ(level.tickCount, 0);
    EXPECT_EQ(level.clock, 0.0);
    EXPECT_EQ(state.entityTimer, static_cast<double>(0.01f));
    EXPECT_EQ(state.lightingTimer, static_cast<double>(0.02f));
    EXPECT_EQ(state.nextFpsUpdate, 101.0);
    EXPECT_EQ(game.fpsText, "Fps: n/a");
}

// A full second passes but only 0.05 s counts: 5 entity steps of 0.01 s and 2.5 lighting steps of
// 0.02 s, hence the ranges. The level clock follows the steps run.
TEST_F(MainLoopTest, LongPassIsCappedAtFiftyMilliseconds) {
    int entity = 0, lighting = 0;
    passAt(101.0, entity, lighting);
    EXPECT_GE(entity, 5);
    EXPECT_LE(entity, 6);
    EXPECT_GE(lighting, 2);
    EXPECT_LE(lighting, 3);
    EXPECT_NEAR(level.clock, entity * 0.01, 1e-6);
}

// 4 s in passes of 4 ms, shorter than either step: 400 entity and 200 lighting steps, so 600 / 4 =
// 150 a second.
TEST_F(MainLoopTest, SteadyRunningGivesHundredAndFiftyStepsPerSecond) {
    int totalEntity = 0, totalLighting = 0;
    for (int i = 1; i <= 1000; ++i) {
        int entity = 0, lighting = 0;
        passAt(100.0 + i * 0.004, entity, lighting);
        totalEntity += entity;
        totalLighting += lighting;
    }
    EXPECT_NEAR(totalEntity, 400, 1);
    EXPECT_NEAR(totalLighting, 200, 1);
}

TEST_F(MainLoopTest, EventsArePolledBetweenOwedEntitySteps) {
    int entity = 0, lighting = 0;
    const int polls = backend.polls();
    passAt(100.05, entity, lighting);
    // Every owed entity step but the last is followed by a poll.
    EXPECT_EQ(backend.polls() - polls, entity - 1);
}

TEST_F(MainLoopTest, PauseForAMinuteReleasesNoBurst) {
    int entity = 0, lighting = 0;
    passAt(100.02, entity, lighting);
    pauseMenu.activate();
    for (int i = 1; i <= 600; ++i) {
        passAt(100.02 + i * 0.1, entity, lighting);
        ASSERT_EQ(entity, 0);
        ASSERT_EQ(lighting, 0);
    }
    game.activeMenu = nullptr;
    // Only these 16 ms are owed, one or two entity steps; the 60 s of the pause are not made up.
    passAt(160.02 + 0.016, entity, lighting);
    EXPECT_GE(entity, 1);
    EXPECT_LE(entity, 2);
    EXPECT_LE(lighting, 1);
}

TEST_F(MainLoopTest, HelpScreenFreezesTimeButTitleRuns) {
    int entity = 0, lighting = 0;
    mainMenu.activate();
    passAt(100.03, entity, lighting);
    EXPECT_GT(entity, 0);  // the title map animates behind the main menu
    game.helpShown = true;
    passAt(100.06, entity, lighting);
    EXPECT_EQ(entity, 0);
    EXPECT_EQ(lighting, 0);
}

TEST_F(MainLoopTest, FrameRateTextChangesAtMostOnceASecondEvenWhileHidden) {
    game.showFps = false;
    // Three seconds at 100, 50 and 200 frames a second.
    std::vector<double> times;
    for (int i = 1; i <= 100; ++i)
        times.push_back(100.0 + i * 0.01);
    for (int i = 1; i <= 50; ++i)
        times.push_back(101.0 + i * 0.02);
    for (int i = 1; i <= 200; ++i)
        times.push_back(102.0 + i * 0.005);
    std::vector<std::pair<double, std::string>> changes;
    std::string last = game.fpsText;
    int entity = 0, lighting = 0;
    for (double t : times) {
        passAt(t, entity, lighting);
        if (game.fpsText != last) {
            changes.emplace_back(t, game.fpsText);
            last = game.fpsText;
        }
    }
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].second, "Fps: 100");
    EXPECT_EQ(changes[1].second, "Fps: 50");
    EXPECT_EQ(changes[2].second, "Fps: 200");
    for (std::size_t i = 1; i < changes.size(); ++i) {
        // The slack covers rounding in times such as 100.0 + i * 0.01.
        EXPECT_GE(changes[i].first - changes[i - 1].first, 1.0 - 1e-9);
    }
}

// The game's pass on its own level: the steps see the keyboard's keys as they are at each
// step, a key pressed at a poll between two steps included, and each step's sounds play
// after it, in the order they happened.
class KeyboardAtPolls : public platform::ScriptedBackend {
  public:
    void pollEvents() override {
        ScriptedBackend::pollEvents();
        hold(key::Left);
    }
};

class GamePassTest : public app_test::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::setBackend(&keyboard);
    }
    KeyboardAtPolls keyboard;
};

TEST_F(GamePassTest, StepsSeeTheKeyboardAndTheirSoundsPlayAfterThem) {
    loadCells({"########", "#......#", "#......#", "#..P...#", "#......#", "#......#", "#......#",
               "########"});
    keyboard.setTime(10.0);
    LoopState state;
    primeLoop(state);
    keyboard.hold(key::LeftCtrl);
    keyboard.hold(key::LeftAlt);
    const float x = level.player->x;
    keyboard.advance(0.05);
    advanceTime(state);
    EXPECT_EQ(level.tickCount, 5);
    EXPECT_EQ(level.player->bombs, 9);
    EXPECT_EQ(level.player->lights, 4);
    // Left came down at the first poll, after the first step: four steps walked.
    EXPECT_FLOAT_EQ(level.player->x, x + 4 * 0.05f);
    // The kick and the light in the first step; the bomb, kicked standing, bursts in the next.
    EXPECT_EQ(sound.loads,
              (std::vector<std::string>{"sfx/shoe.wav", "sfx/pop.wav", "sfx/expl.wav"}));
    EXPECT_EQ(sound.plays,
              (std::vector<void*>{sound.handleFor("sfx/shoe.wav"), sound.handleFor("sfx/pop.wav"),
                                  sound.handleFor("sfx/expl.wav")}));
}

// The pacer's deadlines on a scripted timeline: each frame works, swaps, then sleeps what
// the pacer says; the times at which the next passes begin.
TEST(FramePacer, SleepsToTheNextDeadlineWithoutBurstsAfterAStall) {
    struct Frame {
        double work, swap;
    };
    struct Case {
        const char* label;
        double rate;
        std::vector<Frame> frames;
        std::vector<double> passStarts;
    };
    const Frame quick{0.002, 0.001};
    const Case cases[] = {
        {"an unknown rate counts as 60 Hz",
         0.0,
         {quick, quick, quick},
         {0.003, 0.003 + 1.0 / 60, 0.003 + 2.0 / 60}},
        {"quick frames at 50 Hz, a period apart",
         50.0,
         {quick, quick, quick, quick},
         {0.003, 0.023, 0.043, 0.063}},
        {"a driver that waits at the swap is not slept on top of",
         60.0,
         {{0.002, 0.0147}, {0.002, 0.0147}},
         {0.0167, 0.0334}},
        {"a frame late by less than a period keeps the rhythm",
         50.0,
         {quick, quick, {0.030, 0.001}, quick, quick},
         {0.003, 0.023, 0.054, 0.063, 0.083}},
        {"after a stall the rhythm starts afresh: no burst of short frames",
         50.0,
         {quick, quick, {0.100, 0.001}, quick, quick},
         {0.003, 0.023, 0.124, 0.144, 0.164}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FramePacer pacer(c.rate);
        double t = 0.0;
        std::vector<double> starts;
        for (const Frame& f : c.frames) {
            t += f.work;
            const double swapStart = t;
            t += f.swap;
            const double wait = pacer.wait(swapStart, t);
            EXPECT_GE(wait, 0.0);
            t += wait;
            starts.push_back(t);
        }
        ASSERT_EQ(starts.size(), c.passStarts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            EXPECT_NEAR(starts[i], c.passStarts[i], 1e-9) << "pass " << i + 1;
        }
    }
}

// A scripted back end on which a key goes down while the loop sleeps.
class KeyDuringSleep : public platform::ScriptedBackend {
  public:
    void sleep(double seconds) override {
        ScriptedBackend::sleep(seconds);
        if (key != 0) {
            queueKey(key);
            key = 0;
        }
    }
    int key = 0;
};

TEST(PacedLoop, PassesFollowTheDisplayAndAKeyDuringTheSleepReachesTheNextPass) {
    game = Game{};
    level.clear();
    KeyDuringSleep backend;
    backend.sleepAdvancesClock = true;
    platform::setBackend(&backend);
    backend.setKeyCallback(keyCallback);
    backend.setTime(100.0);
    LoopState state;
    primeLoop(state);
    state.pacer.emplace(50.0);
    for (int i = 0; i < 51; ++i) {
        runPass(state);
    }
    // The first pass sets the rhythm; every later one sleeps to its deadline, 0.02 s on,
    // and the 49 passes after a sleep step the game by that time: two entity steps each.
    EXPECT_NEAR(backend.time(), 101.0, 1e-6);
    EXPECT_NEAR(level.tickCount, 98, 1);
    EXPECT_EQ(backend.sleeps(), 50);

    // F toggles the frame rate; pressed during the sleep, it is read before the pass ends.
    ASSERT_FALSE(game.showFps);
    backend.key = key::F;
    drawFrame(state);
    EXPECT_TRUE(game.showFps);
    platform::setBackend(nullptr);
    game = Game{};
}

}  // namespace
