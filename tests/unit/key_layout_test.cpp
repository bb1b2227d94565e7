#include "platform/key_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

// Fake layouts: what each key, named by its US position (the library's key code), types.
// Keys left out type what their US label says.
using Layout = std::map<int, std::string>;

// AZERTY-like: A and Q, Z and W swapped, M beside L, punctuation on the US M key.
const Layout kAzerty = {{'Q', "a"}, {'A', "q"}, {'W', "z"},       {'Z', "w"},
                        {';', "m"}, {'M', ","}, {',', ";"},       {'.', ":"},
                        {'/', "!"}, {'1', "&"}, {'2', "\xc3\xa9"}};
// Dvorak-like: every letter somewhere else.
const Layout kDvorak = {
    {'Q', "'"}, {'W', ","}, {'E', "."}, {'R', "p"}, {'T', "y"}, {'Y', "f"},  {'U', "g"}, {'I', "c"},
    {'O', "r"}, {'P', "l"}, {'[', "/"}, {']', "="}, {'S', "o"}, {'D', "e"},  {'F', "u"}, {'G', "i"},
    {'H', "d"}, {'J', "h"}, {'K', "t"}, {'L', "n"}, {';', "s"}, {'\'', "-"}, {'Z', ";"}, {'X', "q"},
    {'C', "j"}, {'V', "k"}, {'B', "x"}, {'N', "b"}, {',', "w"}, {'.', "v"},  {'/', "z"}};
// Cyrillic-like: letters of another script (UTF-8) on the letter keys.
const Layout kCyrillic = {
    {'C', "\xd1\x81"}, {'F', "\xd0\xb0"}, {'I', "\xd1\x88"}, {'P', "\xd0\xb7"}, {'Q', "\xd0\xb9"}};

const Layout* current = nullptr;
std::string named;

// Names every key it is asked about, also keys the library would not name, so the test
// shows that which keys follow the layout is decided by the game, not by the fake.
const char* fakeKeyName(int key, int scancode) {
    if (key == -1) {
        return scancode == 999 ? "p" : nullptr;  // a key the library has no code for
    }
    const auto it = current->find(key);
    if (it != current->end()) {
        return it->second.c_str();
    }
    named = std::string(1, static_cast<char>(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key));
    return named.c_str();
}

struct LayoutCase {
    const char* label;
    const Layout* layout;
    int key;
    int scancode;
    int expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.label;
}

class LayoutKeyTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutKeyTest, GivesTheCodeTheGameSees) {
    const LayoutCase& c = GetParam();
    current = c.layout;
    EXPECT_EQ(platform::layoutKey(c.key, c.scancode, fakeKeyName), c.expected);
}

const Layout kUs = {};

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutKeyTest,
    ::testing::Values(LayoutCase{"azerty_c_f_i_p_stay", &kAzerty, 'C', 0, key::C},
                      LayoutCase{"azerty_p_stays", &kAzerty, 'P', 0, key::P},
                      LayoutCase{"azerty_us_q_key_is_a", &kAzerty, 'Q', 0, 'A'},
                      LayoutCase{"azerty_us_semicolon_key_is_m", &kAzerty, ';', 0, 'M'},
                      LayoutCase{"azerty_us_m_key_is_comma", &kAzerty, 'M', 0, ','},
                      LayoutCase{"azerty_accented_key_by_position", &kAzerty, '2', 0, '2'},
                      LayoutCase{"dvorak_c_on_us_i", &kDvorak, 'I', 0, key::C},
                      LayoutCase{"dvorak_f_on_us_y", &kDvorak, 'Y', 0, key::F},
                      LayoutCase{"dvorak_i_on_us_g", &kDvorak, 'G', 0, key::I},
                      LayoutCase{"dvorak_p_on_us_r", &kDvorak, 'R', 0, key::P},
                      LayoutCase{"dvorak_us_c_key_is_j", &kDvorak, 'C', 0, 'J'},
                      LayoutCase{"dvorak_us_p_key_is_l", &kDvorak, 'P', 0, 'L'},
                      LayoutCase{"cyrillic_letters_by_position", &kCyrillic, 'C', 0, key::C},
                      LayoutCase{"cyrillic_p_by_position", &kCyrillic, 'P', 0, key::P},
                      LayoutCase{"unknown_key_by_its_name", &kUs, -1, 999, key::P},
                      LayoutCase{"unnamed_unknown_key_stays", &kUs, -1, 5, -1},
                      // By position whatever the naming function says.
                      LayoutCase{"escape", &kDvorak, key::Escape, 9, key::Escape},
                      LayoutCase{"enter", &kDvorak, key::Enter, 36, key::Enter},
                      LayoutCase{"keypad_enter", &kDvorak, key::KeypadEnter, 104, key::KeypadEnter},
                      LayoutCase{"arrow", &kDvorak, key::Left, 113, key::Left},
                      LayoutCase{"f3", &kDvorak, key::F3, 69, key::F3},
                      LayoutCase{"left_ctrl", &kDvorak, key::LeftCtrl, 37, key::LeftCtrl},
                      LayoutCase{"left_alt", &kAzerty, key::LeftAlt, 64, key::LeftAlt},
                      LayoutCase{"keypad_digit", &kAzerty, 320, 90, 320}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return p.param.label; });

// On every layout each of the game's letters comes from exactly one key: the one that
// types it, or its US position where no key types it in ASCII.
TEST(LayoutKey, EachGameLetterFromOneKey) {
    // The library's key codes: the typing block, then the special keys.
    std::vector<int> allKeys = {32, 39, 59, 61, 96, 161, 162};
    for (int k = 44; k <= 57; ++k) {
        allKeys.push_back(k);
    }
    for (int k = 65; k <= 93; ++k) {
        allKeys.push_back(k);
    }
    for (int k = key::Escape; k <= key::Last; ++k) {
        allKeys.push_back(k);
    }
    const std::vector<std::pair<const char*, const Layout*>> layouts = {
        {"us", &kUs}, {"azerty", &kAzerty}, {"dvorak", &kDvorak}, {"cyrillic", &kCyrillic}};
    const std::map<std::string, std::map<int, int>> labelled = {
        {"us", {{key::C, 'C'}, {key::F, 'F'}, {key::I, 'I'}, {key::P, 'P'}}},
        {"azerty", {{key::C, 'C'}, {key::F, 'F'}, {key::I, 'I'}, {key::P, 'P'}}},
        {"dvorak", {{key::C, 'I'}, {key::F, 'Y'}, {key::I, 'G'}, {key::P, 'R'}}},
        {"cyrillic", {{key::C, 'C'}, {key::F, 'F'}, {key::I, 'I'}, {key::P, 'P'}}}};
    for (const auto& [name, layout] : layouts) {
        current = layout;
        for (const auto& [letter, where] : labelled.at(name)) {
            std::vector<int> keys;
            for (const int k : allKeys) {
                if (platform::layoutKey(k, 0, fakeKeyName) == letter) {
                    keys.push_back(k);
                }
            }
            EXPECT_EQ(keys, std::vector<int>{where})
                << name << ": keys giving " << static_cast<char>(letter);
        }
    }
}

TEST(LayoutKey, WithoutNamesEveryKeyByPosition) {
    EXPECT_EQ(platform::layoutKey('I', 0, nullptr), key::I);
}

}  // namespace
