#pragma once

#include <map>
#include <memory>
#include <string>

// Plays a sound effect by file name; silent while sound is disabled or muted.
void playSound(const std::string& name);

// File name to sample handle; a null handle records a failed load. Absent until the first
// request that gets past the sound-enabled test.
extern std::unique_ptr<std::map<std::string, void*>> sampleCache;
