#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "entities/breaker.h"
#include "entities/particle.h"
#include "platform/keys.h"
#include "world/step.h"
#include "world_support.h"

using world_test::WorldTest;

namespace {

class Entities : public WorldTest {
  protected:
    // The room used by most tests: 8 x 8 floor inside a stone ring, the player at (3.5, 3.5).
    void loadRoom() {
        loadCells({"########", "#......#", "#......#", "#..P...#", "#......#", "#......#",
                   "#......#", "########"});
    }

    int count(const std::function<bool(const Entity*)>& which) const {
        return static_cast<int>(std::count_if(level.entities.begin(), level.entities.end(), which));
    }
    int particles() const {
        return count([](const Entity* e) { return dynamic_cast<const Particle*>(e) != nullptr; });
    }
    int breakers() const {
        return count([](const Entity* e) { return dynamic_cast<const Breaker*>(e) != nullptr; });
    }
    // Light-bearing entities first, then lightless ones, never mixed.
    bool orderHolds() const {
        bool lightless = false;
        for (const Entity* e : level.entities) {
            const bool carries = e->light > kNoLight || e->light < -kNoLight;
            if (carries && lightless)
                return false;
            if (!carries)
                lightless = true;
        }
        return true;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            entityStep();
    }
};

// Records the order in which entities are updated and runs a hook once.
struct Probe : Entity {
    std::vector<int>* log;
    int id;
    std::function<void()> onUpdate;
    Probe(std::vector<int>* l, int i, float lightValue) : log(l), id(i) { light = lightValue; }
    void update(world::StepContext&) override {
        log->push_back(id);
        if (onUpdate) {
            auto hook = onUpdate;
            onUpdate = nullptr;
            hook();
        }
    }
};

}  // namespace

TEST_F(Entities, NewEntityDefaults) {
    const Entity e;
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.y, 0.0f);
    EXPECT_EQ(e.light, 0.0f);
    EXPECT_EQ(e.size, 0.25f);
    EXPECT_FALSE(e.dead);
    for (float c : e.color)
        EXPECT_EQ(c, 1.0f);
    const Player p;
    EXPECT_FLOAT_EQ(p.light, 1.1f);
    EXPECT_EQ(p.bombs, 10);
    EXPECT_EQ(p.lights, 5);
    EXPECT_EQ(p.bombCooldown, 0);
    EXPECT_EQ(p.lightCooldown, 0);
    const Breaker b(1, 2, 0.1f, 0);
    EXPECT_FLOAT_EQ(b.light, 0.2f);
    EXPECT_EQ(b.color[0], 1.0f);
    EXPECT_EQ(b.color[1], 0.0f);
    EXPECT_EQ(b.color[2], 0.0f);
    const Particle q(1, 2, 3, 4, 0.5f, 0.1f, 0.2f, 0.3f, 0.7f);
    EXPECT_EQ(q.maxLife, 0.7f);
    EXPECT_EQ(q.color[2], 0.3f);
    EXPECT_EQ(q.color[3], 1.0f);
    EXPECT_EQ(q.light, 0.0f);
}

TEST_F(Entities, FootprintNeedsAllEightPointsOnFloor) {
    loadRoom();
    const Player& p = *level.player;
    struct Case {
        float x, y;
        bool ok;
    };
    // Floor covers 1 to 7 on both axes; the points lie 0.75 out.
    const Case cases[] = {{3.5f, 3.5f, true},  {1.75f, 3.5f, true},  {1.74f, 3.5f, false},
                          {6.24f, 3.5f, true}, {6.25f, 3.5f, false}, {3.5f, 1.75f, true},
                          {3.5f, 1.7f, false}, {6.2f, 6.2f, true},   {6.25f, 6.2f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(p.canStandAt(level, c.x, c.y), c.ok) << c.x << ", " << c.y;
    }
    // The centre itself is not tested: only a diagonal point can fail.
    level.cell(5, 5).wall = true;
    EXPECT_FALSE(p.canStandAt(level, 4.5f, 4.5f));
    EXPECT_TRUE(p.canStandAt(level, 3.5f, 3.5f));
}

TEST_F(Entities, ArrowsMoveFivePerCentAndOppositesCancel) {
    loadRoom();
    Player& p = *level.player;
    held.insert(key::Left);
    held.insert(key::Up);
    steps(10);
    EXPECT_NEAR(p.x, 4.0f, 1e-5f);  // Left is +x
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);  // Up is +y
    held.insert(key::Right);
    held.insert(key::Down);
    const float x = p.x, y = p.y;
    steps(10);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    held.clear();
    held.insert(key::RightCtrl);
    held.insert(key::RightAlt);
    steps(3);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.bombs, 10);
    EXPECT_EQ(p.lights, 5);
}

