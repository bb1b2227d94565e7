#include "world/random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Our generator follows the C library's rand() sequence, reduced to 0..32767.
TEST(Random, MatchesTheLibrarySequenceFromTheStart) {
    std::srand(1);  // the state of a program that never seeds
    world::Random random;
    for (int i = 0; i < 100000; ++i) {
        const int expected = std::rand() % 32768;
        ASSERT_EQ(random.next(), expected) << "draw " << i;
    }
    EXPECT_EQ(random.draws(), 100000);
}

TEST(Random, ResetStartsTheSequenceAgainWhateverElseDraws) {
    world::Random random;
    std::vector<int> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(random.next());
    random.reset();
    EXPECT_EQ(random.draws(), 0);
    world::Random other;  // another level's sequence
    std::srand(7);
    for (int i = 0; i < 50; ++i) {
        std::rand();  // another library drawing does not shift the game's sequence
        other.next();
        ASSERT_EQ(random.next(), first[static_cast<std::size_t>(i)]);
    }
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
}
