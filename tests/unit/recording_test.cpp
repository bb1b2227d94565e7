// Recording by playing: the game's own main loop, with uneven frame times and keys that change
// between the steps of one pass, writes files whose replay reaches the state the game wrote.
#include "app/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/main_loop.h"
#include "app_support.h"
#include "level/level.h"
#include "level/level_list.h"
#include "platform/keys.h"
#include "world/keys_file.h"
#include "world/recording.h"
#include "world/state_json.h"

namespace {

using app_test::GameTest;

// Walk left, then up with kicks and lights; a chord of keys every few events.
const std::vector<std::set<int>> kHeld = {{key::Left},
                                          {key::Left, key::Up},
                                          {key::Up, key::LeftCtrl},
                                          {},
                                          {key::Down},
                                          {key::Right, key::LeftAlt},
                                          {key::Right, key::Down, key::LeftCtrl}};
// The same held keys from a gamepad: the stick, the D-pad and the face buttons.
const std::vector<pad::State> kPadHeld = {
    world_test::padState({}, -0.9f, 0.1f),
    world_test::padState({}, -0.6f, -0.6f),
    world_test::padState({pad::button::DpadUp, pad::button::X}),
    world_test::padState({}, 0.1f, -0.2f),
    world_test::padState({}, 0.0f, 1.0f),
    world_test::padState({pad::button::DpadRight, pad::button::Y}),
    world_test::padState({pad::button::X}, 0.7f, 0.7f)};

// Changes the held keys at chosen polls of the window system, as a keyboard does: between
// two entity steps of a pass as well as at the end of a frame. With `pads` set, a gamepad
// behind the seam holds them instead.
class Keyboard : public platform::ScriptedBackend {
  public:
    void pollEvents() override {
        change();
        ScriptedBackend::pollEvents();
    }
    void swapBuffers() override {
        change();
        ScriptedBackend::swapBuffers();
    }
    int events = 0;
    world_test::FakePads* pads = nullptr;

  private:
    void change() {
        events += 1;
        if (events % 5 != 0) {
            return;
        }
        const std::size_t i = static_cast<std::size_t>(events / 5) % kHeld.size();
        if (pads != nullptr) {
            pads->pads = {kPadHeld[i]};
        } else {
            setHeld(kHeld[i]);
        }
    }
};

class RecordingTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::setBackend(&keyboard);
        levelList = LevelList{};
        levelList.names = {"yard"};
        levelList.titles = {"The Yard"};
        writeMap("yard", world_test::mapFromCells(kYard, 90, 3, 2));
        writeMap("title", world_test::mapFromCells(kYard, 0, 0, 0));
    }
    void TearDown() override {
        levelList = LevelList{};
        GameTest::TearDown();
    }

    // Passes of the given lengths of library time through the game's own loop.
    void play(const std::vector<double>& frames, int times) {
        for (int i = 0; i < times; ++i) {
            for (double dt : frames) {
                keyboard.advance(dt);
                runPass(loop);
            }
        }
    }

    const std::vector<std::string> kYard = {
        "################", "#..............#", "#..............#", "#...bbbb.......#",
        "#...b..b.......#", "#...bbbb.......#", "#..............#", "#.......P......#",
        "#..............#", "#..............#", "#.........L....#", "#..............#",
        "#..............#", "#..............#", "#..............#", "################"};
    Keyboard keyboard;
    LoopState loop;
};

// The replay as brimvale-sim runs it: a fresh start, the recording's beginning, its steps.
std::string replayed(const std::string& name, const keysfile::Script& script) {
    Level fresh;
    EXPECT_TRUE(fresh.load(name));
    world::Replay replay(fresh, script, world::kDecimalClockStep);
    replay.start();
    for (long long i = 0; i < script.total; ++i) {
        replay.step();
    }
    world::JsonOptions shown;
    shown.cells = true;
    return world::stateJson(fresh, name, script.total, shown);
}

TEST_F(RecordingTest, EveryAttemptReplaysToTheStateTheGameWrote) {
    const std::filesystem::path dir = dir_ / "rec";
    recording::start(dir.c_str());
    // The title map runs first, so the level begins mid-way in ticks, clock and random draws,
    // and the step timers are out of step with a fresh start.
    level.load("title");
    primeLoop(loop);
    play({0.0137, 0.0291}, 20);
    goToLevel(0);
    // Frames of 60 Hz, a slow frame over the cap, very short frames with only a lighting step.
    play({1 / 60.0, 1 / 60.0, 0.08, 0.0035, 0.0042, 0.0123, 0.019}, 60);
    goToLevel(0);  // Restart: the first attempt is written and a second begins
    play({0.007, 0.031}, 40);
    returnToTitle();
    recording::levelLeft();  // nothing more to write
    recording::start(nullptr);

    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files, (std::vector<std::string>{"yard-1.json", "yard-1.keys", "yard-2.json",
                                               "yard-2.keys"}));
    for (const char* attempt : {"yard-1", "yard-2"}) {
        SCOPED_TRACE(attempt);
        keysfile::Script script;
        std::string why;
        ASSERT_TRUE(keysfile::read((dir / (std::string(attempt) + ".keys")).string(), script, why))
            << why;
        EXPECT_TRUE(script.recorded);
        EXPECT_GT(script.startTick, 0);
        EXPECT_GT(script.randomDraws, 0);
        const auto bytes = world_test::readFile((dir / (std::string(attempt) + ".json")).string());
        const std::string wrote(bytes.begin(), bytes.end());
        EXPECT_EQ(replayed("yard", script), wrote);
        // The uneven frames did put lighting steps elsewhere than after every second step.
        bool moved = false;
        for (const keysfile::Lighting& l : script.lighting) {
            moved = moved || l.after != 2;
        }
        EXPECT_TRUE(moved);
    }
    // The first attempt walked, kicked and placed lights: its state is not the start's.
    const auto first = world_test::readFile((dir / "yard-1.json").string());
    const std::string text(first.begin(), first.end());
    EXPECT_EQ(text.find("\"bombs\": 3"), std::string::npos);
    EXPECT_EQ(text.find("\"lights\": 2"), std::string::npos);
}

