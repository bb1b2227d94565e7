#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "entities/particle.h"
#include "platform/keys.h"
#include "world_support.h"

using world_test::WorldTest;

namespace {

class Lighting : public WorldTest {
  protected:
    // Direct light of a source of strength l at distance d, as the step gives it.
    static float direct(float l, float d) {
        const float f = 1.0f - d / 15.0f;
        return 0.55f * l * f * f;
    }

    Entity* addLight(float x, float y, float light) {
        Entity* e = new Entity();
        e->x = x;
        e->y = y;
        e->light = light;
        level.entities.push_front(e);
        return e;
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i)
            lightingStep();
    }
};

}  // namespace

// Settled, a cell holds b = D + 0.7 x the mean of its walkable neighbourhood (10 D / 3 where
// the light is even), and a border cell, without diffusion, holds its direct light D.
TEST_F(Lighting, LoneLightSettlesAtTheFixedPointOfDiffusion) {
    // An open room of 8 x 8 floor cells, the light in the middle.
    loadCells(std::vector<std::string>(8, "........"));
    addLight(4.0f, 4.0f, 1.0f);
    steps(1);
    // From darkness the first step brings a quarter of the direct light.
    EXPECT_FLOAT_EQ(level.cell(3, 3).brightness, 0.25f * direct(1.0f, std::hypot(0.5f, 0.5f)));
    steps(400);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            const float d = direct(1.0f, std::hypot(x + 0.5f - 4.0f, y + 0.5f - 4.0f));
            const float b = level.cell(x, y).brightness;
            if (x == 0 || y == 0 || x == 7 || y == 7) {
                EXPECT_NEAR(b, d, 1e-5f);  // the border gets no diffusion
                continue;
            }
            float sum = 0.0f;
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j)
                    sum += level.cell(x + i, y + j).brightness;
            }
            EXPECT_NEAR(b, d + 0.7f * sum / 9.0f, 1e-5f);
        }
    }
}

TEST_F(Lighting, WallBlocksDirectLightButDiffusionGetsThrough) {
    // Row y = 2 has a wall at x = 3 between the light at (1.5, 2.5) and cell (5, 2); cell
    // (5, 5) is in plain view.
    loadCells({"........", "........", "...#....", "........", "........", "........", "........",
               "........"});
    addLight(1.5f, 2.5f, 1.0f);
    EXPECT_FALSE(level.hasLineOfSight(1.5f, 2.5f, 5.5f, 2.5f));
    EXPECT_TRUE(level.hasLineOfSight(1.5f, 2.5f, 5.5f, 5.5f));
    steps(1);
    EXPECT_EQ(level.cell(5, 2).incomingLight, 0.0f);
    EXPECT_EQ(level.cell(5, 2).brightness, 0.0f);
    EXPECT_GT(level.cell(5, 5).brightness, 0.0f);
    EXPECT_EQ(level.cell(3, 2).brightness, 0.0f);  // the wall gathers nothing
    steps(1);
    EXPECT_GT(level.cell(5, 2).incomingLight, 0.0f);
    EXPECT_GT(level.cell(5, 2).brightness, 0.0f);
}

TEST_F(Lighting, DirectLightReachesLessThanFifteenCells) {
    // Two rows only: every cell is on the border, so incoming light is direct light alone.
    loadCells({std::string(32, '.'), std::string(32, '.')});
    Entity* light = addLight(0.5f, 0.5f, 1.0f);
    steps(1);
    EXPECT_EQ(level.cell(15, 0).incomingLight, 0.0f);  // exactly 15 away
    EXPECT_FLOAT_EQ(level.cell(14, 0).incomingLight, direct(1.0f, 14.0f));
    light->x = 0.6f;  // now 14.9 away
    steps(1);
    EXPECT_GT(level.cell(15, 0).incomingLight, 0.0f);
    EXPECT_NEAR(level.cell(15, 0).incomingLight, direct(1.0f, 14.9f), 1e-8f);
    EXPECT_EQ(level.cell(16, 0).incomingLight, 0.0f);
}

TEST_F(Lighting, DarknessMakesNegativeBrightnessThatCountsAsUnlit) {
    loadCells({"....", "....", "....", "...."}, 100);
    addLight(1.5f, 1.5f, 0.3f);
    addLight(2.5f, 2.5f, -1.0f);
    steps(50);
    EXPECT_LT(level.cell(2, 2).brightness, 0.0f);
    EXPECT_LT(level.cell(3, 3).brightness, 0.0f);
    // The share is the mean of the clamped cell values: negative cells add nothing.
    float expected = 0.0f;
    for (const Cell& c : level.cells)
        expected += std::min(1.0f, std::max(0.0f, 1.25f * c.brightness));
    EXPECT_FLOAT_EQ(level.litShare, expected / 16.0f);
    EXPECT_LT(level.litShare, 0.5f);
}

