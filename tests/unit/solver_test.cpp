// The level solver on small maps: it finds the win that needs a kick or a drain and only
// with it, says so when a goal is out of reach, and every plan it reports is held keys that
// the world step replays to the result it claims.
#include "solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "world/recording.h"
#include "world_support.h"

namespace {

using world_test::WorldTest;

// A hall above a room whose lamp sits in a cage of breakable walls; one kick frees it.
const std::vector<std::string> kCage = {
    "################", "#..............#", "#..............#", "#..............#",
    "#..............#", "#......P.......#", "#..............#", "########bbbbb###",
    "#.......b...b..#", "#.......b.L.b..#", "#.......b...b..#", "#.......bbbbb..#",
    "#..............#", "#..............#", "#..............#", "################"};

// The same with ink in the lamp's cage: the blast lets four inks out, so the kick looks
// worse than doing nothing until they are drained.
const std::vector<std::string> kTrap = {
    "################", "#..............#", "#..............#", "#..............#",
    "#..............#", "#......P.......#", "#..............#", "########bbbbbb##",
    "#.......bD..Db.#", "#.......b..L.b.#", "#.......bD..Db.#", "#.......bbbbbb.#",
    "#..............#", "#..............#", "#..............#", "################"};

// One open room with a darkness source.
const std::vector<std::string> kInk = {
    "################", "#..............#", "#..............#", "#..............#",
    "#..........D...#", "#......P.......#", "#..............#", "#..............#",
    "#..............#", "#..............#", "#..............#", "#..............#",
    "#..............#", "#..............#", "#..............#", "################"};

struct Case {
    const char* what;
    const std::vector<std::string>* rows;
    int goal;
    int bombs;
    bool wins;
    bool opens;   // every winning idea opens walls
    bool drains;  // every winning idea drains the ink
    bool greedy;  // greedy play wins
};

class SolverTest : public WorldTest {
  protected:
    // Plays `script` on a fresh level, as brimvale-sim does.
    static bool replays(const std::string& name, const keysfile::Script& script, double& peak) {
        Level level;
        if (!level.load(name)) {
            return false;
        }
        world::Replay replay(level, script, world::kDecimalClockStep);
        replay.start();
        peak = 0.0;
        for (long long i = 0; i < script.total; ++i) {
            if (replay.step()) {
                peak = std::max(peak, static_cast<double>(level.litShare));
            }
        }
        return level.goalReached;
    }
};

TEST_F(SolverTest, FindsTheWinThatNeedsItsIdeaAndReplaysEveryPlan) {
    const Case cases[] = {
        // Without the lamp the hall alone stays near 53 %; with it the best is about 62 %.
        {"the caged lamp, one bomb", &kCage, 58, 1, true, true, false, true},
        {"the caged lamp, no bomb", &kCage, 58, 0, false, false, false, false},
        {"the caged lamp, a goal beyond reach", &kCage, 90, 1, false, false, false, false},
        // The ink keeps the room under the goal until it is drained.
        {"the ink", &kInk, 87, 0, true, false, true, true},
        // Greedy play never kicks, since the kick alone darkens the hall.
        {"the cage of ink", &kTrap, 60, 1, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeMap("case", world_test::mapFromCells(*c.rows, c.goal, c.bombs, 0));
        solver::Report r;
        ASSERT_TRUE(solver::solve("case", r));
        EXPECT_EQ(r.bestPlayed.goalReached, c.wins);
        EXPECT_EQ(r.greedyWins, c.greedy);
        EXPECT_EQ(r.ideas.empty(), !c.wins);
        for (const solver::Idea& idea : r.ideas) {
            EXPECT_EQ(!idea.opened.empty(), c.opens);
            EXPECT_EQ(!idea.drained.empty(), c.drains);
        }
        EXPECT_FALSE(r.winsWithoutDrain);
        EXPECT_FALSE(r.winsWithBombLess);
        // Greedy play never beats the search.
        EXPECT_LE(r.greedyShare, r.bestPlayed.peakShare + 1e-6);
        EXPECT_EQ(r.winningPlans > 0, c.wins);

        for (const solver::Played* played : {&r.bestPlayed, &r.greedy}) {
            double peak = 0.0;
            EXPECT_EQ(replays("case", played->script, peak), played->goalReached);
            EXPECT_DOUBLE_EQ(peak, played->peakShare);
        }
    }
}

}  // namespace
