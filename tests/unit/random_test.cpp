#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "entities/entity.h"

// Our generator follows the C library's rand() sequence, reduced to 0..32767.
TEST(Random, MatchesTheLibrarySequenceFromTheStart) {
    std::srand(1);  // the state of a program that never seeds
    resetRandom();
    for (int i = 0; i < 100000; ++i) {
        const int expected = std::rand() % 32768;
        ASSERT_EQ(randomInt(), expected) << "draw " << i;
    }
}

TEST(Random, ResetStartsTheSequenceAgainWhateverElseCallsRand) {
    resetRandom();
    std::vector<int> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(randomInt());
    resetRandom();
    std::srand(7);
    for (int i = 0; i < 50; ++i) {
        std::rand();  // another library drawing does not shift the game's sequence
        ASSERT_EQ(randomInt(), first[static_cast<std::size_t>(i)]);
    }
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
}