TEST_F(Lighting, LightlessEntityAtTheFrontHidesTheLightsBehindIt) {
    // 'Z' is scanned last, so it stands at the front of the list.
    loadCells({"L...", "....", "....", "...Z"});
    ASSERT_EQ(level.entities.front()->light, 0.0f);
    steps(3);
    for (const Cell& c : level.cells)
        EXPECT_EQ(c.brightness, 0.0f);
    EXPECT_EQ(level.litShare, 0.0f);
    // The same light with the lightless entity behind it does shine.
    loadCells({"...Z", "....", "....", "L..."});
    steps(3);
    EXPECT_GT(level.litShare, 0.0f);
}

TEST_F(Lighting, DarkParticleEndsTheScanLikeAnyParticle) {
    loadCells({"....", "....", "....", "...."});
    Particle* p = new Particle(1.5f, 1.5f, 0, 0, 0.3f, 1, 1, 1, 1);
    p->light = -0.0000001f;
    level.entities.push_front(p);
    addLight(2.5f, 2.5f, -1.0f);  // ahead of it: counted
    level.entities.push_back(new Entity());
    level.entities.back()->light = 1.0f;  // behind it: hidden
    level.entities.back()->x = 0.5f;
    level.entities.back()->y = 0.5f;
    steps(1);
    EXPECT_LT(level.cell(0, 0).incomingLight, 0.0f);
}

namespace {

// Sets a lone floor cell's brightness so that one lighting step leaves litShare at target.
float brightnessGiving(Level& level, float target) {
    float b = target / 0.9375f;
    for (int i = 0; i < 64; ++i) {
        level.cell(0, 0).brightness = b;
        level.goalReached = false;
        level.stepLighting();
        if (level.litShare == target)
            return b;
        b = std::nextafter(b, level.litShare < target ? 1.0f : 0.0f);
    }
    ADD_FAILURE() << "no brightness gives " << target;
    return b;
}

}  // namespace

TEST_F(Lighting, GoalIsTheTruncatedPercentagePlusAQuarter) {
    struct Case {
        float share;
        int goal;
        bool reached;
    };
    const Case cases[] = {{0.7475f, 75, true}, {0.7474f, 75, false}, {0.7474f, 74, true},
                          {1.0f, 100, true},   {1.0f, 101, false},   {0.0f, 0, true}};
    loadCells({"."});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.share << " against " << c.goal);
        level.goalPercent = c.goal;
        const float b = brightnessGiving(level, c.share);
        level.cell(0, 0).brightness = b;
        level.goalReached = false;
        lightingStep();
        EXPECT_EQ(level.goalReached, c.reached);
    }
    EXPECT_TRUE(events.empty());  // no player, no fanfare
}

TEST_F(Lighting, GoalPlaysTheWinSoundOnceWithAPlayer) {
    loadCells({"....", ".P..", "....", "...."}, 0);
    steps(1);
    EXPECT_TRUE(level.goalReached);
    steps(5);
    EXPECT_EQ(events, world::Events{{world::Sound::Win}});
    // A zero goal is met at once, an unreachable one never.
    loadCells({"....", ".P..", "....", "...."}, 101);
    steps(200);
    EXPECT_FALSE(level.goalReached);
    EXPECT_EQ(countSounds(world::Sound::Win), 1);
}

TEST_F(Lighting, CheatChordSetsTheGoalAndNinetyNineBombs) {
    loadCells({"....", ".P..", "....", "...."}, 101);
    held.insert(key::F3);
    steps(1);
    EXPECT_FALSE(level.goalReached);
    held.insert(key::F10);
    level.player->bombs = 2;
    steps(1);
    EXPECT_TRUE(level.goalReached);
    EXPECT_EQ(level.player->bombs, 99);
    level.player->bombs = 98;
    steps(1);
    EXPECT_EQ(level.player->bombs, 99);  // kept at 99 while held
    EXPECT_TRUE(events.empty());
    held.clear();
    level.player->bombs = 98;
    steps(1);
    EXPECT_EQ(level.player->bombs, 98);
    EXPECT_TRUE(level.goalReached);  // stays until the next load
}

