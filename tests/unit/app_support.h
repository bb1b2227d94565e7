#pragma once

// The shell's tests: the world tests' set-up on the game's own level, with the game's
// records back as at start-up, sound on and a counting sound back end.

#include "app/game_record.h"
#include "level/level.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "presentation/sound_bank.h"
#include "world_support.h"

namespace app_test {

class GameTest : public world_test::WorldTest {
  protected:
    GameTest() : WorldTest(::level) {}

    void SetUp() override {
        WorldTest::SetUp();
        resetGame();
        game.soundEnabled = true;
        platform::setSound(&sound);
    }
    void TearDown() override {
        platform::setSound(nullptr);
        WorldTest::TearDown();
        resetGame();
    }

    platform::CountingSound sound;

  private:
    static void resetGame() {
        game = Game{};
        sampleCache.reset();
        ::level.clear();
        ::level.clock = 0.0;
        ::level.tickCount = 0;
        ::level.litShare = 0.0f;
        ::level.goalPercent = 0;
        ::level.goalReached = false;
        ::level.random.reset();
    }
};

}  // namespace app_test
