// The shell's sound bank: each sound of the table loaded once from its file, played on every
// request, silent while sound is off.
#include "presentation/sound_bank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_record.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "world/sounds.h"

namespace {

using world::Sound;

class SoundBank : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::setSound(&sound);
        game = Game{};
        game.soundEnabled = true;
        sampleCache.reset();
    }
    void TearDown() override {
        sampleCache.reset();
        game = Game{};
        platform::setSound(nullptr);
    }
    int plays(const std::string& file) {
        int n = 0;
        for (void* p : sound.plays) {
            n += p == sound.handleFor(file) ? 1 : 0;
        }
        return n;
    }
    platform::CountingSound sound;
};

TEST_F(SoundBank, LoadsEachSoundOnceFromItsFileAndPlaysEveryRequest) {
    playSounds({{Sound::Light}, {Sound::Light}, {Sound::Explosion}});
    EXPECT_EQ(sound.loads, (std::vector<std::string>{"sfx/pop.wav", "sfx/expl.wav"}));
    EXPECT_EQ(plays("sfx/pop.wav"), 2);
    EXPECT_EQ(plays("sfx/expl.wav"), 1);
    EXPECT_EQ(sound.plays.size(), 3u);
    ASSERT_NE(sampleCache, nullptr);
    EXPECT_EQ(sampleCache->size(), 2u);
}

TEST_F(SoundBank, PlaysEventsInTheirOrder) {
    playSounds({{Sound::Kick}, {Sound::Win}, {Sound::Kick}, {Sound::Drain}});
    std::vector<void*> expected;
    for (const char* file : {"sfx/shoe.wav", "sfx/win.wav", "sfx/shoe.wav", "sfx/suck.wav"}) {
        expected.push_back(sound.handleFor(file));
    }
    EXPECT_EQ(sound.plays, expected);
}

TEST_F(SoundBank, EverySoundOfTheTablePlaysItsOwnFile) {
    for (const world::SoundRow& row : world::kSounds) {
        playSound(row.id);
    }
    ASSERT_EQ(sound.loads.size(), std::size(world::kSounds));
    for (std::size_t i = 0; i < sound.loads.size(); ++i) {
        EXPECT_EQ(sound.loads[i], std::string("sfx/") + world::kSounds[i].name + ".wav");
        EXPECT_EQ(world::soundRow(world::kSounds[i].id).name, world::kSounds[i].name);
    }
}

TEST_F(SoundBank, FailedLoadIsCachedAsNullAndNeverRetried) {
    sound.missing.insert("sfx/win.wav");
    playSound(Sound::Win);
    sound.missing.clear();  // the file turns up later: still silent
    playSound(Sound::Win);
    playSound(Sound::Win);
    EXPECT_EQ(sound.loads, std::vector<std::string>{"sfx/win.wav"});
    EXPECT_TRUE(sound.plays.empty());
    ASSERT_EQ(sampleCache->count(Sound::Win), 1u);
    EXPECT_EQ(sampleCache->at(Sound::Win), nullptr);
    // Other sounds are unaffected.
    playSound(Sound::Drain);
    EXPECT_EQ(plays("sfx/suck.wav"), 1);
}

TEST_F(SoundBank, NothingIsTouchedWhileSoundIsDisabled) {
    game.soundEnabled = false;
    playSounds({{Sound::Light}, {Sound::Win}});
    EXPECT_TRUE(sound.loads.empty());
    EXPECT_TRUE(sound.plays.empty());
    EXPECT_EQ(sampleCache, nullptr);
}

}  // namespace
