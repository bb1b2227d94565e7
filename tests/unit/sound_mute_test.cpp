// M on the real mixer (SDL's dummy audio driver: no device needed): while muted no sound is
// started, and what was playing stops.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/game.h"
#include "app_support.h"
#include "platform/desktop.h"
#include "platform/keys.h"
#include "presentation/sound_bank.h"

namespace {

// A mono 16-bit WAV of a quiet tone lasting `seconds`, long enough to be playing still when
// looked at.
std::vector<unsigned char> toneWav(int seconds) {
    const std::uint32_t rate = 22050, samples = rate * static_cast<std::uint32_t>(seconds);
    const std::uint32_t dataBytes = samples * 2;
    std::vector<unsigned char> out;
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        }
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(dataBytes, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        put(static_cast<std::uint16_t>((i / 50) % 2 != 0 ? 300 : -300), 2);
    }
    return out;
}

class SoundMuteTest : public app_test::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::setSound(platform::sdlSound());
        ASSERT_TRUE(platform::sound().init(44100, 32)) << Mix_GetError();
        game.soundEnabled = true;
        std::filesystem::create_directories("sfx");
        world_test::writeFile(world::soundFile(world::Sound::Light), toneWav(60));
    }
    void TearDown() override {
        sampleCache.reset();
        platform::sound().close();
        GameTest::TearDown();
    }
};

TEST_F(SoundMuteTest, NothingStartsWhileMutedAndMutingStopsWhatPlays) {
    playSound(world::Sound::Light);
    ASSERT_EQ(Mix_Playing(-1), 1);
    keyCallback(key::M, keyaction::Press);
    EXPECT_EQ(Mix_Playing(-1), 0);
    for (int i = 0; i < 5; ++i) {
        playSound(world::Sound::Light);
    }
    EXPECT_EQ(Mix_Playing(-1), 0);
    keyCallback(key::M, keyaction::Press);
    playSound(world::Sound::Light);
    playSound(world::Sound::Light);
    EXPECT_EQ(Mix_Playing(-1), 2);
}

}  // namespace
