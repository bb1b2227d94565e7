// The game's lighting step keeps per-source factors between steps; the plain step computes
// everything afresh. Both must give the same bits after every step, whatever happens in
// between: walking, bombs opening walls, lights being placed, darkness being drained, and
// changes made to the level behind the cache's back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "entities/breaker.h"
#include "level/lighting_sight.h"
#include "level/stress_map.h"
#include "platform/keys.h"
#include "world_support.h"

using world_test::WorldTest;

namespace {

// Everything a lighting step writes.
struct LightField {
    std::vector<float> brightness;
    std::vector<float> incoming;
    std::vector<float> corners;
    float litShare = 0.0f;
};

LightField capture(const Level& level) {
    LightField f;
    for (const Cell& c : level.cells) {
        f.brightness.push_back(c.brightness);
        f.incoming.push_back(c.incomingLight);
    }
    f.corners = level.cornerLight;
    f.litShare = level.litShare;
    return f;
}

void restore(Level& level, const LightField& f) {
    for (std::size_t i = 0; i < level.cells.size(); ++i) {
        level.cells[i].brightness = f.brightness[i];
        level.cells[i].incomingLight = f.incoming[i];
    }
    level.cornerLight = f.corners;
    level.litShare = f.litShare;
}

// The first float that differs in its bits, if any.
::testing::AssertionResult sameBits(const char* what, const std::vector<float>& expected,
                                    const std::vector<float>& actual) {
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure()
               << what << ": " << actual.size() << " values, not " << expected.size();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::memcmp(&expected[i], &actual[i], sizeof(float)) != 0) {
            return ::testing::AssertionFailure() << what << "[" << i << "] is " << actual[i]
                                                 << ", the plain step gives " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// One lighting step both ways from the same state; the level is left as the game's step
// leaves it, goal test included.
::testing::AssertionResult bothStepsAgree(world::StepContext& ctx) {
    Level& level = ctx.level;
    const LightField before = capture(level);
    level.stepLightingReference();
    const LightField expected = capture(level);
    restore(level, before);
    level.stepLighting();
    const LightField actual = capture(level);
    level.checkGoal(ctx);
    for (auto result : {sameBits("brightness", expected.brightness, actual.brightness),
                        sameBits("incomingLight", expected.incoming, actual.incoming),
                        sameBits("cornerLight", expected.corners, actual.corners),
                        sameBits("litShare", {expected.litShare}, {actual.litShare})}) {
        if (!result) {
            return result;
        }
    }
    return ::testing::AssertionSuccess();
}

int breakableWalls(const Level& level) {
    int n = 0;
    for (const Cell& c : level.cells) {
        n += c.breakable ? 1 : 0;
    }
    return n;
}

int sourcesBelow(const Level& level, float light) {
    int n = 0;
    for (const Entity* e : level.entities) {
        n += e->light < light ? 1 : 0;
    }
    return n;
}

// Held keys by entity step: stand and drain the darkness beside the start, then walk a loop
// with the bomb and light keys held, so their cooldowns space out the kicks and placements.
std::set<int> keysAt(int step) {
    if (step < 220) {
        return step == 20 ? std::set<int>{key::LeftAlt} : std::set<int>{};
    }
    if (step < 400) {
        return {key::Up, key::LeftCtrl};
    }
    if (step < 600) {
        return {key::Left, key::LeftCtrl, key::LeftAlt};
    }
    if (step < 800) {
        return {key::Down, key::LeftCtrl};
    }
    return {key::Right, key::Up, key::LeftAlt, key::LeftCtrl};
}

// Budgets for the kept sight masks: the game's, room for a few sources only (the others
// have theirs found again whenever they are needed, and sources come and go from the cache as
// they move), none.
constexpr std::size_t kGameBudget = std::size_t(64) << 20;
constexpr std::size_t kFewSources = 2000;

struct Session {
    int size;
    int lights;
    int goal;  // reached some way into the session
    std::size_t budget;
};

void PrintTo(const Session& s, std::ostream* os) {
    *os << s.size << " x " << s.size << " with " << s.lights << " lights, budget " << s.budget;
}

}  // namespace

class LightingIdentity : public WorldTest {};
class LightingIdentitySession : public WorldTest, public ::testing::WithParamInterface<Session> {};

TEST_P(LightingIdentitySession, FiveHundredStepsOfPlayAgreeBitForBit) {
    const Session& session = GetParam();
    StressMapOptions options;
    options.size = session.size;
    options.lights = session.lights;
    options.player = true;
    options.darkness = 4;
    buildStressMap(level, options);
    level.lightingCacheBudget = session.budget;
    level.goalPercent = session.goal;
    const int wallsAtStart = breakableWalls(level);
    const int lightsAtStart = level.player->lights;
    const int darknessAtStart = sourcesBelow(level, -0.0001f);
    float walked = 0.0f;
    int goalStep = -1;

    for (int step = 0; step < 1000; ++step) {
        held = keysAt(step);
        const float x = level.player->x, y = level.player->y;
        entityStep();
        walked += std::abs(level.player->x - x) + std::abs(level.player->y - y);
        if (step % 2 == 1) {
            ASSERT_TRUE(bothStepsAgree(ctx)) << "lighting step " << step / 2;
            ASSERT_LE(level.lightingCacheSize(), session.budget);
            if (goalStep < 0 && level.goalReached) {
                goalStep = step / 2;
            }
        }
    }
    // The session did what it is meant to exercise.
    EXPECT_LT(breakableWalls(level), wallsAtStart);
    EXPECT_LE(level.player->lights, lightsAtStart - 3);
    EXPECT_LT(sourcesBelow(level, -0.0001f), darknessAtStart);
    EXPECT_GT(walked, 20.0f);
    EXPECT_GT(goalStep, 0) << "the goal should be reached during the session, not at once";
}

INSTANTIATE_TEST_SUITE_P(StressMaps, LightingIdentitySession,
                         ::testing::Values(Session{64, 100, 90, kGameBudget},
                                           Session{128, 10, 11, kGameBudget},
                                           Session{64, 100, 90, kFewSources},
                                           Session{128, 10, 11, 0}),
                         [](const ::testing::TestParamInfo<Session>& param) {
                             return "Size" + std::to_string(param.param.size) + "Lights" +
                                    std::to_string(param.param.lights) + "Budget" +
                                    std::to_string(param.param.budget);
                         });

// The kept sight masks stay within the budget and fill it, short of less than one source's
// mask, when there are more than fit; without a budget nothing is kept.
TEST_F(LightingIdentity, KeptSightMasksStayWithinTheBudget) {
    StressMapOptions options;
    options.size = 64;
    options.lights = 100;
    buildStressMap(level, options);
    level.stepLighting();
    const std::size_t all = level.lightingCacheSize();
    constexpr std::size_t kOneSourceAtMost = 31 * 4;  // a bit per cell of its 31 x 31
    ASSERT_GT(all, 50 * kOneSourceAtMost) << "sources among pillars keep their masks";
    for (std::size_t budget : {std::size_t(0), all / 3, all / 2}) {
        SCOPED_TRACE(budget);
        buildStressMap(level, options);
        level.lightingCacheBudget = budget;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(bothStepsAgree(ctx));
            EXPECT_LE(level.lightingCacheSize(), budget);
        }
        EXPECT_GE(level.lightingCacheSize() + kOneSourceAtMost, budget);
    }
}

