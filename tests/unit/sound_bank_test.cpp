/*
 * Checks how playSound fills and reuses sampleCache, using the counting sound back end from
 * WorldTest. Each test compares loads with plays, which shows whether a request reached the back
 * end or was answered from the cache. The fixture empties the cache before each test, so the
 * counts start from nothing.
 */
#include <gtest/gtest.h>

#include "world_support.h"

using world_test::WorldTest;

namespace {
class SoundBank : public WorldTest {};
}  // namespace

TEST_F(SoundBank, LoadsEachNameOnceAndPlaysEveryRequest) {
    playSound("sfx/pop.wav");
    playSound("sfx/pop.wav");
    playSound("sfx/expl.wav");
    EXPECT_EQ(sound.loads, (std::vector<std::string>{"sfx/pop.wav", "sfx/expl.wav"}));
    EXPECT_EQ(countSounds("sfx/pop.wav"), 2);
    EXPECT_EQ(countSounds("sfx/expl.wav"), 1);
    ASSERT_NE(sampleCache, nullptr);
    EXPECT_EQ(sampleCache->size(), 2u);
}

TEST_F(SoundBank, FailedLoadIsCachedAsNullAndNeverRetried) {
    sound.missing.insert("sfx/win.wav");
    playSound("sfx/win.wav");
    sound.missing.clear();  // the file turns up later: still silent
    playSound("sfx/win.wav");
    playSound("sfx/win.wav");
    EXPECT_EQ(sound.loads, std::vector<std::string>{"sfx/win.wav"});
    EXPECT_TRUE(sound.plays.empty());
    // A present key with a null value is what marks a failed load; the count check keeps at() from
    // throwing.
    ASSERT_EQ(sampleCache->count("sfx/win.wav"), 1u);
    EXPECT_EQ(sampleCache->at("sfx/win.wav"), nullptr);
    // Other names are unaffected.
    playSound("sfx/suck.wav");
    EXPECT_EQ(countSounds("sfx/suck.wav"), 1);
}

TEST_F(SoundBank, NamesAreKeysAsGiven) {
    playSound("sfx/shoe.wav");
    playSound("./sfx/shoe.wav");
    EXPECT_EQ(sound.loads, (std::vector<std::string>{"sfx/shoe.wav", "./sfx/shoe.wav"}));
    EXPECT_EQ(sampleCache->size(), 2u);
}

TEST_F(SoundBank, NothingIsTouchedWhileSoundIsDisabled) {
    game.soundEnabled = false;
    playSound("sfx/pop.wav");
    EXPECT_TRUE(sound.loads.empty());
    EXPECT_TRUE(sound.plays.empty());
    // Still null after the request: the cache itself is created only on demand.
    EXPECT_EQ(sampleCache, nullptr);
}