// A game played on a gamepad records the keys its buttons and stick held: the files are the
// ones the same game on the keyboard writes, and the replay reaches the state written.
TEST_F(RecordingTest, PadGameRecordsAsTheKeyboardGame) {
    auto playOnce = [this](const std::filesystem::path& dir) {
        keyboard.events = 0;
        keyboard.releaseAll();
        level.random.reset();
        recording::start(dir.c_str());
        level.load("title");
        primeLoop(loop);
        goToLevel(0);
        play({1 / 60.0, 0.0123, 0.031, 0.0042}, 80);
        returnToTitle();
        recording::start(nullptr);
    };
    playOnce(dir_ / "keyboard");
    world_test::FakePads pads;
    pad::setSource(&pads);
    keyboard.pads = &pads;
    playOnce(dir_ / "pad");
    keyboard.pads = nullptr;
    pad::setSource(nullptr);

    for (const char* file : {"yard-1.keys", "yard-1.json"}) {
        SCOPED_TRACE(file);
        const auto fromPad = world_test::readFile((dir_ / "pad" / file).string());
        ASSERT_FALSE(fromPad.empty());
        EXPECT_EQ(fromPad, world_test::readFile((dir_ / "keyboard" / file).string()));
    }
    keysfile::Script script;
    std::string why;
    ASSERT_TRUE(keysfile::read((dir_ / "pad" / "yard-1.keys").string(), script, why)) << why;
    const auto bytes = world_test::readFile((dir_ / "pad" / "yard-1.json").string());
    EXPECT_EQ(replayed("yard", script), std::string(bytes.begin(), bytes.end()));
    // The pad did walk, kick and set lights.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("\"bombs\": 3"), std::string::npos);
    EXPECT_EQ(text.find("\"lights\": 2"), std::string::npos);
}

// The words a POSIX shell makes of the arguments of `command` (brimvale-sim ARGS), run by sh.
std::vector<std::string> shellWords(const std::string& command) {
    const std::string program = "brimvale-sim ";
    if (command.compare(0, program.size(), program) != 0) {
        return {"not brimvale-sim: " + command};
    }
    {
        std::ofstream script("words.sh");
        script << "words() { for a in \"$@\"; do printf '%s\\0' \"$a\"; done; }\nwords "
               << command.substr(program.size()) << "\n";
    }
    std::vector<std::string> words(1);
    FILE* out = popen("sh words.sh", "r");
    if (out == nullptr) {
        return {};
    }
    for (int c; (c = std::fgetc(out)) != EOF;) {
        if (c == 0) {
            words.emplace_back();
        } else {
            words.back() += static_cast<char>(c);
        }
    }
    pclose(out);
    words.pop_back();
    return words;
}

TEST_F(RecordingTest, TheReplayCommentIsOneCommandForAShell) {
    // Level names are any line of the level list.
    const char* const names[] = {"yard",
                                 "-rf",
                                 "it's",
                                 "two words",
                                 "$(touch made)",
                                 "`touch made`",
                                 "back\\slash",
                                 "\"q\"; touch made",
                                 "-"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        levelList.names = {name};
        writeMap(name, world_test::mapFromCells(kYard, 90, 3, 2));
        const std::filesystem::path dir = dir_ / "rec";
        std::filesystem::remove_all(dir);
        recording::start(dir.c_str());
        level.load("title");
        primeLoop(loop);
        goToLevel(0);
        play({1 / 60.0}, 5);
        returnToTitle();
        recording::start(nullptr);

        std::string base;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().extension() == ".keys") {
                base = e.path().stem().string();
            }
        }
        const auto bytes = world_test::readFile((dir / (base + ".keys")).string());
        const std::string text(bytes.begin(), bytes.end());
        const std::size_t at = text.find("\n# Replay: ");
        ASSERT_NE(at, std::string::npos) << text;
        const std::size_t from = at + std::string("\n# Replay: ").size();
        const std::string command = text.substr(from, text.find('\n', from) - from);
        EXPECT_EQ(shellWords(command),
                  (std::vector<std::string>{"--input", base + ".keys", "--cells", "--", name}))
            << command;
        EXPECT_FALSE(std::filesystem::exists("made"));
    }
}

TEST_F(RecordingTest, WithoutTheDirectoryNothingIsRecorded) {
    recording::start(nullptr);
    level.load("title");
    primeLoop(loop);
    goToLevel(0);
    play({1 / 60.0}, 30);
    returnToTitle();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "rec"));
    EXPECT_EQ(recording::observer(), nullptr);
}

}  // namespace
