// The level solver on small maps: it finds the win that needs a kick or a drain and only
// with it, says so when a goal is out of reach, names the rooms a win uses that are dark
// before the first move, and every plan it reports is held keys that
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

// A hall above a dark room behind cracked walls; one bomb opens it and one light lights it.
// In the second, a slit (two floor cells meeting at a corner, too narrow for the figure) lets
// the hall's light show the room before anything is done.
const std::vector<std::string> kBehind = {
    "################", "#..............#", "#..............#", "#..............#",
    "#..............#", "#.........P....#", "#..............#", "#####bbbb#######",
    "#####bbbb#######", "#..............#", "#..............#", "#..............#",
    "#..............#", "#..............#", "#..............#", "################"};
const std::vector<std::string> kSlit = {
    "################", "#..............#", "#..............#", "#..............#",
    "#..............#", "#.........P....#", "#..............#", "#####bbbb##.####",
    "#####bbbb###.###", "#..............#", "#..............#", "#..............#",
    "#..............#", "#..............#", "#..............#", "################"};

// One room folded round a wall: the hall is seen from the start, but the ink up in the far
// wing stands on floor no light reaches yet, so nobody can tell it is there.
const std::vector<std::string> kFarInk = {
    "################", "#......#.......#", "#......#.....D.#", "#......#.......#",
    "#......#.......#", "#......#.......#", "#......#.......#", "#......#.......#",
    "#......#.......#", "#......#.......#", "#......#.......#", "#..............#",
    "#..............#", "#..P...........#", "#..............#", "################"};

struct Case {
    const char* what;
    const std::vector<std::string>* rows;
    int goal;
    int bombs;
    bool wins;
    bool opens;   // every winning idea opens walls
    bool drains;  // every winning idea drains the ink
    bool greedy;  // greedy play wins
    int lights = 0;
    bool hidden = false;  // a winning idea uses a room dark at the start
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
        // The blast opens the cage onto the unlit floor beside it as well.
        {"the caged lamp, one bomb", &kCage, 58, 1, true, true, false, true, 0, true},
        {"the caged lamp, no bomb", &kCage, 58, 0, false, false, false, false},
        {"the caged lamp, a goal beyond reach", &kCage, 90, 1, false, false, false, false},
        // The ink keeps the room under the goal until it is drained.
        {"the ink", &kInk, 87, 0, true, false, true, true},
        // Greedy play never kicks, since the kick alone darkens the hall.
        {"the cage of ink", &kTrap, 60, 1, true, true, true, false, 0, true},
        {"the dark room", &kBehind, 95, 1, true, true, false, false, 1, true},
        {"the room behind a slit", &kSlit, 95, 1, true, true, false, false, 1, false},
        // Draining it is the win (about 66 % against 51 % for greedy play), and it is hidden.
        {"the ink round the corner", &kFarInk, 63, 0, true, false, true, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeMap("case", world_test::mapFromCells(*c.rows, c.goal, c.bombs, c.lights));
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
        EXPECT_FALSE(r.winsWithLightLess);
        EXPECT_EQ(r.winsWithoutKick, c.wins && !c.opens);
        EXPECT_EQ(r.winsWithoutLight, c.wins && c.lights == 0);
        for (const solver::Idea& idea : r.ideas) {
            EXPECT_EQ(!idea.hidden.empty(), c.hidden);
        }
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
