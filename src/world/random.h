#pragma once

#include <cstdint>

namespace world {

// The world's random sequence: the additive generator behind the C library's rand() (seed
// 1), reduced to 0..32767. Each level holds its own, so two levels stepped in one process
// draw what each would draw alone, and libraries calling rand() cannot shift it.
class Random {
  public:
    Random() { reset(); }
    // Uniform random integer in 0..32767.
    int next();
    // Starts the sequence again as at program start.
    void reset();
    // Numbers drawn since the last reset: where a recording's level began in the sequence.
    long long draws() const { return draws_; }

  private:
    std::uint32_t table_[34];
    int pos_ = 0;  // index of the oldest value, r[i - 34]
    long long draws_ = 0;

    std::uint32_t advance();
};

}  // namespace world
