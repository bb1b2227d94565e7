#include "presentation/sound_bank.h"

#include <cstdlib>

#include "app/game_record.h"
#include "platform/platform.h"

std::unique_ptr<std::map<std::string, void*>> sampleCache;

namespace {

void emptySampleCache() {
    sampleCache.reset();
}

}  // namespace

void playSound(const std::string& name) {
    if (!game.soundEnabled || game.soundMuted) {
        return;
    }
    if (!sampleCache) {
        sampleCache = std::make_unique<std::map<std::string, void*>>();
        std::atexit(emptySampleCache);
    }
    auto found = sampleCache->find(name);
    if (found == sampleCache->end()) {
        // A failed load is remembered as null and never tried again.
        found = sampleCache->emplace(name, platform::sound().load(name)).first;
    }
    if (found->second != nullptr) {
        platform::sound().play(found->second);
    }
}
