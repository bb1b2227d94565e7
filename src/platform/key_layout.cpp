#include "platform/key_layout.h"

namespace platform {

namespace {

// The printable keys of the main block: Space to World 2. The keypad lies above them.
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 162;
constexpr int kUnknownKey = -1;

}  // namespace

int layoutKey(int key, int scancode, KeyNameFunction keyName) {
    const bool printable = key == kUnknownKey || (key >= kFirstPrintable && key <= kLastPrintable);
    if (!printable || keyName == nullptr) {
        return key;
    }
    const char* name = keyName(key, scancode);
    // One ASCII character; anything else (several characters, or a letter of another
    // script) leaves the key where it is, so a Cyrillic layout keeps C on the US C key.
    if (name == nullptr || name[0] == '\0' || name[1] != '\0') {
        return key;
    }
    const int c = static_cast<unsigned char>(name[0]);
    if (c <= ' ' || c > '~') {
        return key;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 'A';
    }
    return c;
}

}  // namespace platform
