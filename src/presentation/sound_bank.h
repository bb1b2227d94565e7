#pragma once

#include <map>
#include <memory>

#include "world/sounds.h"

// The shell's sounds: what a step asked for, played after it in the order it happened.
// Silent while sound is disabled or muted (Game::soundEnabled, Game::soundMuted).
void playSound(world::Sound sound);
void playSounds(const world::Events& events);

// Sound to sample handle; a null handle records a failed load. Absent until the first
// request that gets past the sound-enabled test.
extern std::unique_ptr<std::map<world::Sound, void*>> sampleCache;
