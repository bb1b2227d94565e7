// Gamepads reach the game as keys: the pad's state holds keys, and a change of them is a key
// event, through the same back end seam the keyboard uses.
#include "platform/gamepad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "world/step.h"
#include "world_support.h"

namespace {

using world_test::padState;
namespace b = pad::button;

std::vector<std::pair<int, int>> keyEvents;
void recordEvent(int key, int action) {
    keyEvents.emplace_back(key, action);
}

class GamepadTest : public world_test::WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        keyEvents.clear();
        pad::setSource(&pads);
        keys.setKeyCallback(recordEvent);
    }
    // The pads in these states from the next poll on; the events that poll sent.
    std::vector<std::pair<int, int>> poll(std::vector<pad::State> states) {
        pads.pads = std::move(states);
        keyEvents.clear();
        keys.pollEvents();
        return keyEvents;
    }
    // The keys the back end holds, as the game reads them for its steps.
    std::set<int> heldKeys() {
        std::set<int> out;
        for (int k = 0; k <= key::Last; ++k) {
            if (keys.keyHeld(k)) {
                out.insert(k);
            }
        }
        return out;
    }
    world_test::FakePads pads;
};

struct MappingCase {
    const char* label;
    pad::State state;
    std::set<int> keys;
};

// Every button the game uses and the stick's eight directions, dead zone and edges.
TEST_F(GamepadTest, PadStatesHoldTheirKeysAndPressThemOnce) {
    const float d = std::sqrt(0.5f) * 0.8f;  // a diagonal push of 0.8
    const MappingCase cases[] = {
        {"at rest", padState({}), {}},
        {"D-pad up", padState({b::DpadUp}), {key::Up}},
        {"D-pad down and left", padState({b::DpadDown, b::DpadLeft}), {key::Down, key::Left}},
        {"D-pad right", padState({b::DpadRight}), {key::Right}},
        {"A chooses", padState({b::A}), {key::Enter}},
        {"B goes back", padState({b::B}), {key::P}},
        {"X kicks", padState({b::X}), {key::LeftCtrl}},
        {"Y sets a light", padState({b::Y}), {key::LeftAlt}},
        {"Start pauses", padState({b::Start}), {key::P}},
        {"Back switches the camera", padState({b::Back}), {key::C}},
        {"bumpers, thumbs and Guide do nothing",
         padState({b::LeftBumper, b::RightBumper, b::LeftThumb, b::RightThumb, b::Guide}),
         {}},
        {"walk and kick at once", padState({b::DpadLeft, b::X}), {key::Left, key::LeftCtrl}},
        {"stick up", padState({}, 0.0f, -0.8f), {key::Up}},
        {"stick down", padState({}, 0.0f, 0.8f), {key::Down}},
        {"stick left", padState({}, -0.8f, 0.0f), {key::Left}},
        {"stick right", padState({}, 0.8f, 0.0f), {key::Right}},
        {"stick up-right", padState({}, d, -d), {key::Up, key::Right}},
        {"stick up-left", padState({}, -d, -d), {key::Up, key::Left}},
        {"stick down-right", padState({}, d, d), {key::Down, key::Right}},
        {"stick down-left", padState({}, -d, d), {key::Down, key::Left}},
        {"stick inside the dead zone", padState({}, 0.2f, -0.2f), {}},
        {"stick just past the dead zone", padState({}, 0.0f, 0.4f), {key::Down}},
        // 18 degrees off the horizontal is still right; 27 degrees is up-right.
        {"stick mostly right", padState({}, 0.95f, -0.31f), {key::Right}},
        {"stick right and a little up", padState({}, 0.89f, -0.45f), {key::Right, key::Up}},
        {"stick a pad reports as NaN", padState({}, NAN, NAN), {}},
        {"stick and D-pad agree", padState({b::DpadUp}, 0.0f, -1.0f), {key::Up}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.label);
        // From rest, a press for each key, in key order, and the keys held.
        const auto pressed = poll({c.state});
        std::vector<std::pair<int, int>> expected;
        for (int k : c.keys) {
            expected.emplace_back(k, keyaction::Press);
        }
        EXPECT_EQ(pressed, expected);
        EXPECT_EQ(heldKeys(), c.keys);
        // The same state again: held still, no new events.
        EXPECT_TRUE(poll({c.state}).empty());
        EXPECT_EQ(heldKeys(), c.keys);
        // Back to rest: a release for each.
        const auto released = poll({padState({})});
        for (auto& e : expected) {
            e.second = keyaction::Release;
        }
        EXPECT_EQ(released, expected);
        EXPECT_TRUE(heldKeys().empty());
    }
}