// Open floor, where no sight line needs tracing: sources whose reach lies wholly inside the
// grid, ones just past where it touches the edge, and a wall that only the sight lines'
// bounds (not the light's range) come near.
TEST_F(LightingIdentity, OpenFloorNeedsNoSightLinesAndGivesTheSameBits) {
    const std::vector<std::string> rows(64, std::string(64, '.'));
    loadCells(rows);
    const float xs[] = {32.5f, 16.0f, 15.999f, 47.999f, 48.0f, 30.25f};
    for (float x : xs) {
        for (float y : {16.0f, 32.5f, 47.999f}) {
            Entity* e = new Entity();
            e->x = x;
            e->y = y;
            e->light = x < 31.0f ? 1.0f : -0.5f;
            level.entities.push_front(e);
        }
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(bothStepsAgree(ctx));
    }
    level.cell(32 + 16, 32).wall = true;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(bothStepsAgree(ctx)) << "with the wall, step " << i;
    }
}

// Changes the cache cannot see coming, each made between two steps of a still scene; with
// the game's budget and with room for a few sources only.
class LightingIdentityChanges : public WorldTest,
                                public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LightingIdentityChanges, FactorsFollowEveryChangeToWallsAndSources) {
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    Entity* light = nullptr;
    Entity* dark = nullptr;
    auto add = [&](float x, float y, float strength) {
        Entity* e = new Entity();
        e->x = x;
        e->y = y;
        e->light = strength;
        level.entities.push_front(e);
        return e;
    };
    const std::vector<Change> changes = {
        {"a stone wall set in a light's sight line", [&] { level.cell(24, 20).wall = true; }},
        {"the wall taken away again", [&] { level.cell(24, 20).wall = false; }},
        {"a cell at the edge of a light's reach turned void",
         [&] {
             level.cell(static_cast<int>(light->x) + 14, static_cast<int>(light->y)).noFloor = true;
         }},
        {"a light nudged by the least amount",
         [&] { light->x = std::nextafter(light->x, 100.0f); }},
        {"a light replaced by a new one where it stood",
         [&] {
             const float x = light->x, y = light->y;
             level.entities.remove(light);
             delete light;
             light = add(x, y, 1.0f);
         }},
        {"a light moved into a wall",
         [&] {
             light->x = 9.5f;
             light->y = 4.5f;
         }},
        {"a darkness source half drained", [&] { dark->light = -0.5f; }},
        {"the darkness source lightless, ending the walk", [&] { dark->light = 0.0f; }},
        {"the darkness source back", [&] { dark->light = -1.0f; }},
        {"a bomb bursting beside a light",
         [&] {
             add(7.5f, 20.5f, 1.0f);
             level.entities.push_front(new Breaker(8.95f, 20.5f, 0.1f, 0.0f));
             entityStep();
         }},
        {"another map of the same size",
         [&] {
             StressMapOptions other;
             other.size = 48;
             other.lights = 20;
             other.seed = 99;
             buildStressMap(level, other);
         }},
        {"a smaller map",
         [&] {
             StressMapOptions other;
             other.size = 32;
             other.lights = 5;
             buildStressMap(level, other);
         }},
    };

    StressMapOptions options;
    options.size = 48;
    options.lights = 20;
    buildStressMap(level, options);
    level.lightingCacheBudget = GetParam();
    light = add(20.5f, 20.5f, 1.0f);
    // Added first, so it stands behind the light: ending the walk there hides the map's
    // lights but not this one.
    dark = add(30.5f, 30.5f, -1.0f);
    level.entities.remove(dark);
    level.entities.insert(std::next(level.entities.begin()), dark);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(bothStepsAgree(ctx));
    }
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(bothStepsAgree(ctx)) << "step " << i << " after the change";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Budgets, LightingIdentityChanges,
                         ::testing::Values(kGameBudget, kFewSources),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return "Budget" + std::to_string(param.param);
                         });

