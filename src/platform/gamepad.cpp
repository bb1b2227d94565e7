#include "platform/gamepad.h"

#include <cmath>

#include "platform/keys.h"

namespace pad {

// Start and B both send P: it pauses in play, resumes from the pause menu, closes the help
// and does nothing on the title, so no button can end the program there (Escape would).
const std::vector<ButtonKey> kPadButtons = {
    {button::DpadUp, key::Up, "D-pad up", "walk up, menu item above"},
    {button::DpadDown, key::Down, "D-pad down", "walk down, menu item below"},
    {button::DpadLeft, key::Left, "D-pad left", "walk left"},
    {button::DpadRight, key::Right, "D-pad right", "walk right"},
    {button::A, key::Enter, "A", "choose a menu item, next level"},
    {button::B, key::P, "B", "back"},
    {button::X, key::LeftCtrl, "X", "kick a bomb"},
    {button::Y, key::LeftAlt, "Y", "set down a light"},
    {button::Start, key::P, "Start", "pause"},
    {button::Back, key::C, "Back", "follow camera or overview"},
};

std::set<int> heldKeys(const State& s) {
    std::set<int> keys;
    for (const ButtonKey& row : kPadButtons) {
        if (s.buttons[row.button]) {
            keys.insert(row.key);
        }
    }
    const float x = s.axes[axis::LeftX];
    const float y = s.axes[axis::LeftY];
    const float length = std::sqrt(x * x + y * y);
    if (!(length > kDeadZone)) {
        return keys;  // also a pad reporting NaN
    }
    // A component counts beyond sin(22.5 degrees) of the push: eight sectors of 45 degrees.
    const float edge = length * 0.38268343f;
    if (x > edge) {
        keys.insert(key::Right);
    } else if (x < -edge) {
        keys.insert(key::Left);
    }
    if (y > edge) {
        keys.insert(key::Down);
    } else if (y < -edge) {
        keys.insert(key::Up);
    }
    return keys;
}

State fromStandardMapping(const bool* buttons, int buttonCount, const float* axes, int axisCount) {
    // The standard mapping's button order, each as the GLFW button (-1: a trigger).
    static const int kFromStandard[] = {button::A,
                                        button::B,
                                        button::X,
                                        button::Y,
                                        button::LeftBumper,
                                        button::RightBumper,
                                        -1,
                                        -1,
                                        button::Back,
                                        button::Start,
                                        button::LeftThumb,
                                        button::RightThumb,
                                        button::DpadUp,
                                        button::DpadDown,
                                        button::DpadLeft,
                                        button::DpadRight,
                                        button::Guide};
    State s;
    s.axes[axis::LeftTrigger] = s.axes[axis::RightTrigger] = -1.0f;
    const int n = static_cast<int>(sizeof kFromStandard / sizeof kFromStandard[0]);
    for (int i = 0; i < buttonCount && i < n; ++i) {
        if (kFromStandard[i] >= 0) {
            s.buttons[kFromStandard[i]] = buttons[i];
        } else if (buttons[i]) {
            s.axes[i == 6 ? axis::LeftTrigger : axis::RightTrigger] = 1.0f;
        }
    }
    for (int i = 0; i < axisCount && i < 4; ++i) {
        s.axes[i] = axes[i];
    }
    return s;
}

namespace {

class NoPads : public PadSource {
  public:
    void read(std::vector<State>& pads) override { pads.clear(); }
};

NoPads noPads;
PadSource* installed = &noPads;

}  // namespace

PadSource& source() {
    return *installed;
}

void setSource(PadSource* s) {
    installed = s != nullptr ? s : &noPads;
}

void PadKeys::poll(platform::KeyCallback send) {
    source().read(pads_);
    std::set<int> now;
    for (const State& s : pads_) {
        const std::set<int> keys = heldKeys(s);
        now.insert(keys.begin(), keys.end());
    }
    const std::set<int> before = held_;
    held_ = now;
    if (send == nullptr) {
        return;
    }
    for (int k : before) {
        if (now.count(k) == 0) {
            send(k, keyaction::Release);
        }
    }
    for (int k : now) {
        if (before.count(k) == 0) {
            send(k, keyaction::Press);
        }
    }
}

}  // namespace pad