TEST_F(Entities, DiagonalWalkSlidesAlongAWall) {
    loadRoom();
    Player& p = *level.player;
    held.insert(key::Right);  // toward x = 1, the wall
    held.insert(key::Up);
    steps(60);
    EXPECT_NEAR(p.x, 1.75f, 0.05f);  // stopped by the wall
    EXPECT_NEAR(p.y, 6.25f, 0.05f);  // slid on until the far wall
    EXPECT_TRUE(p.canStandAt(level, p.x, p.y));
}

TEST_F(Entities, OneCellCorridorCannotBeEnteredTwoCellsGiveHalfACell) {
    // A room at the bottom, a one-cell corridor up at x = 2 and a two-cell one at x = 5..6.
    loadCells({"########", "#......#", "#.P....#", "#......#", "##.##..#", "##.##..#", "##.##..#",
               "########"});
    ASSERT_NE(level.player, nullptr);
    Player& p = *level.player;
    p.x = 2.5f;
    p.y = 2.5f;
    held.insert(key::Up);
    steps(40);
    EXPECT_NEAR(p.y, 3.25f, 0.05f);  // the corridor's mouth, no further
    held.clear();
    // In the wide corridor the centre has the band from 5.75 up to 6.25.
    EXPECT_TRUE(p.canStandAt(level, 5.75f, 5.5f));
    EXPECT_TRUE(p.canStandAt(level, 6.24f, 5.5f));
    EXPECT_FALSE(p.canStandAt(level, 5.74f, 5.5f));
    EXPECT_FALSE(p.canStandAt(level, 6.25f, 5.5f));
}

TEST_F(Entities, PlayerHemmedInByANeighbourCannotMove) {
    loadCells({"........", "........", "........", "....#...", "...P....", "........", "........",
               "........"});
    Player& p = *level.player;
    for (int key : {key::Left, key::Right, key::Up, key::Down}) {
        held.clear();
        held.insert(key);
        steps(5);
        EXPECT_EQ(p.x, 3.5f);
        EXPECT_EQ(p.y, 4.5f);
    }
}

TEST_F(Entities, KicksAndLightsWait101StepsAndRunOut) {
    loadRoom();
    Player& p = *level.player;
    p.bombs = 3;
    held.insert(key::LeftCtrl);
    held.insert(key::LeftAlt);
    std::vector<int> kickSteps, lightSteps;
    int bombs = p.bombs, lights = p.lights;
    for (int i = 1; i <= 600; ++i) {
        entityStep();
        if (p.bombs != bombs)
            kickSteps.push_back(i);
        if (p.lights != lights)
            lightSteps.push_back(i);
        bombs = p.bombs;
        lights = p.lights;
    }
    EXPECT_EQ(kickSteps, (std::vector<int>{1, 102, 203}));
    EXPECT_EQ(lightSteps, (std::vector<int>{1, 102, 203, 304, 405}));
    EXPECT_EQ(p.bombs, 0);
    EXPECT_EQ(p.lights, 0);
    EXPECT_EQ(p.bombCooldown, 0);  // out of bombs: the key does nothing
    EXPECT_EQ(countSounds(world::Sound::Kick), 3);
    EXPECT_EQ(countSounds(world::Sound::Light), 5);
    // The placed lights stand where the player stood, light 0.85, at the front.
    EXPECT_EQ(count([](const Entity* e) { return e->light == 0.85f; }), 5);
    EXPECT_TRUE(orderHolds());
}

