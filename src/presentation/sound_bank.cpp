#include "presentation/sound_bank.h"

std::unique_ptr<std::map<std::string, void*>> sampleCache;
void playSound(const std::string&) {}