TEST_F(Lighting, CornersTakeTheMeanOfTheirFloorCells) {
    loadCells({"....", ".#..", "... ", "...."});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            level.cell(x, y).brightness = 0.1f * (x + 4 * y);
    }
    level.corner(3, 3) = 0.0f;
    steps(1);
    auto b = [&](int x, int y) { return level.cell(x, y).brightness; };
    // The wall at (1, 1) and the void at (3, 2) are left out of the means.
    EXPECT_EQ(level.corner(1, 1), (b(0, 1) + b(1, 0) + b(0, 0)) / 3.0f);
    EXPECT_EQ(level.corner(2, 2), (b(2, 2) + b(1, 2) + b(2, 1)) / 3.0f);
    EXPECT_EQ(level.corner(3, 3), (b(3, 3) + b(2, 3) + b(2, 2)) / 3.0f);
    EXPECT_EQ(level.corner(3, 1), (b(3, 1) + b(2, 1) + b(3, 0) + b(2, 0)) / 4.0f);
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(level.corner(i, 0), 0.0f);
        EXPECT_EQ(level.corner(i, 4), 0.0f);
        EXPECT_EQ(level.corner(0, i), 0.0f);
        EXPECT_EQ(level.corner(4, i), 0.0f);
    }
}

TEST_F(Lighting, CornerWithoutFloorKeepsItsValue) {
    loadCells({"....", ".##.", ".##.", "...."});
    level.corner(2, 2) = 0.4f;
    level.entities.push_front(new Entity());
    level.entities.front()->light = 1.0f;
    level.entities.front()->x = 0.5f;
    level.entities.front()->y = 0.5f;
    steps(2);
    EXPECT_EQ(level.corner(2, 2), 0.4f);
    EXPECT_GT(level.corner(1, 1), 0.0f);
}

TEST_F(Lighting, LevelWithoutFloorHasNoLitShare) {
    loadCells({"##", "# "});
    level.litShare = 0.5f;
    steps(1);
    EXPECT_EQ(level.litShare, 0.0f);
    level.clear();
    steps(1);  // an empty level steps like any other
    EXPECT_EQ(level.litShare, 0.0f);
}

TEST_F(Lighting, LineOfSightExemptsItsEndsAndStopsAtTheGridEdge) {
    loadCells({"....", ".#..", "....", "#..."});
    // The start and end cells never block, walls in between do.
    EXPECT_TRUE(level.hasLineOfSight(1.5f, 1.5f, 3.5f, 1.5f));
    EXPECT_TRUE(level.hasLineOfSight(0.5f, 1.5f, 1.5f, 1.5f));
    EXPECT_FALSE(level.hasLineOfSight(0.5f, 1.5f, 3.5f, 1.5f));
    EXPECT_TRUE(level.hasLineOfSight(2.0f, 2.0f, 2.0f, 2.0f));   // no length
    EXPECT_FALSE(level.hasLineOfSight(0.5f, 0.5f, 2.5f, 2.5f));  // the wall at (1, 1)
    EXPECT_TRUE(level.hasLineOfSight(1.5f, 1.5f, 3.5f, 3.5f));   // from inside it
    EXPECT_TRUE(level.hasLineOfSight(0.5f, 0.5f, 0.5f, 3.5f));   // into the wall at (0, 3)
    // Leaving the grid blocks; between -1 and 0 truncation still gives cell 0.
    EXPECT_FALSE(level.hasLineOfSight(3.5f, 2.5f, 3.5f, 6.5f));
    EXPECT_TRUE(level.hasLineOfSight(0.5f, 0.5f, -0.5f, 0.5f));
    EXPECT_FALSE(level.hasLineOfSight(0.5f, 0.5f, -2.5f, 0.5f));
}

TEST_F(Lighting, FasterStepsMustMatchTheReferenceBitForBit) {
    loadCells({"..b.D..#", ".P...L..", "...##...", " .......", "..L....b", "........", "#..D....",
               "....L..."},
              60);
    Level reference;
    ASSERT_TRUE(reference.load("t"));
    for (int i = 0; i < 40; ++i) {
        level.stepLighting();
        reference.stepLightingReference();
    }
    ASSERT_EQ(level.cells.size(), reference.cells.size());
    for (std::size_t i = 0; i < level.cells.size(); ++i) {
        EXPECT_EQ(std::memcmp(&level.cells[i].brightness, &reference.cells[i].brightness, 4), 0);
    }
    EXPECT_EQ(std::memcmp(level.cornerLight.data(), reference.cornerLight.data(),
                          level.cornerLight.size() * sizeof(float)),
              0);
    EXPECT_EQ(level.litShare, reference.litShare);
}