namespace {

// Small versions of the maps the world benchmark holds the lighting step to; the stress maps
// repeat every 16 cells, so these hold every arrangement of cells the big ones do.
struct BenchMap {
    const char* name;
    int size;
    int lights;
    bool everyFloorCell;
    bool open;
};

const BenchMap kBenchMaps[] = {
    {"StressEveryFloorCell", 64, 0, true, false},
    {"StressManyLights", 128, 1000, false, false},
    {"OpenEveryCell", 48, 0, true, true},
    {"OpenPlayerOnly", 48, 0, false, true},
};

void PrintTo(const BenchMap& map, std::ostream* os) {
    *os << map.name << " " << map.size << " x " << map.size;
}

StressMapOptions benchOptions(const BenchMap& map) {
    StressMapOptions options;
    options.size = map.size;
    options.lights = map.lights;
    options.everyFloorCell = map.everyFloorCell;
    options.open = map.open;
    options.player = true;
    return options;
}

}  // namespace

class LightingBenchMaps : public WorldTest, public ::testing::WithParamInterface<BenchMap> {};

// The first step, steps with nothing changed, and steps with the player walking.
TEST_P(LightingBenchMaps, StepsAgreeBitForBit) {
    buildStressMap(level, benchOptions(GetParam()));
    for (int step = 0; step < 8; ++step) {
        if (step >= 3) {
            level.player->x += 0.1f;
        }
        ASSERT_TRUE(bothStepsAgree(ctx)) << "step " << step;
    }
}

// The quick sight tests give the line test's answer for every floor cell in range, from every
// cell centre, a cell corner and a point off both (of the first 64 x 64 cells: the maps
// repeat); a source counted as seeing every cell in reach sees each of them.
TEST_P(LightingBenchMaps, QuickSightAgreesWithTheLineTestOnEveryDecision) {
    buildStressMap(level, benchOptions(GetParam()));
    lighting::BlockedCells blocked;
    blocked.build(level);
    const std::array<float, 2> kOffsets[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {0.3f, 0.85f}};
    long decisions = 0;
    long seeingAll = 0;
    for (int sy = 0; sy < std::min(level.height, 64); ++sy) {
        for (int sx = 0; sx < std::min(level.width, 64); ++sx) {
            for (const std::array<float, 2>& offset : kOffsets) {
                const float fx = sx + offset[0];
                const float fy = sy + offset[1];
                const bool all = lighting::seesEveryCellInReach(blocked, fx, fy);
                seeingAll += all ? 1 : 0;
                for (int y = std::max(0, sy - 15); y <= std::min(level.height - 1, sy + 15); ++y) {
                    for (int x = std::max(0, sx - 15); x <= std::min(level.width - 1, sx + 15);
                         ++x) {
                        const float ex = fx - (x + 0.5f);
                        const float ey = fy - (y + 0.5f);
                        if (!level.cell(x, y).isFloor() || !(ex * ex + ey * ey < 225.0f)) {
                            continue;
                        }
                        decisions += 1;
                        const bool sees = level.hasLineOfSight(fx, fy, x + 0.5f, y + 0.5f);
                        ASSERT_EQ(lighting::seesCell(level, blocked, fx, fy, x, y), sees)
                            << "from (" << fx << ", " << fy << ") to cell (" << x << ", " << y
                            << ")";
                        ASSERT_TRUE(sees || !all) << "from (" << fx << ", " << fy << ") cell (" << x
                                                  << ", " << y << ") is out of sight";
                    }
                }
            }
        }
    }
    EXPECT_GT(decisions, 1000);
    if (GetParam().open) {
        EXPECT_GT(seeingAll, 1000) << "open floor needs no line traced";
    }
}

