#pragma once

#include <set>
#include <vector>

#include "platform/platform.h"

// Gamepads as keys: a pad's buttons and left stick hold the keys the keyboard would, and a
// key that becomes held (or stops) is a key event, so the world, recordings and menus see a
// pad exactly as a keyboard. Every back end reads its pads through a PadSource and turns
// them into keys with PadKeys; the mapping lives in kPadButtons alone.
namespace pad {

// GLFW 3.3's gamepad layout (the desktop's mapping database puts every known pad in it).
namespace button {
constexpr int A = 0, B = 1, X = 2, Y = 3;
constexpr int LeftBumper = 4, RightBumper = 5;
constexpr int Back = 6, Start = 7, Guide = 8;
constexpr int LeftThumb = 9, RightThumb = 10;
constexpr int DpadUp = 11, DpadRight = 12, DpadDown = 13, DpadLeft = 14;
constexpr int Count = 15;
}  // namespace button
namespace axis {
constexpr int LeftX = 0, LeftY = 1;  // -1 is left and up
constexpr int RightX = 2, RightY = 3;
constexpr int LeftTrigger = 4, RightTrigger = 5;
constexpr int Count = 6;
}  // namespace axis

struct State {
    bool buttons[button::Count] = {};
    float axes[axis::Count] = {};
};

// One row of the mapping: a button, the key it holds, and what that does (for the help).
struct ButtonKey {
    int button;
    int key;
    const char* name;
    const char* does;
};
extern const std::vector<ButtonKey> kPadButtons;

// The left stick walks when pushed further than this from the centre, in eight directions of
// 45 degrees each.
constexpr float kDeadZone = 0.35f;

// The keys one pad's state holds.
std::set<int> heldKeys(const State& s);

// A pad of the Gamepad API's "standard" mapping (browsers) in GLFW's layout.
State fromStandardMapping(const bool* buttons, int buttonCount, const float* axes, int axisCount);

// Where the pads' states come from: the window system's pads, or a test's fake ones.
class PadSource {
  public:
    virtual ~PadSource() = default;
    // The state of every connected pad; none when no pad is connected.
    virtual void read(std::vector<State>& pads) = 0;
};

// The installed source; one without pads until a back end installs its own.
PadSource& source();
void setSource(PadSource* s);

// Held keys and key events from successive reads of the pads.
class PadKeys {
  public:
    // Reads the source; a key held by any pad is held. Sends a release for every key no pad
    // holds any more, then a press for every key that became held, each in key order.
    void poll(platform::KeyCallback send);
    bool held(int key) const { return held_.count(key) != 0; }

  private:
    std::set<int> held_;
    std::vector<State> pads_;
};

}  // namespace pad
