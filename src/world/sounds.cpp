#include "world/sounds.h"

namespace world {

const SoundRow& soundRow(Sound id) {
    for (const SoundRow& row : kSounds) {
        if (row.id == id) {
            return row;
        }
    }
    return kSounds[0];  // every id has its row (world_sounds tests)
}

std::string soundFile(Sound id) {
    return std::string("sfx/") + soundRow(id).name + ".wav";
}

}  // namespace world