INSTANTIATE_TEST_SUITE_P(WorldBenchmark, LightingBenchMaps, ::testing::ValuesIn(kBenchMaps),
                         [](const ::testing::TestParamInfo<BenchMap>& param) {
                             return std::string(param.param.name);
                         });

namespace {

struct RandomRun {
    unsigned seed;
    int size;
    std::size_t budget;
};

void PrintTo(const RandomRun& r, std::ostream* os) {
    *os << "seed " << r.seed << ", " << r.size << " x " << r.size << ", budget " << r.budget;
}

}  // namespace

class LightingRandomChanges : public WorldTest, public ::testing::WithParamInterface<RandomRun> {};

// Random walls and sources, then in every step a few random changes: sources appearing
// anywhere in the list, vanishing, moving by a hair, a cell or far, onto and off cell centres,
// changing strength (lightless ones end the walk), trading places in the list, and walls set
// or taken away.
TEST_P(LightingRandomChanges, EveryStepAgreesBitForBit) {
    const RandomRun& run = GetParam();
    std::mt19937 rng(run.seed);
    const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto anywhere = [&] {
        const float centre = below(2) == 0 ? 0.5f : static_cast<float>(below(1000)) / 1000.0f;
        return static_cast<float>(below(run.size + 4) - 2) + centre;
    };
    std::vector<std::string> rows(run.size, std::string(run.size, '.'));
    for (std::string& row : rows) {
        for (char& c : row) {
            c = below(6) == 0 ? '#' : below(30) == 0 ? ' ' : '.';
        }
    }
    loadCells(rows);
    level.lightingCacheBudget = run.budget;
    const auto place = [&](Entity* e) {
        auto at = level.entities.begin();
        std::advance(at, below(static_cast<int>(level.entities.size()) + 1));
        level.entities.insert(at, e);
    };
    const auto add = [&] {
        Entity* e = new Entity();
        e->x = anywhere();
        e->y = anywhere();
        e->light = below(4) == 0 ? -1.0f : 1.0f;
        place(e);
    };
    const auto some = [&]() -> std::list<Entity*>::iterator {
        auto it = level.entities.begin();
        std::advance(it, below(static_cast<int>(level.entities.size())));
        return it;
    };
    for (int i = 0; i < 30; ++i) {
        add();
    }
    int changes = 0;
    for (int step = 0; step < 80; ++step) {
        for (int n = below(4); n > 0; --n, ++changes) {
            if (level.entities.empty()) {
                add();
                continue;
            }
            Entity* e = *some();
            switch (below(9)) {
                case 0:
                    add();
                    break;
                case 1:
                    level.entities.remove(e);
                    delete e;
                    break;
                case 2:
                    e->x = std::nextafter(e->x, 1000.0f);
                    break;
                case 3:
                    e->x += static_cast<float>(below(3) - 1);
                    e->y += static_cast<float>(below(3) - 1);
                    break;
                case 4:
                    e->x = anywhere();
                    e->y = anywhere();
                    break;
                case 5:
                    e->light = below(5) == 0 ? 0.0f : static_cast<float>(below(200) - 100) / 50.0f;
                    break;
                case 6:
                    level.entities.remove(e);
                    place(e);
                    break;
                case 7:
                case 8: {
                    Cell& c = level.cell(below(run.size), below(run.size));
                    c.wall = !c.wall;
                    break;
                }
            }
        }
        ASSERT_TRUE(bothStepsAgree(ctx)) << "step " << step << " after " << changes << " changes";
        ASSERT_LE(level.lightingCacheSize(), run.budget);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LightingRandomChanges,
                         ::testing::Values(RandomRun{1, 40, kGameBudget},
                                           RandomRun{2, 56, kGameBudget},
                                           RandomRun{3, 40, kFewSources}, RandomRun{4, 33, 0}),
                         [](const ::testing::TestParamInfo<RandomRun>& param) {
                             return "Seed" + std::to_string(param.param.seed);
                         });
