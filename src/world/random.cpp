#include "world/random.h"

namespace world {

// r[i] = r[i - 31] + r[i - 3], modulo 2^32; the output drops the lowest bit.
std::uint32_t Random::advance() {
    const std::uint32_t value = table_[(pos_ + 3) % 34] + table_[(pos_ + 31) % 34];
    table_[pos_] = value;
    pos_ = (pos_ + 1) % 34;
    return value >> 1;
}

void Random::reset() {
    std::int64_t r[34];
    r[0] = 1;
    for (int i = 1; i < 31; ++i) {
        r[i] = (16807 * r[i - 1]) % 2147483647;
        if (r[i] < 0) {
            r[i] += 2147483647;
        }
    }
    for (int i = 31; i < 34; ++i) {
        r[i] = r[i - 31];
    }
    for (int i = 0; i < 34; ++i) {
        table_[i] = static_cast<std::uint32_t>(r[i]);
    }
    pos_ = 0;
    for (int i = 0; i < 310; ++i) {
        advance();
    }
    draws_ = 0;
}

int Random::next() {
    draws_ += 1;
    return static_cast<int>(advance() % 32768);
}

}  // namespace world
