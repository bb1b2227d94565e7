#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "entities/particle.h"
#include "world/step.h"
#include "world_support.h"

using world_test::WorldTest;

namespace {

class LevelInvariants : public WorldTest {
  protected:
    // A room with the player, a map light and a darkness source.
    void loadRoom() { loadCells({"########", "#P.L...#", "#..D...#", "########"}); }

    static Particle* particle(float light) {
        auto* p = new Particle(2.5f, 1.5f, 0, 0, 0.3f, 1, 1, 1, 0.5f);
        p->light = light;
        return p;
    }
};

TEST_F(LevelInvariants, HoldAfterLoadingAndWithParticlesAtTheBack) {
    loadRoom();
    EXPECT_EQ(level.brokenInvariant(), "");
    level.entities.push_back(particle(0.0f));
    level.entities.push_back(particle(-1e-7f));  // a dark particle is lightless too
    level.entities.push_front(particle(0.7f));   // the flash of an explosion
    level.litShare = 1.0f;
    EXPECT_EQ(level.brokenInvariant(), "");

    // A map entity of light 0 is not a particle: it may stand among the lights.
    loadCells({"########", "#PZL...#", "#......#", "########"});
    EXPECT_EQ(level.brokenInvariant(), "");
}

TEST_F(LevelInvariants, EachBrokenRuleIsNamed) {
    struct Case {
        const char* label;
        std::function<void()> breakIt;
        const char* said;
    };
    const Case cases[] = {
        {"light behind a particle",
         [&] {
             level.entities.push_back(particle(0.0f));
             level.entities.push_back(particle(0.7f));
         },
         "a light-bearing entity stands behind a lightless particle"},
        {"player missing from the list",
         [&] { level.entities.remove(static_cast<Entity*>(level.player)); },
         "the player is not in the entity list"},
        {"lit share above 1", [&] { level.litShare = 1.01f; },
         "the lit share 1.010000 is outside 0..1"},
        {"lit share below 0", [&] { level.litShare = -0.5f; },
         "the lit share -0.500000 is outside 0..1"},
        {"lit share not a number", [&] { level.litShare = std::nanf(""); }, "outside 0..1"},
        {"entity off every cell",
         [&] { level.entities.front()->x = std::numeric_limits<float>::infinity(); },
         "an entity's position or light is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        loadRoom();
        c.breakIt();
        EXPECT_NE(level.brokenInvariant().find(c.said), std::string::npos)
            << level.brokenInvariant();
        // Back in the list, the player is deleted with the level.
        auto& list = level.entities;
        if (std::find(list.begin(), list.end(), level.player) == list.end()) {
            list.push_back(level.player);
        }
    }
}

// A kind of the shell's making that joins the front and loses its light where it stands,
// as a light that fades out would: it hides every light behind it from the lighting scan.
struct Fading : Entity {
    explicit Fading(float x0, float y0) {
        x = x0;
        y = y0;
        light = 0.5f;
    }
    void update(world::StepContext&) override { light = light > 0.1f ? light - 0.1f : 0.0f; }
};

TEST_F(LevelInvariants, ALightlessKindInFrontOfLightsIsReported) {
    // Lights all over the room; a fading entity joins the front of the list.
    loadCells({"########", "#PL.L.L#", "#L.L.L.#", "#.L.L.L#", "#L.L.L.#", "#.L.L.L#", "#L.L.L.#",
               "########"},
              90);
    for (int i = 0; i < 60; ++i) {
        lightingStep();
    }
    const float lit = level.litShare;
    ASSERT_GT(lit, 0.9f);
    level.spawn(new Fading(4.5f, 4.5f));
    for (int i = 0; i < 4; ++i) {
        entityStep();
        ASSERT_EQ(level.brokenInvariant(), "") << "still lit, step " << i;
    }
    entityStep();  // out: lightless at the front
    EXPECT_EQ(level.brokenInvariant(),
              "a light-bearing entity stands behind a lightless entity the map did not place");
    // What the rule keeps away: the scan stops at it, and the room goes dark.
    for (int i = 0; i < 60; ++i) {
        lightingStep();
    }
    EXPECT_LT(level.litShare, 0.5f * lit);
}

}  // namespace