TEST_F(Entities, SuctionDrainsADarknessSourceInAbout200Steps) {
    loadCells({"########", "#......#", "#......#", "#..PD..#", "#......#", "#......#", "#......#",
               "########"});
    // The darkness at (4.5, 3.5) is exactly 1 from the player: out of reach.
    Entity* dark = nullptr;
    for (Entity* e : level.entities) {
        if (e->light < 0)
            dark = e;
    }
    ASSERT_NE(dark, nullptr);
    steps(3);
    EXPECT_EQ(dark->light, -1.0f);
    level.player->x = 3.6f;
    int drainedAt = 0;
    for (int i = 1; i <= 300 && drainedAt == 0; ++i) {
        entityStep();
        const bool present =
            std::find(level.entities.begin(), level.entities.end(), dark) != level.entities.end();
        if (!present)
            drainedAt = i;
    }
    EXPECT_GE(drainedAt, 199);
    EXPECT_LE(drainedAt, 201);
    // "sfx/suck.wav" on each step of the drain whose counter is a multiple of 40.
    EXPECT_EQ(countSounds(world::Sound::Drain), (3 + drainedAt) / 40);
    // Dark stream particles were sent toward the player.
    EXPECT_GT(count([](const Entity* e) { return e->light == -0.0000001f; }), 0);
    EXPECT_TRUE(orderHolds());
    steps(200);
    EXPECT_EQ(countSounds(world::Sound::Drain), (3 + drainedAt) / 40);
}

TEST_F(Entities, SuctionIgnoresDarknessBehindAParticle) {
    loadRoom();
    level.entities.push_back(new Particle(3, 3, 0, 0, 0.2f, 1, 1, 1, 100));
    Entity* dark = new Entity();
    dark->x = 3.6f;
    dark->y = 3.5f;
    dark->light = -1.0f;
    level.entities.push_back(dark);  // breaks the order on purpose
    steps(5);
    EXPECT_EQ(dark->light, -1.0f);
}

TEST_F(Entities, BombKickedStandingStillBurstsNextStepAtThePlayer) {
    loadCells({"########", "#......#", "#.bbb..#", "#.bPb..#", "#.bbb..#", "#......#", "#......#",
               "########"});
    Player& p = *level.player;
    held.insert(key::LeftCtrl);
    entityStep();
    held.clear();
    ASSERT_EQ(breakers(), 1);
    const Breaker* b = dynamic_cast<const Breaker*>(level.entities.front());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, p.x);
    EXPECT_EQ(b->vx, 0.0f);
    const int before = particles();
    entityStep();
    EXPECT_EQ(breakers(), 0);
    EXPECT_EQ(countSounds(world::Sound::Explosion), 1);
    // All eight breakable neighbours are open.
    for (int y = 2; y <= 4; ++y) {
        for (int x = 2; x <= 4; ++x)
            EXPECT_TRUE(level.isWalkable(x, y)) << x << "," << y;
    }
    // The flash leads the list with light 0.7 at the player's position.
    const Particle* flash = dynamic_cast<const Particle*>(level.entities.front());
    ASSERT_NE(flash, nullptr);
    EXPECT_FLOAT_EQ(flash->light, 0.7f);
    EXPECT_EQ(flash->x, p.x);
    EXPECT_EQ(flash->y, p.y);
    EXPECT_EQ(flash->life, 0.15f);  // inserted at the front: not updated yet
    // 67 particles from the burst (the debris already moved once), plus trail and spark.
    EXPECT_GE(particles() - before, 67);
    EXPECT_LE(particles() - before, 67 + 1 + 2);
    for (const Entity* e : level.entities) {
        const Particle* q = dynamic_cast<const Particle*>(e);
        if (q == nullptr || q->maxLife < 0.4f || q->maxLife > 0.9f || q->size > 0.75f)
            continue;
        // Debris starts within six of its steps of the bomb, at most 0.12 cells away.
        EXPECT_LE(std::fabs(q->x - q->vx - p.x), 0.1201f);
        EXPECT_LE(std::fabs(q->y - q->vy - p.y), 0.1201f);
    }
    EXPECT_TRUE(orderHolds());
}