// Keys move from one state to the next with a release for what was let go and a press for
// what is new, whichever pad holds them; a pad pulled out lets go of its keys.
TEST_F(GamepadTest, ChangesAcrossPadsAndUnplugging) {
    poll({padState({b::DpadUp, b::X})});
    EXPECT_EQ(poll({padState({b::DpadRight, b::X})}),
              (std::vector<std::pair<int, int>>{{key::Up, keyaction::Release},
                                                {key::Right, keyaction::Press}}));
    // A second pad holding the same key adds nothing; its own key is pressed.
    EXPECT_EQ(poll({padState({b::DpadRight, b::X}), padState({b::X, b::Y})}),
              (std::vector<std::pair<int, int>>{{key::LeftAlt, keyaction::Press}}));
    // The first pad lets go of X while the second holds it: still held.
    EXPECT_EQ(poll({padState({b::DpadRight}), padState({b::X, b::Y})}),
              (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(heldKeys(), (std::set<int>{key::Right, key::LeftCtrl, key::LeftAlt}));
    // Both pads pulled out.
    EXPECT_EQ(poll({}), (std::vector<std::pair<int, int>>{{key::Right, keyaction::Release},
                                                          {key::LeftCtrl, keyaction::Release},
                                                          {key::LeftAlt, keyaction::Release}}));
    // Plugged in again with a button down: pressed at the first poll that sees it.
    EXPECT_EQ(poll({padState({b::Start})}),
              (std::vector<std::pair<int, int>>{{key::P, keyaction::Press}}));
}

// The keyboard and a pad hold keys side by side; a pad's release does not let go of a key
// the keyboard still holds.
TEST_F(GamepadTest, KeyboardAndPadTogether) {
    keys.hold(key::Left);
    poll({padState({b::DpadLeft, b::Y})});
    poll({padState({})});
    EXPECT_EQ(heldKeys(), (std::set<int>{key::Left}));
    // The frame's swap reads the pads too, as the window system's poll does.
    pads.pads = {padState({b::A})};
    keyEvents.clear();
    keys.swapBuffers();
    EXPECT_EQ(keyEvents, (std::vector<std::pair<int, int>>{{key::Enter, keyaction::Press}}));
}

// Browsers report pads in the Gamepad API's "standard" order; they reach the same keys.
TEST_F(GamepadTest, StandardMappingReachesTheSameButtons) {
    struct Case {
        int standardButton;
        int glfwButton;
    };
    const Case cases[] = {{0, b::A},           {1, b::B},          {2, b::X},
                          {3, b::Y},           {4, b::LeftBumper}, {5, b::RightBumper},
                          {8, b::Back},        {9, b::Start},      {10, b::LeftThumb},
                          {11, b::RightThumb}, {12, b::DpadUp},    {13, b::DpadDown},
                          {14, b::DpadLeft},   {15, b::DpadRight}, {16, b::Guide}};
    const float axes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standardButton);
        bool buttons[17] = {};
        buttons[c.standardButton] = true;
        const pad::State s = pad::fromStandardMapping(buttons, 17, axes, 4);
        for (int i = 0; i < b::Count; ++i) {
            EXPECT_EQ(s.buttons[i], i == c.glfwButton) << "GLFW button " << i;
        }
    }
    // The triggers are buttons there and axes here; the sticks keep their places.
    bool triggers[17] = {};
    triggers[6] = true;
    const float pushed[4] = {0.3f, -0.9f, 0.25f, 0.75f};
    const pad::State s = pad::fromStandardMapping(triggers, 17, pushed, 4);
    EXPECT_EQ(s.axes[pad::axis::LeftTrigger], 1.0f);
    EXPECT_EQ(s.axes[pad::axis::RightTrigger], -1.0f);
    EXPECT_EQ(s.axes[pad::axis::LeftX], 0.3f);
    EXPECT_EQ(s.axes[pad::axis::LeftY], -0.9f);
    EXPECT_EQ(s.axes[pad::axis::RightY], 0.75f);
    EXPECT_EQ(pad::heldKeys(s), (std::set<int>{key::Up}));
    // A pad with fewer buttons and axes than the mapping names: only those are read.
    bool few[2] = {false, true};
    const float one[1] = {-1.0f};
    const pad::State f = pad::fromStandardMapping(few, 2, one, 1);
    EXPECT_TRUE(f.buttons[b::B]);
    EXPECT_EQ(pad::heldKeys(f), (std::set<int>{key::P, key::Left}));
}

}  // namespace
