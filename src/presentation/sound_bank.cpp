#include "presentation/sound_bank.h"

#include <cstdlib>

#include "app/game_record.h"
#include "platform/platform.h"

std::unique_ptr<std::map<world::Sound, void*>> sampleCache;

namespace {

// Frees the map alone; the handles in it are raw pointers, so dropping them releases nothing in
// the back end.
void emptySampleCache() {
    sampleCache.reset();
}

}  // namespace

void playSound(world::Sound sound) {
    if (!game.soundEnabled || game.soundMuted) {
        return;
    }
    if (!sampleCache) {
        sampleCache = std::make_unique<std::map<world::Sound, void*>>();
        std::atexit(emptySampleCache);
    }
    auto found = sampleCache->find(sound);
    if (found == sampleCache->end()) {
        // A failed load is remembered as null and never tried again.
        found = sampleCache->emplace(sound, platform::sound().load(world::soundFile(sound))).first;
    }
    if (found->second != nullptr) {
        platform::sound().play(found->second);
    }
}

void playSounds(const world::Events& events) {
    for (const world::Event& e : events) {
        playSound(e.sound);
    }
}