TEST_F(Entities, BombsBurstWhereTheyMeetAWall) {
    struct Case {
        const char* what;
        std::vector<std::string> map;
        float vx, vy;
        int burstX, burstY;          // the cell the bomb bursts in
        std::vector<int> opened;     // x, y pairs that become floor
        std::vector<int> keptWalls;  // x, y pairs still walls
    };
    const std::vector<Case> cases = {
        {"breakable wall and its breakable neighbours",
         {"########", "#......#", "#.....b#", "#.....b#", "#.....##", "#......#", "#......#",
          "########"},
         0.1f,
         0.0f,
         6,
         3,
         {6, 2, 6, 3},
         {7, 3, 6, 4, 7, 2}},
        {"stone wall",
         {"########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#",
          "########"},
         -0.1f,
         0.0f,
         0,
         3,
         {},
         {0, 3, 0, 2}},
        {"void",
         {"        ", " ...... ", " ...... ", " ...... ", " ...... ", " ...... ", " ...... ",
          "        "},
         0.0f,
         -0.1f,
         3,
         0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadCells(c.map);
        Breaker* b = new Breaker(3.5f, 3.5f, c.vx, c.vy);
        level.entities.push_front(b);
        int stepsTaken = 0;
        float lastX = b->x, lastY = b->y;
        while (std::find(level.entities.begin(), level.entities.end(), b) != level.entities.end() &&
               stepsTaken < 100) {
            lastX = b->x;
            lastY = b->y;
            entityStep();
            ++stepsTaken;
        }
        ASSERT_LT(stepsTaken, 100);
        EXPECT_EQ(static_cast<int>(lastX + c.vx), c.burstX);
        EXPECT_EQ(static_cast<int>(lastY + c.vy), c.burstY);
        for (std::size_t i = 0; i < c.opened.size(); i += 2) {
            EXPECT_TRUE(level.isWalkable(c.opened[i], c.opened[i + 1]));
        }
        for (std::size_t i = 0; i < c.keptWalls.size(); i += 2) {
            EXPECT_TRUE(level.cell(c.keptWalls[i], c.keptWalls[i + 1]).wall);
        }
        // The big three stand on the free side, where the bomb was before its last move.
        const Particle* flash = dynamic_cast<const Particle*>(level.entities.front());
        ASSERT_NE(flash, nullptr);
        EXPECT_FLOAT_EQ(flash->x, lastX);
        EXPECT_FLOAT_EQ(flash->y, lastY);
        EXPECT_TRUE(level.isWalkable(static_cast<int>(flash->x), static_cast<int>(flash->y)));
    }
}

TEST_F(Entities, BombOffTheLowSideBurstsOnlyPastMinusOne) {
    // An open map without a ring: the bomb leaves the grid at x = 0.
    loadCells({"........", "........", "........", "........", "........", "........", "........",
               "........"});
    Breaker* b = new Breaker(0.55f, 3.5f, -0.1f, 0.0f);
    level.entities.push_front(b);
    float lastX = b->x;
    int n = 0;
    while (std::find(level.entities.begin(), level.entities.end(), b) != level.entities.end()) {
        lastX = b->x;
        entityStep();
        ASSERT_LT(++n, 100);
    }
    // -0.95 is still cell 0; the burst comes at -1.05.
    EXPECT_NEAR(lastX, -0.95f, 1e-4f);
    EXPECT_EQ(n, 16);
}

TEST_F(Entities, ParticlesLiveTheirLifeInSteps) {
    loadRoom();
    for (float life : {0.15f, 0.5f, 0.9f}) {
        Particle* q = new Particle(3.5f, 3.5f, 0, 0, 0.2f, 1, 1, 1, life);
        level.entities.push_back(q);
        int updates = 0;
        while (std::find(level.entities.begin(), level.entities.end(), q) != level.entities.end()) {
            q->update(ctx);
            ++updates;
            if (q->dead)
                break;
        }
        EXPECT_EQ(updates, static_cast<int>(std::lround(life / 0.01f)) + 1) << life;
        level.entities.remove(q);
        delete q;
    }
    // Into a wall, void or off the grid: dead on that update, whatever the life.
    loadCells({"....", ". #.", "....", "...."});
    struct Case {
        float x, y, vx, vy;
        bool dies;
    };
    const Case cases[] = {
        {0.5f, 1.5f, 0.6f, 0.0f, true},    // into the void at (1, 1)
        {2.5f, 0.5f, 0.0f, 0.6f, true},    // into the stone at (2, 1)
        {1.5f, 0.5f, 0.6f, 0.0f, false},   // floor at (2, 0)
        {0.5f, 0.5f, -0.6f, 0.0f, false},  // -0.1 is still column 0
        {0.5f, 0.5f, -1.6f, 0.0f, true},   // off the grid
        {0.5f, 3.5f, 0.0f, 0.6f, true},
    };
    for (const Case& c : cases) {
        Particle q(c.x, c.y, c.vx, c.vy, 0.2f, 1, 1, 1, 10);
        q.update(ctx);
        EXPECT_EQ(q.dead, c.dies) << c.x << "," << c.y << " moving " << c.vx << "," << c.vy;
    }
}

TEST_F(Entities, SpawnPutsEachKindAtItsEndOfTheList) {
    loadCells({"....", "....", "....", "...."});
    auto particle = [](float lightValue) {
        Particle* q = new Particle(1.5f, 1.5f, 0, 0, 0.2f, 1, 1, 1, 1);
        q->light = lightValue;
        return q;
    };
    auto source = [](float lightValue) {
        Entity* e = new Entity();
        e->light = lightValue;
        return e;
    };
    struct Case {
        const char* what;
        Entity* e;
        bool front;
    };
    const Case cases[] = {
        {"a source", source(1.0f), true},
        {"a darkness source", source(-1.0f), true},
        {"a map entity of light 0", source(0.0f), true},
        {"the player", new Player(), true},
        {"a bomb", new Breaker(1.5f, 1.5f, 0.1f, 0.0f), true},
        {"the flash of a burst", particle(0.7f), true},
        {"smoke", particle(0.0f), false},
        {"a dark stream", particle(-0.0000001f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level.spawn(c.e);
        EXPECT_EQ(c.front ? level.entities.front() : level.entities.back(), c.e);
    }
    EXPECT_EQ(level.brokenInvariant(), "");
}

TEST_F(Entities, StepUpdatesAppendedEntitiesNowAndFrontOnesNextTime) {
    loadCells({"....", "....", "....", "...."});
    std::vector<int> log;
    Probe* a = new Probe(&log, 1, 1.0f);
    Probe* b = new Probe(&log, 2, 1.0f);
    level.entities.push_back(a);
    level.entities.push_back(b);
    a->onUpdate = [&] {
        level.entities.push_front(new Probe(&log, 3, 1.0f));
        level.entities.push_back(new Probe(&log, 4, 0.0f));
        a->dead = true;  // deleted at once; what it added still runs
    };
    level.stepEntities(ctx);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 4}));
    log.clear();
    level.stepEntities(ctx);
    EXPECT_EQ(log, (std::vector<int>{3, 2, 4}));
    EXPECT_EQ(level.entities.size(), 3u);
}

