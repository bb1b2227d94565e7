#pragma once

// Key codes of the windowing library (GLFW 3 numbering). Letters are their upper-case
// character codes; in key events they name the letter the keyboard layout types
// (platform/key_layout.h), while held keys are polled by position.
namespace key {
constexpr int C = 67;
constexpr int F = 70;
constexpr int I = 73;
constexpr int M = 77;
constexpr int P = 80;
constexpr int Escape = 256;
constexpr int Enter = 257;
constexpr int Right = 262;
constexpr int Left = 263;
constexpr int Down = 264;
constexpr int Up = 265;
constexpr int F1 = 290;  // F1 to F25 are 290 to 314, in order
constexpr int F3 = 292;
constexpr int F10 = 299;
constexpr int F11 = 300;
constexpr int KeypadEnter = 335;
constexpr int LeftCtrl = 341;
constexpr int LeftAlt = 342;
constexpr int RightCtrl = 345;
constexpr int RightAlt = 346;
constexpr int Last = 348;
}  // namespace key

// Key actions as the key callback receives them; a repeat counts as a press.
namespace keyaction {
constexpr int Release = 0;
constexpr int Press = 1;
constexpr int Repeat = 2;
}  // namespace keyaction
