#pragma once

// Keys that type a character go by what the keyboard layout puts on them, so C, F, I and P
// are the keys labelled so on AZERTY, Dvorak and the rest. Every other key (arrows, Enter,
// Escape, the F-keys, the modifiers, the keypad) keeps its code by position.
namespace platform {

// What the layout types on a key, as the windowing library names it: UTF-8, or null for a
// key that types nothing.
using KeyNameFunction = const char* (*)(int key, int scancode);

// The code the game sees for a key event: a key of the main typing block (or one the library
// has no code for) that types one ASCII character becomes that character's code, letters
// upper-case; any other key keeps its own code.
int layoutKey(int key, int scancode, KeyNameFunction keyName);

}  // namespace platform