TEST_F(Entities, SourcesPuffEveryFourteenStepsByCell) {
    loadCells({"....", "....", "....", "...."});
    struct Source {
        float x, y, light;
        std::vector<int> puffs;
    };
    // Phase trunc(x) + 5 trunc(y): 11, 2, 2 + 14 = 16 (in step with the second), none.
    Source sources[] = {{1.5f, 2.5f, 1.0f, {3, 17, 31}},
                        {2.5f, 0.5f, -0.5f, {12, 26, 40}},
                        {1.9f, 3.2f, 0.3f, {12, 26, 40}},
                        {0.5f, 0.5f, 0.0001f, {}},
                        {0.5f, 0.5f, -0.0001f, {}}};
    for (Source& src : sources) {
        Entity e;
        e.x = src.x;
        e.y = src.y;
        e.light = src.light;
        std::vector<int> puffs;
        for (int i = 1; i <= 40; ++i) {
            level.tickCount = i;
            const std::size_t before = level.entities.size();
            e.update(ctx);
            if (level.entities.size() == before)
                continue;
            puffs.push_back(i);
            const Particle* q = dynamic_cast<const Particle*>(level.entities.back());
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->x, e.x);
            EXPECT_EQ(q->light, src.light < 0 ? -0.0000001f : 0.0f);
            EXPECT_EQ(q->maxLife, 0.9f);
            EXPECT_EQ(q->color[0], 0.75f);
            EXPECT_GE(q->size, 0.4f * 0.25f);
            EXPECT_LE(q->size, 0.6f * 0.25f);
            EXPECT_LE(std::fabs(q->vx), 0.0075f);
            EXPECT_LE(std::fabs(q->vy), 0.0075f);
        }
        EXPECT_EQ(puffs, src.puffs) << src.x << "," << src.y;
    }
}

// The simulator runs up to the tick counter's largest value; a source at the far corner of
// the largest map still puffs on its phase through the last steps.
TEST_F(Entities, SourcesKeepTheirPhaseUpToTheLastTick) {
    loadCells({"....", "....", "....", "...."});
    Entity e;
    e.x = 4095.5f;
    e.y = 4095.5f;
    e.light = 1.0f;
    const long long phase = 4095 + 5 * 4095;
    const int last = std::numeric_limits<int>::max();
    int puffs = 0;
    for (int t = last - 40;; ++t) {
        level.tickCount = t;
        const std::size_t before = level.entities.size();
        e.update(ctx);
        const bool puffed = level.entities.size() != before;
        EXPECT_EQ(puffed, (t + phase) % 14 == 0) << t;
        puffs += puffed ? 1 : 0;
        if (t == last)
            break;
    }
    EXPECT_EQ(puffs, 3);
}

// The last steps before the tick counter's largest value, the most the simulator runs, with
// every kind of entity at work: sources puffing, the figure walking, setting lights and
// kicking bombs. Nothing may overflow on the way (the sanitizer build traps if it does).
TEST_F(Entities, TheLastStepsTheCounterHoldsRunLikeAnyOthers) {
    loadCells({"################", "#L............D#", "#..............#", "#...........P..#",
               "#..............#", "#..............#", "#.............L#", "################"});
    const int last = std::numeric_limits<int>::max();
    level.tickCount = last - 300;
    world::FixedSteps fixed(level, world::kDecimalClockStep);
    const world::KeySet walking = {key::Right, key::LeftAlt, key::LeftCtrl};
    int mostParticles = 0, mostBreakers = 0;
    while (level.tickCount < last) {
        fixed.step(walking);
        mostParticles = std::max(mostParticles, particles());
        mostBreakers = std::max(mostBreakers, breakers());
        ASSERT_TRUE(orderHolds()) << level.tickCount;
    }
    EXPECT_EQ(fixed.steps(), 300);
    EXPECT_GT(mostParticles, 0);
    EXPECT_GT(mostBreakers, 0);
    EXPECT_LT(level.player->lights, 5) << "lights were set";
    EXPECT_LT(level.player->x, 12.0f) << "the figure walked";
}

TEST_F(Entities, RandomDrawsComeInTheStatedOrder) {
    loadRoom();
    // The player's trail on a multiple of 6: size, then vy, then vx.
    level.random.reset();
    level.tickCount = 5;
    entityStep();
    const Particle* trail = dynamic_cast<const Particle*>(level.entities.back());
    ASSERT_NE(trail, nullptr);
    level.random.reset();
    const int t1 = level.random.next(), t2 = level.random.next(), t3 = level.random.next();
    EXPECT_FLOAT_EQ(trail->size, 0.15f + 0.2f * t1 / 32767.0f);
    EXPECT_FLOAT_EQ(trail->vy, 0.04f * t2 / 32767.0f - 0.02f);
    EXPECT_FLOAT_EQ(trail->vx, 0.04f * t3 / 32767.0f - 0.02f);
    EXPECT_EQ(trail->color[0], 0.9f);
    EXPECT_EQ(trail->maxLife, 0.7f);

    // A bursting bomb: eight draws per piece of debris, then the spark's.
    level.clear();
    loadCells({"........", "........", "........", "........", "........", "........", "........",
               "........"});
    level.tickCount = 1;
    level.random.reset();
    Breaker bomb(3.5f, 3.5f, 0.0f, 0.0f);
    bomb.update(ctx);
    EXPECT_TRUE(bomb.dead);
    level.random.reset();
    std::vector<const Particle*> debris;
    for (auto it = std::next(level.entities.begin(), 3); it != level.entities.end(); ++it) {
        debris.push_back(dynamic_cast<const Particle*>(*it));
    }
    ASSERT_GE(debris.size(), 64u);
    for (int k = 0; k < 64; ++k) {
        SCOPED_TRACE(k);
        int r[8];
        for (int& v : r)
            v = level.random.next();
        const Particle& d = *debris[static_cast<std::size_t>(k)];
        const float pvx = 0.04f * r[0] / 32767.0f - 0.02f;
        const float pvy = 0.04f * r[1] / 32767.0f - 0.02f;
        EXPECT_FLOAT_EQ(d.vx, pvx);
        EXPECT_FLOAT_EQ(d.vy, pvy);
        EXPECT_FLOAT_EQ(d.x, 3.5f + (1.0f + 5.0f * r[2] / 32767.0f) * pvx);
        EXPECT_FLOAT_EQ(d.y, 3.5f + (1.0f + 5.0f * r[3] / 32767.0f) * pvy);
        const float c = (r[4] % 2 == 1 ? 0.8f : 0.9f) * r[5] / 32767.0f;
        EXPECT_FLOAT_EQ(d.color[0], c);
        EXPECT_FLOAT_EQ(d.color[1], r[4] % 2 == 1 ? c : 0.85f * c);
        EXPECT_FLOAT_EQ(d.color[2], r[4] % 2 == 1 ? c : 0.1f * c);
        EXPECT_FLOAT_EQ(d.maxLife, 0.4f + 0.5f * r[6] / 32767.0f);
        EXPECT_FLOAT_EQ(d.size, 0.3f + 0.45f * r[7] / 32767.0f);
    }
    const int spark = level.random.next();
    const bool sparked = ((spark * 100 / 32767) & 15) == 0;
    EXPECT_EQ(debris.size(), sparked ? 65u : 64u);
}

TEST_F(Entities, FlyingBombLeavesATrailEveryEighthStepAndTheOddSpark) {
    loadRoom();
    Breaker bomb(2.5f, 3.5f, 0.001f, 0.0f);
    level.random.reset();
    std::vector<bool> sparked;
    for (int t = 1; t <= 1600; ++t) {
        level.tickCount = t;
        const std::size_t before = level.entities.size();
        bomb.update(ctx);
        ASSERT_FALSE(bomb.dead);
        bool trail = false, spark = false;
        for (auto it = std::next(level.entities.begin(), static_cast<long>(before));
             it != level.entities.end(); ++it) {
            const Particle* q = dynamic_cast<const Particle*>(*it);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->x, bomb.x);
            EXPECT_EQ(q->color[0], 0.75f);
            EXPECT_EQ(q->color[1], 0.0f);
            if (q->maxLife == 0.7f) {
                trail = true;
                EXPECT_EQ(q->size, 0.5f);
                EXPECT_EQ(q->vx, 0.0005f);
                EXPECT_EQ(q->vy, 0.0f);
            } else {
                EXPECT_EQ(q->maxLife, 1.5f);
                EXPECT_EQ(q->size, bomb.size);
                spark = true;
            }
        }
        EXPECT_EQ(trail, t % 8 == 0) << t;
        sparked.push_back(spark);
    }
    // One draw decides each step; a spark then draws its vy and vx.
    level.random.reset();
    std::vector<bool> expected;
    for (int t = 1; t <= 1600; ++t) {
        const bool spark = ((level.random.next() * 100 / 32767) & 15) == 0;
        if (spark) {
            level.random.next();
            level.random.next();
        }
        expected.push_back(spark);
    }
    EXPECT_EQ(sparked, expected);
    const auto sparks = std::count(sparked.begin(), sparked.end(), true);
    EXPECT_GT(sparks, 1600 * 3 / 100);
    EXPECT_LT(sparks, 1600 * 12 / 100);
}
